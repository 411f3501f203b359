/*
 * Turns a failing SQLite result into an exception holding the unreduced code and one message, wide
 * for Message() and UTF-8 for what().
 */
#include "db/ESQLite3.h"

#include "base/CodePage.h"
#include "base/Format.h"

ESQLite3::ESQLite3(int ErrorCode, const std::wstring& Message)
    : std::runtime_error(ToUtf8(Message)), FErrorCode(ErrorCode), FMessage(Message) {}

ESQLite3::ESQLite3(int ErrorCode) : ESQLite3(ErrorCode, Format(L"SQLite3 Error %d", ErrorCode)) {}

// Copies the engine's text at once, since the next call on Connection may overwrite it.
ESQLite3::ESQLite3(int ErrorCode, sqlite3* Connection)
    : ESQLite3(ErrorCode, Connection ? Format(L"SQLite3 Error %d - %s", ErrorCode,
                                              FromUtf8(sqlite3_errmsg(Connection)))
                                     : Format(L"SQLite3 Error %d", ErrorCode)) {}

int SQLiteCheck(int Result, sqlite3* Connection) {
  // Extended codes carry the primary one in the low byte: 266 (SQLITE_IOERR_READ) gives 10 and
  // raises.
  int Primary = Result & 0xFF;
  if (Primary != SQLITE_OK && Primary != SQLITE_ROW && Primary != SQLITE_DONE) throw ESQLite3(Result, Connection);
  return Result;
}
