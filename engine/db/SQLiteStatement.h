#pragma once
// One prepared statement, finalized by the destructor. Every failing call raises
// ESQLite3 with the connection's message. Prepare once, then bind / step / read /
// Reset for each lookup: a statement is never prepared per row.
#include <string>

#include "sqlite3.h"

class TSQLiteStatement {
public:
  TSQLiteStatement() = default;
  // Prepares Sql (UTF-16) on Connection. An empty connection (database not open)
  // raises ESQLite3 with SQLITE_MISUSE, like any other failed preparation.
  TSQLiteStatement(sqlite3* Connection, const std::wstring& Sql);
  ~TSQLiteStatement();
  TSQLiteStatement(const TSQLiteStatement&) = delete;
  TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;
  TSQLiteStatement(TSQLiteStatement&& o) noexcept;
  TSQLiteStatement& operator=(TSQLiteStatement&& o) noexcept;

  void Prepare(sqlite3* Connection, const std::wstring& Sql);
  // Returns the finalize result (0 when nothing was prepared).
  int Finalize();
  bool Prepared() const { return FStmt != nullptr; }
  sqlite3_stmt* Handle() const { return FStmt; }

  // Parameters are numbered from 1.
  void BindInt(int Index, int Value);
  void BindText16(int Index, const std::wstring& Value);  // UTF-16 text
  void BindText(int Index, const std::string& Utf8);       // UTF-8 text

  // True: a row is ready; False: done.
  bool Step();
  // Ready to step again from the start; the bindings stay. Never raises.
  void Reset();

  // Columns are numbered from 0. NULL reads as 0 or empty text.
  int ColumnInt(int Column) const;
  std::wstring ColumnText16(int Column) const;

private:
  sqlite3_stmt* FStmt = nullptr;
};
