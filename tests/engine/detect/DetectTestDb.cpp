/*
 * Builds a database file from a fixed schema plus the caller's SQL, then opens it through
 * OpenDatabase. The text helpers make that SQL: ThreatRows writes whole INSERT statements, and Q
 * quotes one value.
 */
#include "DetectTestDb.h"

#include "AppFolders.h"
#include "TestSupport.h"
#include "db/Database.h"

namespace vnktest {

bool OpenDetectDatabase(const std::string& Sql) {
  // Windows will not delete a file SQLite holds open, and tables left in an old file would make
  // CREATE TABLE fail.
  CloseDatabase();
  const std::wstring Path = GetDataFolder() + L"database.db";
  DeleteFileW(Path.c_str());
  sqlite3* Db = nullptr;
  if (sqlite3_open16(Path.c_str(), &Db) != SQLITE_OK) return false;
  const std::string Schema =
      "CREATE TABLE SPYWARE_NAME_CATEGORY (id INTEGER, name TEXT, category TEXT, severity INTEGER);"
      "CREATE TABLE MD5 (checksum TEXT, not_include INTEGER, spyware_id INTEGER);"
      "CREATE INDEX MD5_Index ON MD5 (checksum);"
      "CREATE TABLE FILE_VIEW (name TEXT, folder_name TEXT, spyware_id INTEGER);"
      "CREATE TABLE FOLDER (name TEXT, spyware_id INTEGER, deletable INTEGER);"
      "CREATE TABLE REG_KEY (key TEXT, spyware_id INTEGER, deletable INTEGER);"
      "CREATE TABLE CLSID (clsid TEXT, spyware_id INTEGER);"
      "CREATE TABLE REG_VALUE_VIEW (key TEXT, value TEXT, spyware_id INTEGER, deletable INTEGER);"
      "CREATE TABLE STARTUP_N (value TEXT, file_name TEXT, program_name TEXT);"
      "CREATE TABLE COOKIE (cookie TEXT);"
      "CREATE TABLE HOST (ip TEXT, host TEXT, spyware_id INTEGER);";
  // The schema goes first so the caller's inserts find their tables; the first failing statement
  // ends the run.
  const bool Built = sqlite3_exec(Db, (Schema + Sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(Db);
  return Built && OpenDatabase();
}

void CloseDetectDatabase() { CloseDatabase(); }

// Both ends count: 3 and 4 give two rows, and First above Last gives an empty string.
std::string ThreatRows(int First, int Last) {
  std::string Sql;
  for (int Id = First; Id <= Last; ++Id)
    Sql += "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (" + std::to_string(Id) + ", 'Threat " + std::to_string(Id) +
           "', 'Adware', 2);";
  return Sql;
}

std::string Q(const std::wstring& Text) {
  std::string Out = "'";
  // No byte of a multi-byte UTF-8 character equals the quote, so going bytewise works: it's
  // becomes 'it''s'.
  for (char C : Narrow(Text)) {
    Out += C;
    if (C == '\'') Out += '\'';
  }
  return Out + "'";
}

}  // namespace vnktest
