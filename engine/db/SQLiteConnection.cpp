/*
 * Keeps one SQLite handle in FDb, from Open until a Close succeeds or Detach gives it up; after
 * Detach, closing the handle is the caller's task.
 */
#include "db/SQLiteConnection.h"

int TSQLiteConnection::Open(const std::string& Name, int Flags, const char* Vfs) {
  Close();
  int rc = sqlite3_open_v2(Name.c_str(), &FDb, Flags, Vfs);
  if (rc != SQLITE_OK) Close();  // SQLite hands out a handle even when the open fails
  return rc;
}

int TSQLiteConnection::Close() {
  if (!FDb) return SQLITE_OK;
  int rc = sqlite3_close(FDb);
  if (rc == SQLITE_OK) FDb = nullptr;
  return rc;
}

sqlite3* TSQLiteConnection::Detach() {
  sqlite3* Db = FDb;
  FDb = nullptr;
  return Db;
}

int ExecSql(sqlite3* Connection, const char* Sql) { return sqlite3_exec(Connection, Sql, nullptr, nullptr, nullptr); }
