#pragma once
// Owner of one SQLite connection; closes it on every path.
#include <string>

#include "sqlite3.h"

class TSQLiteConnection {
public:
  TSQLiteConnection() = default;
  ~TSQLiteConnection() { Close(); }
  TSQLiteConnection(const TSQLiteConnection&) = delete;
  TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

  // sqlite3_open_v2 with a UTF-8 file name or URI; the result code of the open.
  int Open(const std::string& Name, int Flags, const char* Vfs = nullptr);
  // sqlite3_close: fails with SQLITE_BUSY while statements are prepared, and then
  // the connection stays owned.
  int Close();
  sqlite3* Detach();

  sqlite3* Get() const { return FDb; }
  operator sqlite3*() const { return FDb; }

private:
  sqlite3* FDb = nullptr;
};

// Runs SQL text without results; the result code.
int ExecSql(sqlite3* Connection, const char* Sql);
