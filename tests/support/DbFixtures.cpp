/*
 * Builds the databases and archives that database tests read, starting from SQL text. The SQL is
 * run in a memory database, which is then either serialized to plain bytes or encrypted into a
 * file. Damage is done to a finished encrypted file from outside SQLite, after a keyed connection
 * has told where the table's root page lies.
 */
#include "DbFixtures.h"

#include <gtest/gtest.h>

#include "TestSignatures.h"
#include "TestSupport.h"
#include "ZipWriter.h"
#include "db/EncryptedDatabase.h"

namespace vnktest {

std::string SchemaSql(const std::string& Tag, int Rows) {
  std::string Sql = SignatureTablesSql() + "INSERT INTO COOKIE VALUES ('" + Tag + "-cookie', 1);";
  for (int i = 0; i < Rows; ++i) {
    std::string Sum = Tag + std::to_string(i);
    // Pads or cuts to the 32 characters of a checksum: Tag "new" and row 2 give "new2" followed by
    // 28 zeros.
    Sum.resize(32, '0');
    Sql += "INSERT INTO MD5 VALUES ('" + Sum + "', 0, " + std::to_string(i + 1) + ");";
  }
  return Sql;
}

std::string SchemaSqlWithout(const std::string& Tag, int Rows, const std::string& Table) {
  std::string Sql = SchemaSql(Tag, Rows);
  const size_t Start = Sql.find("CREATE TABLE " + Table + " (");
  EXPECT_NE(Start, std::string::npos) << Table;
  // Cuts from CREATE TABLE through the first semicolon after it, so the table's definition must
  // not contain another one.
  if (Start != std::string::npos) Sql.erase(Start, Sql.find(';', Start) + 1 - Start);
  return Sql;
}

void MakeMemoryDatabase(TSQLiteConnection& Db, const std::string& Sql) {
  ASSERT_EQ(Db.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI), SQLITE_OK);
  ASSERT_EQ(ExecSql(Db, Sql.c_str()), SQLITE_OK) << sqlite3_errmsg(Db);
}

std::string PlainDatabaseBytes(const std::string& Sql) {
  TSQLiteConnection Db;
  MakeMemoryDatabase(Db, Sql);
  sqlite3_int64 Size = 0;
  unsigned char* Data = sqlite3_serialize(Db, "main", &Size, 0);
  // The buffer belongs to SQLite's allocator: it is copied first, then released with sqlite3_free.
  std::string Bytes(reinterpret_cast<char*>(Data), static_cast<size_t>(Size));
  sqlite3_free(Data);
  return Bytes;
}

void WriteEncryptedDatabase(const std::wstring& Path, const std::string& Sql, const std::string& Key) {
  TSQLiteConnection Db;
  MakeMemoryDatabase(Db, Sql);
  ASSERT_EQ(EncryptDatabaseInto(Db, Path, Key), SQLITE_OK);
}

void WriteArchive(const std::wstring& Path, const char* EntryName, const std::string& Data,
                  const std::string& Password, const std::string& Comment) {
  TZipWriter Zip;
  ASSERT_TRUE(Zip.Create(Path));
  ASSERT_TRUE(Zip.AddEntry(EntryName, Data, Password));
  ASSERT_TRUE(Zip.Close(Comment));
}

void DamageTablePage(const std::wstring& Path, const std::string& Key, const std::string& Table) {
  TSQLiteConnection Db;
  ASSERT_EQ(OpenEncryptedDatabase(Db, Path, Key), SQLITE_OK);
  const int Page = QueryInt(Db, ("SELECT rootpage FROM sqlite_master WHERE name = '" + Table + "'").c_str());
  const int PageSize = QueryInt(Db, "PRAGMA page_size");
  // The connection must be closed before the file is rewritten behind SQLite's back.
  ASSERT_EQ(Db.Close(), SQLITE_OK);
  ASSERT_GT(Page, 1) << Table;  // page 1 would make the whole file unreadable
  ASSERT_GT(PageSize, 0);
  std::string Bytes = ReadFileBytes(Path);
  // Pages count from 1: page 3 of 4096 bytes starts at 8192, so its middle is 10240.
  const size_t Middle = static_cast<size_t>(Page - 1) * PageSize + PageSize / 2;
  ASSERT_LT(Middle + 4, Bytes.size());
  // Inverting a byte changes it whatever it held, so the damage cannot turn out to be a no-op.
  for (size_t i = Middle; i < Middle + 4; ++i) Bytes[i] = static_cast<char>(~Bytes[i]);
  WriteFileBytes(Path, Bytes);
}

int QueryInt(sqlite3* Db, const char* Sql) {
  sqlite3_stmt* Stmt = nullptr;
  // Stays -1 when the SQL does not compile or gives no row; an SQL NULL reads as 0.
  int Value = -1;
  if (sqlite3_prepare_v2(Db, Sql, -1, &Stmt, nullptr) == SQLITE_OK && sqlite3_step(Stmt) == SQLITE_ROW)
    Value = sqlite3_column_int(Stmt, 0);
  sqlite3_finalize(Stmt);
  return Value;
}

}  // namespace vnktest
