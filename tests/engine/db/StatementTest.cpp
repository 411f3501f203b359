/*
 * Pins down how the SQLite wrapper turns result codes into exceptions and how one prepared
 * statement serves several queries. The statement tests fill an in-memory database from SQL, then
 * prepare, bind, step and read columns. Parameters count from 1, columns from 0.
 */
#include <gtest/gtest.h>

#include "DbFixtures.h"
#include "TestSupport.h"
#include "db/Database.h"

using namespace vnktest;

TEST(SQLiteCheck, OnlyOkRowAndDonePass) {
  // Two entries are extended codes, whose low byte is the primary code: SQLITE_OK_LOAD_PERMANENTLY
  // is 256, low byte 0, and passes; SQLITE_IOERR_DATA is 8202, low byte 10, and raises with the
  // full 8202 kept.
  struct {
    int Result;
    bool Raises;
  } Cases[] = {{SQLITE_OK, false},    {SQLITE_ROW, false},        {SQLITE_DONE, false},
               {SQLITE_OK_LOAD_PERMANENTLY, false},               {SQLITE_ERROR, true},
               {SQLITE_BUSY, true},   {SQLITE_IOERR_DATA, true},  {SQLITE_NOTADB, true}};
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Result);
    if (c.Raises) {
      try {
        SQLiteCheck(c.Result);
        ADD_FAILURE() << "no exception";
      } catch (const ESQLite3& e) {
        EXPECT_EQ(e.ErrorCode(), c.Result);
        EXPECT_EQ(e.Message(), L"SQLite3 Error " + std::to_wstring(c.Result));
      }
    } else {
      EXPECT_EQ(SQLiteCheck(c.Result), c.Result);
    }
  }
}

TEST(SQLiteStatement, FailuresRaiseTheDatabaseError) {
  try {
    TSQLiteStatement Stmt(nullptr, L"SELECT 1");  // the database is not open
    ADD_FAILURE() << "no exception";
  } catch (const ESQLite3& e) {
    EXPECT_EQ(e.ErrorCode(), SQLITE_MISUSE);
    // With no connection to ask for error text, the message ends at the number.
    EXPECT_EQ(e.Message(), L"SQLite3 Error 21");
  }
  TSQLiteConnection Db;
  MakeMemoryDatabase(Db, "CREATE TABLE T (a INTEGER)");
  try {
    TSQLiteStatement Stmt(Db, L"SELECT a FROM NOPE");
    ADD_FAILURE() << "no exception";
  } catch (const ESQLite3& e) {
    EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
    EXPECT_EQ(e.Message(), L"SQLite3 Error 1 - no such table: NOPE");
    EXPECT_STREQ(e.what(), "SQLite3 Error 1 - no such table: NOPE");
  }
}

TEST(SQLiteStatement, PreparedOnceAndReusedWithBindings) {
  TSQLiteConnection Db;
  MakeMemoryDatabase(Db,
                     "CREATE TABLE T (id INTEGER, name TEXT);"
                     "INSERT INTO T VALUES (1, 'Gr\xC3\xBC\xC3\x9F" "e'), (2, NULL), (NULL, 'x');");
  TSQLiteStatement ById(Db, L"SELECT name FROM T WHERE id = ?");
  ById.BindInt(1, 1);
  ASSERT_TRUE(ById.Step());
  // The literal is split because a hex escape takes in every hex digit after it, and e is one.
  EXPECT_EQ(ById.ColumnText16(0), L"Gr\x00FC\x00DF" L"e");
  EXPECT_FALSE(ById.Step());
  // SQLite refuses new bindings on a stepped statement until it is reset.
  ById.Reset();
  ById.BindInt(1, 2);
  ASSERT_TRUE(ById.Step());
  EXPECT_EQ(ById.ColumnText16(0), L"");  // NULL reads as empty text

  TSQLiteStatement ByName(Db, L"SELECT id FROM T WHERE name = ?");
  ByName.BindText16(1, L"Gr\x00FC\x00DF" L"e");
  ASSERT_TRUE(ByName.Step());
  EXPECT_EQ(ByName.ColumnInt(0), 1);
  ByName.Reset();
  ByName.BindText(1, "x");
  ASSERT_TRUE(ByName.Step());
  EXPECT_EQ(ByName.ColumnInt(0), 0);  // NULL reads as 0

  TSQLiteStatement Moved = std::move(ByName);
  EXPECT_FALSE(ByName.Prepared());
  EXPECT_TRUE(Moved.Prepared());
}
