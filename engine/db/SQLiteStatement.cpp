/*
 * Wraps one SQLite statement, held in FStmt, and passes result codes through SQLiteCheck with the
 * statement's own connection. Prepare replaces the statement held before; moving hands it over and
 * leaves the source empty, so it is finalized once.
 */
#include "db/SQLiteStatement.h"

#include "db/ESQLite3.h"

TSQLiteStatement::TSQLiteStatement(sqlite3* Connection, const std::wstring& Sql) { Prepare(Connection, Sql); }

TSQLiteStatement::~TSQLiteStatement() { Finalize(); }

TSQLiteStatement::TSQLiteStatement(TSQLiteStatement&& o) noexcept : FStmt(o.FStmt) { o.FStmt = nullptr; }

TSQLiteStatement& TSQLiteStatement::operator=(TSQLiteStatement&& o) noexcept {
  // Without this test a self-move would finalize the statement and lose it.
  if (this != &o) {
    Finalize();
    FStmt = o.FStmt;
    o.FStmt = nullptr;
  }
  return *this;
}

void TSQLiteStatement::Prepare(sqlite3* Connection, const std::wstring& Sql) {
  Finalize();
  // SQLite answers a missing connection with a crash unless built with API armour.
  if (!Connection) throw ESQLite3(SQLITE_MISUSE);
  // The length is in bytes and counts the terminating zero: 8 characters give 18.
  SQLiteCheck(sqlite3_prepare16_v2(Connection, Sql.c_str(), static_cast<int>((Sql.size() + 1) * sizeof(wchar_t)),
                                   &FStmt, nullptr),
              Connection);
}

int TSQLiteStatement::Finalize() {
  // The code is returned, not raised, since the destructor comes through here.
  int Result = FStmt ? sqlite3_finalize(FStmt) : SQLITE_OK;
  FStmt = nullptr;
  return Result;
}

void TSQLiteStatement::BindInt(int Index, int Value) {
  SQLiteCheck(sqlite3_bind_int(FStmt, Index, Value), sqlite3_db_handle(FStmt));
}

void TSQLiteStatement::BindText16(int Index, const std::wstring& Value) {
  // Bytes without the terminator; SQLITE_TRANSIENT makes SQLite copy the text, so Value may go at
  // once.
  SQLiteCheck(sqlite3_bind_text16(FStmt, Index, Value.c_str(), static_cast<int>(Value.size() * sizeof(wchar_t)),
                                  SQLITE_TRANSIENT),
              sqlite3_db_handle(FStmt));
}

void TSQLiteStatement::BindText(int Index, const std::string& Utf8) {
  SQLiteCheck(sqlite3_bind_text(FStmt, Index, Utf8.data(), static_cast<int>(Utf8.size()), SQLITE_TRANSIENT),
              sqlite3_db_handle(FStmt));
}

bool TSQLiteStatement::Step() {
  if (!FStmt) throw ESQLite3(SQLITE_MISUSE);
  return SQLiteCheck(sqlite3_step(FStmt), sqlite3_db_handle(FStmt)) == SQLITE_ROW;
}

void TSQLiteStatement::Reset() {
  // sqlite3_reset repeats the error of a failed step, which Step has raised already.
  if (FStmt) sqlite3_reset(FStmt);
}

int TSQLiteStatement::ColumnInt(int Column) const { return sqlite3_column_int(FStmt, Column); }

std::wstring TSQLiteStatement::ColumnText16(int Column) const {
  const void* Text = sqlite3_column_text16(FStmt, Column);
  if (!Text) return std::wstring();
  // The size is asked after the text, because fetching the text may convert the value to UTF-16.
  return std::wstring(static_cast<const wchar_t*>(Text), sqlite3_column_bytes16(FStmt, Column) / sizeof(wchar_t));
}
