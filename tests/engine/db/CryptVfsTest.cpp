/*
 * Checks encrypted SQLite files from the outside, through their raw bytes, and from the inside,
 * through connections opened with a key. Each test builds a database with WriteEncryptedDatabase
 * in a temporary folder, then searches, replaces or alters its bytes and opens the result again.
 * OpenAndReadAll is the shared probe: it turns a whole open and read into one result code, so a
 * failure counts the same whether it shows at the open or at a later page. The last test writes
 * through a connection and looks for traces on disk.
 */
#include <gtest/gtest.h>

#include "DbFixtures.h"
#include "TestSupport.h"
#include "db/CryptVfs.h"
#include "db/Database.h"
#include "db/EncryptedDatabase.h"

using namespace vnktest;

namespace {

const char kKey[] = "key-one";
const int kPageSize = 4096;

// Opens Path with Key and reads every table completely: the first failing result
// code (extended), or SQLITE_OK.
int OpenAndReadAll(const std::wstring& Path, const std::string& Key) {
  TSQLiteConnection Db;
  int rc = OpenEncryptedDatabase(Db, Path, Key);
  if (rc != SQLITE_OK) return rc;
  for (const char* Sql : {"SELECT * FROM COOKIE", "SELECT * FROM MD5", "SELECT * FROM HOST"}) {
    sqlite3_stmt* Stmt = nullptr;
    // A row sets rc back to SQLITE_OK to keep the loop going, so it ends with SQLITE_DONE or an
    // error; a failed prepare skips it and leaves Stmt null, which sqlite3_finalize accepts.
    rc = sqlite3_prepare_v2(Db, Sql, -1, &Stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(Stmt)) == SQLITE_ROW) rc = SQLITE_OK;
    sqlite3_finalize(Stmt);
    // The extended code is needed because a step may report only the primary SQLITE_IOERR, which
    // would not match the SQLITE_IOERR_DATA expected below.
    if (rc != SQLITE_DONE) return sqlite3_extended_errcode(Db);
  }
  return SQLITE_OK;
}

std::string RandomBytes(size_t Size) {
  std::string Bytes(Size, '\0');
  for (char& c : Bytes) c = static_cast<char>(rand());
  return Bytes;
}

}  // namespace

TEST(CryptVfs, EncryptedFileHoldsNoClearTextAndReadsBack) {
  TTempFolder Dir;
  // A folder name with characters that mean something in a URI.
  std::wstring Folder = Dir.Path() + L"50% #1 \x00FC\x4E2D&x=y;";
  ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
  std::wstring Path = Folder + L"\\enc.db", Other = Folder + L"\\enc2.db";
  WriteEncryptedDatabase(Path, SchemaSql("SECRETTAG", 300), kKey);
  WriteEncryptedDatabase(Other, SchemaSql("SECRETTAG", 300), kKey);
  std::string Bytes = ReadFileBytes(Path);
  ASSERT_GT(Bytes.size(), 3u * kPageSize);
  for (const char* Clear : {"SECRETTAG", "SQLite format 3", "CREATE TABLE", "cookie"})
    EXPECT_EQ(Bytes.find(Clear), std::string::npos) << Clear;
  // Every file has its own salt, so equal content never gives equal files.
  EXPECT_NE(Bytes.substr(0, 16), ReadFileBytes(Other).substr(0, 16));

  TSQLiteConnection Db;
  ASSERT_EQ(OpenEncryptedDatabase(Db, Path, kKey), SQLITE_OK);
  EXPECT_EQ(QueryInt(Db, "SELECT count(*) FROM MD5"), 300);
  // Db is still open here, so this also reads the file through a second connection at the same
  // time.
  EXPECT_EQ(OpenAndReadAll(Path, kKey), SQLITE_OK);
}

TEST(CryptVfs, WrongKeyOrForeignFileGivesNotADatabase) {
  TTempFolder Dir;
  std::wstring Encrypted = Dir.Path() + L"enc.db";
  WriteEncryptedDatabase(Encrypted, SchemaSql("T", 5), kKey);
  struct {
    const char* Name;
    std::string Bytes;
    const char* Key;
  } Cases[] = {
      {"wrong key", ReadFileBytes(Encrypted), "key-two"},
      {"empty key", ReadFileBytes(Encrypted), ""},
      {"plain database", PlainDatabaseBytes(SchemaSql("T", 5)), kKey},
      {"random bytes", RandomBytes(3 * kPageSize), kKey},
      {"short file", "0123456789", kKey},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    std::wstring Path = Dir.Path() + L"case.db";
    WriteFileBytes(Path, c.Bytes);
    // The helper returns the first failure, so the refusal may come from the open or from the
    // first read.
    EXPECT_EQ(OpenAndReadAll(Path, c.Key), SQLITE_NOTADB);
    // Nothing was written to the file.
    EXPECT_EQ(ReadFileBytes(Path), c.Bytes);
  }
}

TEST(CryptVfs, AlteredOrMovedPagesAreErrorsNeverRows) {
  TTempFolder Dir;
  std::wstring Path = Dir.Path() + L"enc.db";
  WriteEncryptedDatabase(Path, SchemaSql("T", 400), kKey);
  const std::string Original = ReadFileBytes(Path);
  const size_t Pages = Original.size() / kPageSize;
  // Five pages keep pages 3 and 4 both present and distinct from the last page, which has its own
  // case.
  ASSERT_GE(Pages, 5u);
  struct {
    const char* Name;
    size_t Offset;  // byte to flip
  } Flips[] = {
      {"salt", 3},
      {"clear header", 21},
      {"page 1 data", 200},
      {"page 1 nonce", kPageSize - 20},
      {"page 1 tag", kPageSize - 1},
      {"page 3 data", 2 * kPageSize + 1000},
      {"last page tag", Original.size() - 5},
  };
  // Rewrites the whole file each time, so alterations never add up; SQLITE_CORRUPT would fail the
  // case.
  auto Expect = [&](const char* Name, const std::string& Bytes) {
    SCOPED_TRACE(Name);
    WriteFileBytes(Path, Bytes);
    int rc = OpenAndReadAll(Path, kKey);
    // Caught by the page check itself, not by SQLite stumbling over garbage.
    EXPECT_TRUE(rc == SQLITE_NOTADB || rc == SQLITE_IOERR_DATA) << rc;
  };
  for (auto& f : Flips) {
    std::string Bytes = Original;
    // XOR with 1 is certain to change the byte, and by a single bit: offset 2 * 4096 + 1000 = 9192
    // lies in page 3, which spans 8192 to 12287.
    Bytes[f.Offset] ^= 0x01;
    Expect(f.Name, Bytes);
  }
  std::string Swapped = Original;
  // Both copies read from Original; taking the second from Swapped would put page 4 back in its
  // own place. Each page stays intact, and only its position is wrong.
  Swapped.replace(2 * kPageSize, kPageSize, Original, 3 * kPageSize, kPageSize);
  Swapped.replace(3 * kPageSize, kPageSize, Original, 2 * kPageSize, kPageSize);
  Expect("pages 3 and 4 swapped", Swapped);
}

TEST(CryptVfs, WritesKeepTheJournalInMemory) {
  TTempFolder Dir;
  std::wstring Path = Dir.Path() + L"enc.db";
  WriteEncryptedDatabase(Path, SchemaSql("T", 10), kKey);
  {
    TSQLiteConnection Db;
    ASSERT_EQ(OpenEncryptedDatabase(Db, Path, kKey, true), SQLITE_OK);
    // A changed existing page puts its old image in the journal.
    ASSERT_EQ(ExecSql(Db, "BEGIN; UPDATE COOKIE SET cookie = 'JOURNALTEXT'; INSERT INTO HOST VALUES ('a', 'b', 1)"),
              SQLITE_OK);
    // Checked inside the open transaction, since SQLite by default deletes a journal file when the
    // transaction ends.
    EXPECT_FALSE(FileExists(Path + L"-journal"));
    ASSERT_EQ(ExecSql(Db, "ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(QueryInt(Db, "SELECT count(*) FROM HOST"), 0);
    ASSERT_EQ(ExecSql(Db, "UPDATE COOKIE SET cookie = 'NEWCOOKIE'; CREATE INDEX MD5_Index ON MD5 (checksum)"),
              SQLITE_OK);
    EXPECT_FALSE(FileExists(Path + L"-journal"));
  }
  // Read after the block has ended the writing connection's life; the new connection below then
  // shows that the changes did reach the file.
  std::string Bytes = ReadFileBytes(Path);
  EXPECT_EQ(Bytes.find("NEWCOOKIE"), std::string::npos);
  EXPECT_EQ(Bytes.find("MD5_Index"), std::string::npos);
  TSQLiteConnection Db;
  ASSERT_EQ(OpenEncryptedDatabase(Db, Path, kKey), SQLITE_OK);
  EXPECT_EQ(QueryInt(Db, "SELECT count(*) FROM COOKIE WHERE cookie = 'NEWCOOKIE'"), 1);
  EXPECT_EQ(QueryInt(Db, "SELECT count(*) FROM sqlite_master WHERE name = 'MD5_Index'"), 1);
}
