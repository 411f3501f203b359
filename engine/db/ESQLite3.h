#pragma once
// The database error: raised for an SQLite call whose primary result code is not
// OK, ROW or DONE.
#include <stdexcept>
#include <string>

#include "sqlite3.h"

class ESQLite3 : public std::runtime_error {
public:
  // "SQLite3 Error <code>"
  explicit ESQLite3(int ErrorCode);
  // "SQLite3 Error <code> - <the engine's message for Connection>"
  ESQLite3(int ErrorCode, sqlite3* Connection);

  int ErrorCode() const { return FErrorCode; }
  const std::wstring& Message() const { return FMessage; }

private:
  ESQLite3(int ErrorCode, const std::wstring& Message);
  int FErrorCode;
  std::wstring FMessage;
};

// Returns Result when its low 8 bits are OK, ROW or DONE; raises ESQLite3 otherwise,
// with the engine's message when Connection is given.
int SQLiteCheck(int Result, sqlite3* Connection = nullptr);
