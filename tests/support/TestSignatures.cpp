/*
 * Builds the SQL for a small signature database and runs it on an in-memory SQLite connection kept
 * in the global DatabaseConnection. The text helpers only return SQL; nothing changes until the
 * constructor or Exec runs it. The constructor creates the tables before it adds the given rows,
 * and the destructor closes the connection again.
 */
#include "TestSignatures.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "db/Database.h"
#include "db/StatementAbort.h"

namespace vnktest {

std::string SignatureTablesSql() {
  return "CREATE TABLE SPYWARE_NAME_CATEGORY (id INTEGER, name TEXT, category TEXT, severity INTEGER);"
         "CREATE TABLE MD5 (checksum TEXT, not_include INTEGER, spyware_id INTEGER);"
         "CREATE TABLE FILE_VIEW (name TEXT, folder_name TEXT, spyware_id INTEGER);"
         "CREATE TABLE FOLDER (name TEXT, spyware_id INTEGER, deletable INTEGER);"
         "CREATE TABLE REG_KEY (\"key\" TEXT, spyware_id INTEGER, deletable INTEGER);"
         "CREATE TABLE CLSID (clsid TEXT, spyware_id INTEGER);"
         "CREATE TABLE REG_VALUE_VIEW (\"key\" TEXT, value TEXT, spyware_id INTEGER, deletable INTEGER);"
         "CREATE TABLE STARTUP_N (value TEXT, file_name TEXT, program_name TEXT);"
         "CREATE TABLE COOKIE (cookie TEXT, spyware_id INTEGER);"
         "CREATE TABLE HOST (ip TEXT, host TEXT, spyware_id INTEGER);";
}

TTestSignatures::TTestSignatures(const std::string& RowsSql) {
  EXPECT_EQ(DatabaseConnection, nullptr) << "another database is open";
  EXPECT_EQ(sqlite3_open(":memory:", &DatabaseConnection), SQLITE_OK);
  WatchStatementAbort(DatabaseConnection);
  // Set by hand, because the connection was opened here directly and not through OpenDatabase.
  DatabaseOpened = true;
  Exec(SignatureTablesSql() + RowsSql);
}

TTestSignatures::~TTestSignatures() { EXPECT_TRUE(CloseDatabase()); }

void TTestSignatures::Exec(const std::string& Sql) {
  char* Error = nullptr;
  EXPECT_EQ(sqlite3_exec(DatabaseConnection, Sql.c_str(), nullptr, nullptr, &Error), SQLITE_OK)
      << (Error ? Error : "") << " in " << Sql;
  // Error stays null when the statements succeed, and sqlite3_free accepts null.
  sqlite3_free(Error);
}

std::string ThreatRows(int First, int Last) {
  std::string Sql;
  for (int Id = First; Id <= Last; ++Id)
    Sql += "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (" + std::to_string(Id) + ", 'Threat " + std::to_string(Id) +
           "', 'Adware', 2);";
  return Sql;
}

std::string Md5Rows(const std::vector<TMd5Row>& Rows) {
  std::string Sql;
  for (const TMd5Row& Row : Rows)
    Sql += "INSERT INTO MD5 VALUES ('" + Narrow(Row.Checksum) + "', " + std::to_string(Row.NotInclude) + ", " +
           std::to_string(Row.SpywareId) + ");";
  // Rows may share an id: two rows with spyware_id 5 give two MD5 rows but one "Threat 5". The
  // table has no unique constraint, so the NOT EXISTS test is what prevents the duplicate, also
  // against threats inserted earlier.
  for (const TMd5Row& Row : Rows) {
    const std::string Id = std::to_string(Row.SpywareId);
    Sql += "INSERT INTO SPYWARE_NAME_CATEGORY SELECT " + Id + ", 'Threat " + Id +
           "', 'Adware', 2 WHERE NOT EXISTS (SELECT 1 FROM SPYWARE_NAME_CATEGORY WHERE id = " + Id + ");";
  }
  return Sql;
}

// The parentheses keep the expression a single operand wherever it is put: "it's" becomes
// ('it''s').
std::string Q(const std::wstring& Text) {
  std::string Out = "('";
  for (char C : Narrow(Text)) {
    // A control character ends the literal, is joined on by its code, and a new literal begins: a,
    // tab, b becomes ('a' || char(9) || 'b'). Without the cast, the bytes of non-ASCII UTF-8 text
    // would be negative where char is signed and would be taken for control characters.
    if (static_cast<unsigned char>(C) < ' ') {
      Out += "' || char(" + std::to_string(static_cast<int>(C)) + ") || '";
      continue;
    }
    Out += C;
    if (C == '\'') Out += '\'';
  }
  return Out + "')";
}

}  // namespace vnktest
