#include <gtest/gtest.h>

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <functional>

#include "base/AppFolders.h"
#include "DbFixtures.h"
#include "base/Logger.h"
#include "base/WholeFile.h"
#include "ChildProcess.h"
#include "LinkFixture.h"
#include "PlantedNames.h"
#include "TestSupport.h"
#include "db/CryptVfs.h"
#include "db/Database.h"
#include "db/EncryptedDatabase.h"
#include "db/UpdateLock.h"
#include "db/ZipReader.h"
#include "win/Handle.h"
#include "ZipWriter.h"

using namespace vnktest;

namespace {

const char kDefaultKey[] = "Pq7!wLmz#8rTb2e";

// One data folder with the log switched on; the database is closed at the end.
class TDataFolderScope {
public:
  TDataFolderScope() { InitLog(true); }
  ~TDataFolderScope() {
    CloseDatabase();
    InitLog(false);
  }
  std::wstring File(const wchar_t* Name) const { return Data.Path() + Name; }
  std::string Log() const { return ReadFileBytes(GetLogFileName()); }
  bool LogHas(const std::string& Text) const { return Log().find(Text) != std::string::npos; }
  // A database.db with two MD5 rows and the cookie "OLD-cookie".
  void InstallOld() const { WriteEncryptedDatabase(File(kDatabaseFileName), SchemaSql("OLD", 2), DatabasePassword()); }
  // The same, made before the table FOLDER existed: a start opens it all the same.
  void InstallOldWithoutFolder() const {
    WriteEncryptedDatabase(File(kDatabaseFileName), SchemaSqlWithout("OLD", 2, "FOLDER"), DatabasePassword());
  }

  TTempDataFolder Data;
};

class DatabaseTest : public ::testing::Test {
protected:
  void TearDown() override {
    SetDatabasePassword("");
    SetUpdateLockWait(kUpdateLockWaitMs);
  }
};

// Old database still in place and opening; the update's files gone.
void ExpectOldDatabaseKept(const TDataFolderScope& S) {
  EXPECT_TRUE(OpenDatabase());
  EXPECT_EQ(GetRowCount(L"MD5"), 2);
  EXPECT_FALSE(FileExists(S.File(kPendingUpdateFileName)));
  EXPECT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
}

// Whether an apply's claim of an archive ("dbaseup_run.db.<pid>.vnkapply") is in the
// data folder.
bool ClaimLeft(const TDataFolderScope& S) {
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((S.File(kPendingUpdateFileName) + L".*." + kClaimedSuffix).c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return false;
  FindClose(Find);
  return true;
}

// An archive of a database with Rows MD5 rows, as the maker makes it.
void WriteUpdate(const std::wstring& Path, int Rows, const char* Count = "3") {
  WriteArchive(Path, "database.db", PlainDatabaseBytes(SchemaSql("NEWDB", Rows)), kDefaultKey, Count);
}

std::string Md5Hex(const std::string& Bytes) {
  BCRYPT_ALG_HANDLE Alg;
  BCRYPT_HASH_HANDLE Hash;
  unsigned char Digest[16];
  EXPECT_GE(BCryptOpenAlgorithmProvider(&Alg, BCRYPT_MD5_ALGORITHM, nullptr, 0), 0);
  EXPECT_GE(BCryptCreateHash(Alg, &Hash, nullptr, 0, nullptr, 0, 0), 0);
  BCryptHashData(Hash, reinterpret_cast<PUCHAR>(const_cast<char*>(Bytes.data())), static_cast<ULONG>(Bytes.size()), 0);
  BCryptFinishHash(Hash, Digest, 16, 0);
  BCryptDestroyHash(Hash);
  BCryptCloseAlgorithmProvider(Alg, 0);
  std::string Hex;
  char Buf[3];
  for (unsigned char b : Digest) {
    snprintf(Buf, sizeof(Buf), "%02X", b);
    Hex += Buf;
  }
  return Hex;
}

}  // namespace

TEST_F(DatabaseTest, DefaultKeyIsTheDocumentedOne) { EXPECT_EQ(DatabasePassword(), kDefaultKey); }

TEST_F(DatabaseTest, OpensAndClosesAnEncryptedDatabase) {
  TDataFolderScope S;
  S.InstallOldWithoutFolder();
  ASSERT_TRUE(OpenDatabase());
  EXPECT_TRUE(DatabaseOpened);
  EXPECT_NE(DatabaseConnection, nullptr);
  EXPECT_EQ(GetRowCount(L"MD5"), 2);
  EXPECT_EQ(GetRowCount(L"HOST"), 0);    // no rows
  EXPECT_EQ(GetRowCount(L"FOLDER"), 0);  // no such table
  EXPECT_FALSE(CanSelect(DatabaseConnection, L"COOKIE", L"nothere"));
  EXPECT_TRUE(OpenDatabase());  // already open
  EXPECT_TRUE(CloseDatabase());
  EXPECT_FALSE(DatabaseOpened);
  EXPECT_EQ(DatabaseConnection, nullptr);
  EXPECT_EQ(GetRowCount(L"MD5"), 0);
  EXPECT_TRUE(CloseDatabase());
  EXPECT_EQ(S.Log().find(kDefaultKey), std::string::npos);
}

TEST_F(DatabaseTest, MissingDatabaseFailsWithALogLineAndCreatesNothing) {
  TDataFolderScope S;
  EXPECT_FALSE(OpenDatabase());
  EXPECT_FALSE(DatabaseOpened);
  EXPECT_EQ(DatabaseConnection, nullptr);
  EXPECT_TRUE(S.LogHas("DB open failed 14 File: " + Narrow(S.File(kDatabaseFileName))));
  EXPECT_FALSE(FileExists(S.File(kDatabaseFileName)));
  EXPECT_TRUE(CloseDatabase());
}

TEST_F(DatabaseTest, WrongKeyOrSchemaFailsSilently) {
  struct {
    const char* Name;
    std::string Sql;
    const char* Key;
  } Cases[] = {
      {"other key", SchemaSql("X", 1), "another key"},
      {"no table COOKIE", "CREATE TABLE MD5 (checksum TEXT, not_include INTEGER, spyware_id INTEGER);", kDefaultKey},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TDataFolderScope S;
    WriteEncryptedDatabase(S.File(kDatabaseFileName), c.Sql, c.Key);
    std::string Before = ReadFileBytes(S.File(kDatabaseFileName));
    EXPECT_FALSE(OpenDatabase());
    EXPECT_FALSE(DatabaseOpened);
    EXPECT_EQ(DatabaseConnection, nullptr);
    EXPECT_EQ(S.Log(), "");
    EXPECT_EQ(ReadFileBytes(S.File(kDatabaseFileName)), Before);
  }
}

TEST_F(DatabaseTest, PlainDatabaseIsReplacedByAnEncryptedCopy) {
  TDataFolderScope S;
  WriteFileBytes(S.File(kDatabaseFileName), PlainDatabaseBytes(SchemaSql("PLAIN", 3)));
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(GetRowCount(L"MD5"), 3);
  ASSERT_TRUE(CloseDatabase());
  std::string Bytes = ReadFileBytes(S.File(kDatabaseFileName));
  EXPECT_FALSE(IsPlainDatabaseFile(S.File(kDatabaseFileName)));
  EXPECT_EQ(Bytes.find("PLAIN"), std::string::npos);
  EXPECT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(GetRowCount(L"MD5"), 3);
  EXPECT_EQ(ReadFileBytes(S.File(kDatabaseFileName)), Bytes);  // encrypted once only
}

TEST_F(DatabaseTest, UpdateIsAppliedEncryptedAndIndexed) {
  struct {
    const char* Name;
    const char* Password;  // empty: stored without encryption
  } Cases[] = {{"encrypted entry", kDefaultKey}, {"stored entry", ""}};
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TDataFolderScope S;
    S.InstallOld();
    WriteArchive(S.File(kPendingUpdateFileName), "database.db", PlainDatabaseBytes(SchemaSql("NEWDB", 3)), c.Password,
                 " \t12345\r\n");
    ASSERT_TRUE(UpdateRunExists());
    EXPECT_EQ(GetPendingUpdateCount(), 12345);
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(GetRowCount(L"MD5"), 3);
    EXPECT_EQ(QueryInt(DatabaseConnection, "SELECT count(*) FROM sqlite_master WHERE name = 'MD5_Index'"), 1);
    EXPECT_FALSE(UpdateRunExists());
    EXPECT_FALSE(ClaimLeft(S));
    EXPECT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
    EXPECT_EQ(ReadFileBytes(S.File(kDatabaseFileName)).find("NEWDB"), std::string::npos);
    EXPECT_EQ(S.Log().find(kDefaultKey), std::string::npos);
  }
}

TEST_F(DatabaseTest, BadUpdateLeavesTheOldDatabase) {
  const std::string NewDb = PlainDatabaseBytes(SchemaSql("NEWDB", 3));
  auto Archive = [](const char* Entry, const std::string& Data, const char* Password) {
    TTempFolder Dir;
    WriteArchive(Dir.Path() + L"a.zip", Entry, Data, Password, "5");
    return ReadFileBytes(Dir.Path() + L"a.zip");
  };
  std::string Valid = Archive("database.db", NewDb, kDefaultKey);
  std::string Stored = Archive("database.db", NewDb, "");
  std::string CrcBroken = Stored;
  CrcBroken[CrcBroken.find("NEWDB") + 1] ^= 0x20;  // the stored data itself: only the CRC shows it
  std::string Damaged = Valid;
  Damaged[Damaged.size() / 2] ^= 0x55;
  std::string Random(20000, '\0');
  for (char& ch : Random) ch = static_cast<char>(rand());
  struct {
    const char* Name;
    std::string Bytes;
    const char* LogText;
  } Cases[] = {
      {"not a zip", Random, "Extract update failed: "},
      {"truncated", Valid.substr(0, Valid.size() / 2), "Extract update failed: "},
      {"wrong password", Archive("database.db", NewDb, "not the key"), "Extract update failed: "},
      {"missing entry", Archive("other.db", NewDb, kDefaultKey), "Extract update failed: "},
      {"CRC error", CrcBroken, "Extract update failed: "},
      {"damaged data", Damaged, "Extract update failed: "},
      {"random entry", Archive("database.db", Random, kDefaultKey), "Update database check failed"},
      {"no table COOKIE", Archive("database.db", PlainDatabaseBytes("CREATE TABLE MD5 (checksum TEXT);"), kDefaultKey),
       "Update database check failed"},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TDataFolderScope S;
    S.InstallOld();
    WriteFileBytes(S.File(kPendingUpdateFileName), c.Bytes);
    ExpectOldDatabaseKept(S);
    EXPECT_TRUE(S.LogHas(c.LogText)) << S.Log();
  }
}

// The archive with the inflated size its entry says it has set to Size.
std::string WithDeclaredSize(std::string Zip, uint64_t Size) {
  EXPECT_TRUE(SetDeclaredSize(Zip, static_cast<uint32_t>(Size)));
  return Zip;
}

// A few hundred bytes of archive may say its database is any size: one that says more
// than an update database may have is refused before anything is inflated, one that
// says more than it holds costs what it holds, and one that holds more than it says
// gives no more than that, which then fails its CRC.
TEST_F(DatabaseTest, AnArchiveWhoseEntrySizeLiesIsRefusedAndTheHonestOneApplies) {
  const std::string Db = PlainDatabaseBytes(SchemaSql("NEWDB", 300));
  auto Archive = [&](const char* Password) {
    TTempFolder Dir;
    WriteArchive(Dir.Path() + L"a.zip", "database.db", Db, Password, "5");
    return ReadFileBytes(Dir.Path() + L"a.zip");
  };
  const std::string Deflated = Archive(kDefaultKey), Stored = Archive("");
  ASSERT_LT(Deflated.size(), Db.size() / 4) << "a database compresses well";
  struct {
    const char* Name;
    std::string Bytes;
    uint64_t Cap;
    const char* Refusal;  // nullptr: extracted whole
  } Cases[] = {
      {"says 800 MB", WithDeclaredSize(Deflated, 800ull << 20), kMaxUpdateEntrySize, "more than the"},
      {"says one byte past the cap", WithDeclaredSize(Deflated, kMaxUpdateEntrySize + 1), kMaxUpdateEntrySize,
       "more than the"},
      {"says 200 MB", WithDeclaredSize(Deflated, 200ull << 20), kMaxUpdateEntrySize, "shorter than announced"},
      {"says half of what it holds", WithDeclaredSize(Deflated, Db.size() / 2), kMaxUpdateEntrySize, "CRC error"},
      {"stored, says half of what it holds", WithDeclaredSize(Stored, Db.size() / 2), kMaxUpdateEntrySize,
       "CRC error"},
      {"stored, says more than it holds", WithDeclaredSize(Stored, Db.size() * 2), kMaxUpdateEntrySize,
       "shorter than announced"},
      {"honest, one byte past a lower cap", Deflated, Db.size() - 1, "more than the"},
      {"honest, at a lower cap", Deflated, Db.size(), nullptr},
      {"honest", Deflated, kMaxUpdateEntrySize, nullptr},
      {"honest, stored", Stored, kMaxUpdateEntrySize, nullptr},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder Dir;
    WriteFileBytes(Dir.Path() + L"a.zip", c.Bytes);
    TZipReader Zip;
    ASSERT_TRUE(Zip.Open(Dir.Path() + L"a.zip"));
    std::string Data;
    EXPECT_EQ(Zip.Extract("database.db", kDefaultKey, Data, c.Cap), c.Refusal == nullptr) << Narrow(Zip.Error());
    if (c.Refusal) {
      EXPECT_NE(Narrow(Zip.Error()).find(c.Refusal), std::string::npos) << Narrow(Zip.Error());
      EXPECT_TRUE(Data.empty());
    } else {
      EXPECT_EQ(Data, Db);
    }
  }
  // A start throws a lying archive away and keeps the old database; the honest one goes in.
  for (bool Lies : {true, false}) {
    SCOPED_TRACE(Lies ? "start with the archive that says 800 MB" : "start with the honest archive");
    TDataFolderScope S;
    S.InstallOld();
    WriteFileBytes(S.File(kPendingUpdateFileName), Lies ? WithDeclaredSize(Deflated, 800ull << 20) : Deflated);
    bool Installed = Lies;
    ASSERT_TRUE(OpenDatabase(&Installed));
    EXPECT_EQ(Installed, !Lies);
    EXPECT_EQ(GetRowCount(L"MD5"), Lies ? 2 : 300);
    EXPECT_FALSE(UpdateRunExists());
    EXPECT_EQ(S.LogHas("more than the"), Lies) << S.Log();
  }
}

TEST_F(DatabaseTest, UpdateCountComesFromTheArchiveComment) {
  struct {
    std::string Comment;
    int Count;
    bool Logged;
  } Cases[] = {
      {"12345", 12345, false}, {" \r\n\t42 \x01", 42, false}, {"abc", 0, true},
      {"", 0, true},           {"12 34", 0, true},
      // Only a count in a sane range is a count: anything else is no number.
      {"0", 0, false},         {"10000000", 10000000, false}, {"-7", 0, true},
      {"-5", 0, true},         {"2147483647", 0, true},      {"10000001", 0, true},
      {"4294967295", 0, true},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Comment);
    TDataFolderScope S;
    WriteArchive(S.File(kDownloadedUpdateFileName), "database.db", "x", kDefaultKey, c.Comment);
    EXPECT_EQ(GetDownloadedUpdateCount(), c.Count);
    EXPECT_EQ(S.LogHas("Invalid update archieve comment: " + c.Comment + " file: " +
                       Narrow(S.File(kDownloadedUpdateFileName))),
              c.Logged)
        << S.Log();
  }
  TDataFolderScope S;
  S.InstallOld();
  EXPECT_EQ(GetPendingUpdateCount(), 0);  // missing
  WriteFileBytes(S.File(kPendingUpdateFileName), "no zip at all");
  EXPECT_EQ(GetPendingUpdateCount(), 0);
  ExpectOldDatabaseKept(S);  // start-up goes on and drops the archive
}

// The archive comment may have its largest size, 64 KiB less one byte.
TEST_F(DatabaseTest, AnArchiveWithTheLargestCommentIsRead) {
  TDataFolderScope S;
  S.InstallOld();
  std::string Comment = "  4242";
  Comment.resize(0xFFFF, ' ');
  WriteArchive(S.File(kPendingUpdateFileName), "database.db", PlainDatabaseBytes(SchemaSql("NEWDB", 3)), kDefaultKey,
               Comment);
  ASSERT_GE(ReadFileBytes(S.File(kPendingUpdateFileName)).size(), 0xFFFFu + 22);
  EXPECT_EQ(GetPendingUpdateCount(), 4242);
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(GetRowCount(L"MD5"), 3) << S.Log();
  EXPECT_FALSE(UpdateRunExists());
}

TEST_F(DatabaseTest, UpdateEdgeCasesAreInstalledIndexed) {
  struct {
    const char* Name;
    std::function<std::string()> Entry;
    const char* LogText;  // nullptr: nothing logged
  } Cases[] = {
      {"index already there",
       [] { return PlainDatabaseBytes(SchemaSql("NEWDB", 3) + "CREATE INDEX MD5_Index ON MD5 (checksum);"); },
       "CreateMD5Index prepare failed 1"},
      // Without the index; read through the key, it is indexed and written anew.
      {"encrypted with the key already",
       [] {
         TTempFolder Dir;
         WriteEncryptedDatabase(Dir.Path() + L"e.db", SchemaSql("NEWDB", 3), kDefaultKey);
         return ReadFileBytes(Dir.Path() + L"e.db");
       },
       nullptr},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TDataFolderScope S;
    S.InstallOld();
    WriteArchive(S.File(kPendingUpdateFileName), "database.db", c.Entry(), kDefaultKey, "3");
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(GetRowCount(L"MD5"), 3);
    EXPECT_EQ(QueryInt(DatabaseConnection, "SELECT count(*) FROM sqlite_master WHERE name = 'MD5_Index'"), 1);
    if (c.LogText) {
      EXPECT_TRUE(S.LogHas(c.LogText)) << S.Log();
    }
    EXPECT_FALSE(S.LogHas("DB tempfile rekey failed")) << S.Log();
    EXPECT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
  }
}

TEST_F(DatabaseTest, LeftOverTempfileIsInstalledOnlyWhenSound) {
  {
    TDataFolderScope S;
    S.InstallOld();
    WriteEncryptedDatabase(S.File(kTempDatabaseFileName), SchemaSql("NEWDB", 3), kDefaultKey);
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(GetRowCount(L"MD5"), 3);
    EXPECT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
  }
  TDataFolderScope S;
  S.InstallOld();
  // Half an encrypted file, as a crash while writing it would leave.
  WriteEncryptedDatabase(S.File(kTempDatabaseFileName), SchemaSql("NEWDB", 300), kDefaultKey);
  std::string Whole = ReadFileBytes(S.File(kTempDatabaseFileName));
  WriteFileBytes(S.File(kTempDatabaseFileName), Whole.substr(0, Whole.size() / 2));
  ExpectOldDatabaseKept(S);
  EXPECT_TRUE(S.LogHas("DB tempfile check failed File: " + Narrow(S.File(kTempDatabaseFileName))));
}

TEST_F(DatabaseTest, DatabaseInUseIsNotReplacedAndTheUpdateWaits) {
  struct {
    const char* Name;
    bool Archive;  // else a tempfile.db left by an earlier start
  } Cases[] = {{"pending archive", true}, {"left-over tempfile", false}};
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TDataFolderScope S;
    S.InstallOld();
    if (c.Archive) {
      WriteArchive(S.File(kPendingUpdateFileName), "database.db", PlainDatabaseBytes(SchemaSql("NEWDB", 3)), kDefaultKey,
                   "3");
    } else {
      WriteEncryptedDatabase(S.File(kTempDatabaseFileName), SchemaSql("NEWDB", 3), kDefaultKey);
    }
    bool Installed = true;
    {
      // Another reader that does not allow deletion, as a second scanner would hold it.
      HANDLE Other = CreateFileW(S.File(kDatabaseFileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(Other, INVALID_HANDLE_VALUE);
      EXPECT_TRUE(OpenDatabase(&Installed));
      CloseHandle(Other);
    }
    EXPECT_FALSE(Installed);
    EXPECT_EQ(GetRowCount(L"MD5"), 2);
    EXPECT_TRUE(S.LogHas("CopyFile failed ")) << S.Log();
    // Nothing of the update is lost: it waits for the next start.
    EXPECT_EQ(UpdateRunExists(), c.Archive);
    ASSERT_TRUE(CloseDatabase());
    ASSERT_TRUE(OpenDatabase(&Installed));  // the next start installs it
    EXPECT_EQ(Installed, c.Archive);
    EXPECT_EQ(GetRowCount(L"MD5"), 3);
    EXPECT_FALSE(UpdateRunExists());
    EXPECT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
  }
}

// An archive another program holds at the start (an indexer, a virus scanner) is not
// thrown away as unusable: it is installed at the next start. Also when the database in
// place was a plain one, which that start encrypted: it is still the older database.
TEST_F(DatabaseTest, AnArchiveThatCannotBeReadNowWaitsForTheNextStart) {
  for (const bool Plain : {false, true}) {
    SCOPED_TRACE(Plain ? "plain database" : "encrypted database");
    TDataFolderScope S;
    if (Plain)
      WriteFileBytes(S.File(kDatabaseFileName), PlainDatabaseBytes(SchemaSql("OLD", 2)));
    else
      S.InstallOld();
    WriteArchive(S.File(kPendingUpdateFileName), "database.db", PlainDatabaseBytes(SchemaSql("NEWDB", 3)), kDefaultKey,
                 "3");
    bool Installed = true;
    {
      // It lets others delete the file, not read it.
      HANDLE Other = CreateFileW(S.File(kPendingUpdateFileName).c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(Other, INVALID_HANDLE_VALUE);
      EXPECT_TRUE(OpenDatabase(&Installed));
      CloseHandle(Other);
    }
    EXPECT_FALSE(Installed);
    EXPECT_EQ(GetRowCount(L"MD5"), 2);
    EXPECT_FALSE(IsPlainDatabaseFile(S.File(kDatabaseFileName)));
    EXPECT_TRUE(S.LogHas("Update file not readable now: ")) << S.Log();
    EXPECT_TRUE(UpdateRunExists()) << "the archive waits";
    ASSERT_TRUE(CloseDatabase());
    ASSERT_TRUE(OpenDatabase(&Installed));
    EXPECT_TRUE(Installed);
    EXPECT_EQ(GetRowCount(L"MD5"), 3);
  }
}

// A database is never replaced by one of an older archive (one a window downloaded
// before the database in place and hands over late): the database an archive puts in
// place keeps the archive's own time, and an archive older than that is dropped. One as
// old (the same archive, taken on again after a kill) or newer goes in.
TEST_F(DatabaseTest, AnArchiveOlderThanTheDatabaseInPlaceIsDropped) {
  constexpr ULONGLONG kDay = 24ull * 3600 * 10000000;
  FILETIME Now;
  GetSystemTimeAsFileTime(&Now);
  const ULONGLONG Made = (ULARGE_INTEGER{{Now.dwLowDateTime, Now.dwHighDateTime}}.QuadPart) - 10 * kDay;
  const struct {
    const char* What;
    ULONGLONG Time;
    bool Installed;
  } Cases[] = {{"older", Made - kDay, false}, {"as old", Made, true}, {"newer", Made + kDay, true}};
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.What);
    TDataFolderScope S;
    S.InstallOld();
    SetFileTimes(S.File(kDatabaseFileName), Made - 2 * kDay);
    WriteUpdate(S.File(kPendingUpdateFileName), 5, "5");
    SetFileTimes(S.File(kPendingUpdateFileName), Made);
    bool Installed = false;
    ASSERT_TRUE(OpenDatabase(&Installed));
    ASSERT_TRUE(Installed);
    ASSERT_TRUE(CloseDatabase());

    WriteUpdate(S.File(kPendingUpdateFileName), 3, "3");
    SetFileTimes(S.File(kPendingUpdateFileName), c.Time);
    int Count = -1;
    ASSERT_TRUE(OpenDatabase(&Installed, &Count));
    EXPECT_EQ(Installed, c.Installed);
    EXPECT_EQ(Count, c.Installed ? 3 : -1);
    EXPECT_EQ(GetRowCount(L"MD5"), c.Installed ? 3 : 5);
    EXPECT_FALSE(UpdateRunExists()) << "nothing waits";
    EXPECT_FALSE(ClaimLeft(S));
    EXPECT_EQ(S.LogHas("Update archive older than the database in place, dropped: "), !c.Installed);
  }
}

TEST_F(DatabaseTest, AnArchiveArrivingWhileTheDatabaseIsOpenWaitsForTheNextStart) {
  TDataFolderScope S;
  S.InstallOld();
  ASSERT_TRUE(OpenDatabase());
  WriteArchive(S.File(kPendingUpdateFileName), "database.db", PlainDatabaseBytes(SchemaSql("NEWDB", 3)), kDefaultKey,
               "3");
  bool Installed = true;
  EXPECT_TRUE(OpenDatabase(&Installed));
  EXPECT_FALSE(Installed);
  EXPECT_EQ(GetRowCount(L"MD5"), 2);
  EXPECT_TRUE(UpdateRunExists());
  EXPECT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
  ASSERT_TRUE(CloseDatabase());
  ASSERT_TRUE(OpenDatabase(&Installed));
  EXPECT_TRUE(Installed);
  EXPECT_EQ(GetRowCount(L"MD5"), 3);
}

// The child of the tests below: opens the database of the data folder VNK_KILL_DATA and
// ends the process the moment the update reaches the step VNK_KILL_STEP, as a kill
// from outside would; before that, a newer archive VNK_HANDOVER (when set) is handed
// over onto dbaseup_run.db as the window does. With VNK_KILL_HOLD set it waits at the
// step instead, for the kill from outside.
constexpr int kKilledAtStep = 77;
std::string KillAtStep;

std::wstring Environment(const wchar_t* Name) {
  wchar_t Value[MAX_PATH];
  const DWORD Length = GetEnvironmentVariableW(Name, Value, MAX_PATH);
  return Length && Length < MAX_PATH ? std::wstring(Value, Length) : std::wstring();
}

// The hand-over of the window (app/update): the downloaded archive swapped onto
// dbaseup_run.db.
void HandOver(const std::wstring& Archive) {
  const std::wstring Copy = GetDataFolder() + kDownloadedUpdateFileName;
  DWORD Error;
  if (!CopyFileW(Archive.c_str(), Copy.c_str(), FALSE) ||
      !SwapInFile(Copy, GetDataFolder() + kPendingUpdateFileName, Error))
    ADD_FAILURE() << "the hand-over failed";
}

TEST_F(DatabaseTest, DISABLED_ApplyEndedAtAStep) {
  const std::wstring Folder = Environment(L"VNK_KILL_DATA");
  ASSERT_FALSE(Folder.empty());
  SetDataFolder(Folder);
  KillAtStep = Narrow(Environment(L"VNK_KILL_STEP"));
  SetUpdateStepObserver([](const char* Reached) {
    if (KillAtStep != Reached) return;
    const std::wstring Newer = Environment(L"VNK_HANDOVER");
    if (!Newer.empty()) HandOver(Newer);
    if (!Environment(L"VNK_KILL_HOLD").empty()) Sleep(INFINITE);
    TerminateProcess(GetCurrentProcess(), kKilledAtStep);
  });
  OpenDatabase();
}

class TKillChild {
public:
  TKillChild(const TDataFolderScope& S, const wchar_t* Step, const std::wstring& HandOver = std::wstring(),
             bool Hold = false) {
    SetEnvironmentVariableW(L"VNK_KILL_DATA", S.Data.Path().c_str());
    SetEnvironmentVariableW(L"VNK_KILL_STEP", Step);
    SetEnvironmentVariableW(L"VNK_HANDOVER", HandOver.empty() ? nullptr : HandOver.c_str());
    SetEnvironmentVariableW(L"VNK_KILL_HOLD", Hold ? L"1" : nullptr);
    Process = StartSelfTest(L"DatabaseTest.DISABLED_ApplyEndedAtAStep");
  }
  ~TKillChild() {
    if (Process) TerminateProcess(Process, 1);
    for (const wchar_t* Name : {L"VNK_KILL_DATA", L"VNK_KILL_STEP", L"VNK_HANDOVER", L"VNK_KILL_HOLD"})
      SetEnvironmentVariableW(Name, nullptr);
  }
  NWindows::CHandle Process;
};

// MD5 rows of the encrypted database.db, read without the product's open.
int InstalledRows(const TDataFolderScope& S) {
  TSQLiteConnection Db;
  EXPECT_EQ(OpenEncryptedDatabase(Db, S.File(kDatabaseFileName), kDefaultKey), SQLITE_OK);
  return QueryInt(Db, "SELECT count(*) FROM MD5");
}

TEST_F(DatabaseTest, AKillAtAnyStepOfTheUpdateLosesNeitherDatabaseNorUpdate) {
  struct {
    const wchar_t* Step;
    bool NewInPlace;  // database.db is the new one already
  } Cases[] = {{L"claimed", false}, {L"extracted", false}, {L"written", false}, {L"installed", true}};
  for (auto& c : Cases) {
    SCOPED_TRACE(Narrow(c.Step));
    TDataFolderScope S;
    S.InstallOld();
    WriteUpdate(S.File(kPendingUpdateFileName), 3);
    {
      TKillChild Child(S, c.Step);
      // The condition: the process really ended at that step.
      ASSERT_EQ(WaitExitCode(Child.Process), kKilledAtStep);
    }
    // The new database, or the old one with the archive still waiting, claimed.
    EXPECT_TRUE(ClaimLeft(S));
    EXPECT_TRUE(UpdateRunExists());
    EXPECT_TRUE(CheckEncryptedDatabase(S.File(kDatabaseFileName), kDefaultKey));
    EXPECT_EQ(InstalledRows(S), c.NewInPlace ? 3 : 2);
    // The next start completes the update.
    bool Installed = false;
    int Count = -1;
    ASSERT_TRUE(OpenDatabase(&Installed, &Count));
    EXPECT_TRUE(Installed);
    EXPECT_EQ(Count, 3);
    EXPECT_EQ(GetRowCount(L"MD5"), 3);
    EXPECT_FALSE(UpdateRunExists());
    EXPECT_FALSE(ClaimLeft(S));
    EXPECT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
  }
}

// The window hands a newer archive over while a start applies the older one: the apply
// removes only the archive it applied, so the newer one waits for the next start, which
// installs it. Whatever the moment, also when database.db is held so that the older one
// cannot go in now (then it is outdated and goes), and also when the start is killed
// right after the hand-over.
std::wstring NewerArchive;

TEST_F(DatabaseTest, ANewerArchiveHandedOverDuringAnApplyWaitsForTheNextStart) {
  struct {
    const char* Step;
    bool DatabaseHeld;
    bool OlderInstalled;
  } Cases[] = {
      {"claimed", false, true},  {"extracted", false, true}, {"written", false, true},
      {"installed", false, true}, {"written", true, false},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(std::string(c.Step) + (c.DatabaseHeld ? ", database.db held" : ""));
    TDataFolderScope S;
    S.InstallOld();
    WriteUpdate(S.File(kPendingUpdateFileName), 3, "3");
    TTempFolder Server;
    NewerArchive = Server.Path() + L"newer.zip";
    WriteUpdate(NewerArchive, 5, "5");
    KillAtStep = c.Step;
    SetUpdateStepObserver([](const char* Reached) {
      if (KillAtStep == Reached) HandOver(NewerArchive);
    });
    bool Installed = false;
    int Count = -1;
    {
      // Another reader that does not allow deletion, as a second scanner would hold it.
      HANDLE Held = c.DatabaseHeld ? CreateFileW(S.File(kDatabaseFileName).c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)
                                   : INVALID_HANDLE_VALUE;
      ASSERT_EQ(Held != INVALID_HANDLE_VALUE, c.DatabaseHeld);
      EXPECT_TRUE(OpenDatabase(&Installed, &Count));
      if (Held != INVALID_HANDLE_VALUE) CloseHandle(Held);
    }
    SetUpdateStepObserver(nullptr);
    EXPECT_EQ(Installed, c.OlderInstalled);
    EXPECT_EQ(Count, c.OlderInstalled ? 3 : -1);
    EXPECT_EQ(GetRowCount(L"MD5"), c.OlderInstalled ? 3 : 2);
    // The newer archive waits, the older one is gone.
    EXPECT_EQ(GetPendingUpdateCount(), 5);
    EXPECT_FALSE(ClaimLeft(S));
    ASSERT_TRUE(CloseDatabase());
    ASSERT_TRUE(OpenDatabase(&Installed, &Count));
    EXPECT_TRUE(Installed);
    EXPECT_EQ(Count, 5);
    EXPECT_EQ(GetRowCount(L"MD5"), 5);
    EXPECT_FALSE(UpdateRunExists());
  }
  // Killed right after the hand-over: the older claimed, the newer handed over. The next
  // start installs the newest and drops the older claim, whichever step was reached.
  for (const wchar_t* Step : {L"extracted", L"installed"}) {
    SCOPED_TRACE(Narrow(Step) + " and killed");
    TDataFolderScope S;
    S.InstallOld();
    WriteUpdate(S.File(kPendingUpdateFileName), 3, "3");
    TTempFolder Server;
    WriteUpdate(Server.Path() + L"newer.zip", 5, "5");
    {
      TKillChild Child(S, Step, Server.Path() + L"newer.zip");
      ASSERT_EQ(WaitExitCode(Child.Process), kKilledAtStep);
    }
    ASSERT_TRUE(ClaimLeft(S));
    ASSERT_TRUE(FileExists(S.File(kPendingUpdateFileName)));
    bool Installed = false;
    int Count = -1;
    ASSERT_TRUE(OpenDatabase(&Installed, &Count));
    EXPECT_TRUE(Installed);
    EXPECT_EQ(Count, 5);
    EXPECT_EQ(GetRowCount(L"MD5"), 5);
    EXPECT_FALSE(UpdateRunExists());
    EXPECT_FALSE(ClaimLeft(S));
  }
}

// An archive another start has claimed and is still applying is not taken a second
// time: that start holds the update lock, and one that cannot have it in time leaves the
// database files as they are. Once that start is killed, the next one applies it.
TEST_F(DatabaseTest, AClaimOfAStartStillApplyingIsLeftToIt) {
  TDataFolderScope S;
  S.InstallOld();
  WriteUpdate(S.File(kPendingUpdateFileName), 3);
  TKillChild Child(S, L"claimed", std::wstring(), true);
  ASSERT_TRUE(Child.Process);
  for (int Wait = 0; Wait < 600 && !ClaimLeft(S); ++Wait) Sleep(50);
  ASSERT_TRUE(ClaimLeft(S)) << "the other start never claimed the archive";
  bool Installed = true;
  EXPECT_FALSE(UpdateRunExists());
  SetUpdateLockWait(500);
  ASSERT_TRUE(OpenDatabase(&Installed));
  EXPECT_FALSE(Installed);
  EXPECT_TRUE(S.LogHas("Database files left as they are: another start holds the update lock")) << S.Log();
  EXPECT_EQ(GetRowCount(L"MD5"), 2);
  EXPECT_TRUE(ClaimLeft(S));
  ASSERT_TRUE(CloseDatabase());
  ASSERT_TRUE(TerminateProcess(Child.Process, 1));
  ASSERT_EQ(WaitExitCode(Child.Process), 1);
  ASSERT_TRUE(UpdateRunExists());
  ASSERT_TRUE(OpenDatabase(&Installed));
  EXPECT_TRUE(Installed);
  EXPECT_EQ(GetRowCount(L"MD5"), 3);
  EXPECT_FALSE(ClaimLeft(S));
}

// The update lock kept by another process (any user's may be) holds up only a start
// that has something to change. One with nothing waiting opens the database at once,
// however long it would wait for the lock: it comes back while the lock is still held
// and has not found it busy. One with an archive waiting waits, then opens the database
// as it is and leaves the archive for a later start.
TEST_F(DatabaseTest, ALockKeptByAnotherProcessHoldsUpOnlyAStartWithSomethingToChange) {
  const struct {
    const char* Case;
    bool ArchiveWaits;
    DWORD Wait;  // longer than the holder lives, for the start with nothing to change
  } Cases[] = {{"nothing to change", false, 600000}, {"an archive waiting", true, 300}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    TDataFolderScope S;
    S.InstallOld();
    if (C.ArchiveWaits) WriteUpdate(S.File(kPendingUpdateFileName), 3);
    ASSERT_EQ(UpdateRunExists(), C.ArchiveWaits);
    ASSERT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
    ASSERT_FALSE(IsPlainDatabaseFile(S.File(kDatabaseFileName)));
    SetEnvironmentVariableW(L"VNK_LOCK_FOLDER", S.Data.Path().c_str());
    NWindows::CHandle Holder = StartSelfTest(L"UpdateLockHolder.DISABLED_HoldsTheLock");
    SetEnvironmentVariableW(L"VNK_LOCK_FOLDER", nullptr);
    ASSERT_TRUE(Holder);
    const auto LockBusy = [&] {
      TUpdateLock Try;
      return Try.Take(S.Data.Path(), 0) == TUpdateLock::TTake::Busy;
    };
    ASSERT_TRUE(WaitUntil(LockBusy)) << "the other process took the lock";
    SetUpdateLockWait(C.Wait);
    bool Installed = true;
    ASSERT_TRUE(OpenDatabase(&Installed));
    EXPECT_TRUE(LockBusy()) << "the open came back while the lock was held";
    EXPECT_FALSE(Installed);
    EXPECT_EQ(GetRowCount(L"MD5"), 2);
    EXPECT_EQ(S.LogHas("Database files left as they are: another start holds the update lock"), C.ArchiveWaits)
        << S.Log();
    EXPECT_EQ(UpdateRunExists(), C.ArchiveWaits);
    ASSERT_TRUE(CloseDatabase());
    ASSERT_TRUE(TerminateProcess(Holder, 1));
    ASSERT_EQ(WaitExitCode(Holder), 1);
  }
}

TEST_F(DatabaseTest, AHalfWrittenTempfileBesideTheArchiveIsMadeAnew) {
  // What a kill while tempfile.db is written leaves: the archive and half a file.
  TDataFolderScope S;
  S.InstallOld();
  WriteArchive(S.File(kPendingUpdateFileName), "database.db", PlainDatabaseBytes(SchemaSql("NEWDB", 300)), kDefaultKey,
               "3");
  WriteEncryptedDatabase(S.File(kTempDatabaseFileName), SchemaSql("NEWDB", 300), kDefaultKey);
  const std::string Whole = ReadFileBytes(S.File(kTempDatabaseFileName));
  WriteFileBytes(S.File(kTempDatabaseFileName), Whole.substr(0, Whole.size() / 2));
  ASSERT_FALSE(CheckEncryptedDatabase(S.File(kTempDatabaseFileName), kDefaultKey));
  bool Installed = false;
  ASSERT_TRUE(OpenDatabase(&Installed));
  EXPECT_TRUE(Installed);
  EXPECT_EQ(GetRowCount(L"MD5"), 300);
  EXPECT_FALSE(UpdateRunExists());
  EXPECT_FALSE(FileExists(S.File(kTempDatabaseFileName)));
}

// tempfile.db has a name every user can foresee, and the database is written into it by
// SQLite, by its name. Another user puts there, before an apply, a hard link or a link to
// an empty file of the system's (SQLite writes into an empty file it finds), or holds such
// a hard link open so that it cannot be deleted. Nothing is written into the linked file;
// the update is installed, at once or, where what stands there cannot go now, by the next
// start.
TEST_F(DatabaseTest, NothingAnotherUserPutsAtTempfileIsWrittenThroughAndTheUpdateIsInstalled) {
  enum class TPut { HardLink, Link, HeldHardLink };
  const struct {
    const char* Name;
    TPut Put;
  } Cases[] = {
      {"a hard link", TPut::HardLink},
      {"a link", TPut::Link},
      {"a hard link held open", TPut::HeldHardLink},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Elsewhere;
    const std::wstring Victim = Elsewhere.Path() + L"system.log";
    WriteFileBytes(Victim, "");
    TDataFolderScope S;
    S.InstallOld();
    WriteUpdate(S.File(kPendingUpdateFileName), 3);
    const std::wstring Temp = S.File(kTempDatabaseFileName);
    TTurnedLink Link;
    NWindows::CHandle Holder;
    if (C.Put == TPut::Link) {
      ASSERT_NO_FATAL_FAILURE(Link.Turn(Temp, Victim));
    } else {
      ASSERT_NO_FATAL_FAILURE(HardLink(Temp, Victim));
    }
    if (C.Put == TPut::HeldHardLink) {
      Holder.Attach(CreateFileW(Temp.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr));
      ASSERT_TRUE(Holder.IsValid());
    }

    bool Installed = false;
    EXPECT_TRUE(OpenDatabase(&Installed));
    EXPECT_EQ(Installed, C.Put != TPut::HeldHardLink);
    EXPECT_EQ(ReadFileBytes(Victim).size(), 0u) << "nothing written into the linked file";
    if (C.Put == TPut::HeldHardLink) {
      EXPECT_TRUE(UpdateRunExists()) << "it waits for the next start";
      Holder.Close();
      ASSERT_TRUE(CloseDatabase());
      EXPECT_TRUE(OpenDatabase(&Installed));
      EXPECT_TRUE(Installed);
      EXPECT_EQ(ReadFileBytes(Victim).size(), 0u) << "nothing written into the linked file";
    }
    EXPECT_EQ(GetRowCount(L"MD5"), 3);
    EXPECT_FALSE(UpdateRunExists());
    EXPECT_FALSE(FileExists(Temp));
    EXPECT_TRUE(FileExists(Victim));
    if (C.Put != TPut::Link) {
      EXPECT_EQ(LinkCount(Victim), 2u) << "the hard link is kept aside, as itself";
    }
    ASSERT_TRUE(CloseDatabase());
  }
}

// Folders another user made at the names an apply takes the archive under (the one older
// versions gave this process, and the first ones drawn): the archive is taken under
// another name and installed, and the folders stay as they are.
TEST_F(DatabaseTest, FoldersAtTheClaimNamesDoNotHoldTheUpdateUp) {
  TDataFolderScope S;
  S.InstallOld();
  WriteUpdate(S.File(kPendingUpdateFileName), 3);
  TCountedNameDraws Draws;
  std::vector<std::wstring> Folders = {PidName(S.File(kPendingUpdateFileName), kClaimedSuffix)};
  for (int Draw = 1; Draw <= 3; ++Draw) Folders.push_back(DrawnName(S.File(kPendingUpdateFileName), kClaimedSuffix, Draw));
  for (const std::wstring& Folder : Folders) ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));

  bool Installed = false;
  EXPECT_TRUE(OpenDatabase(&Installed));
  EXPECT_TRUE(Installed);
  EXPECT_EQ(GetRowCount(L"MD5"), 3);
  EXPECT_FALSE(UpdateRunExists());
  for (const std::wstring& Folder : Folders)
    EXPECT_TRUE(GetFileAttributesW(Folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) << Narrow(Folder);
  ASSERT_TRUE(CloseDatabase());
}

TEST_F(DatabaseTest, TheArchiveCheckIsTheCheckOfTheNextStart) {
  const std::string NewDb = PlainDatabaseBytes(SchemaSql("NEWDB", 3));
  // A database that lacks one table an area reads (the file scan's MD5) would install
  // and then fail every file scan.
  const std::string NoMd5Sql = SchemaSqlWithout("NOMD5", 0, "MD5");
  std::string Random(20000, '\0');
  for (char& ch : Random) ch = static_cast<char>(rand());
  struct {
    const char* Name;
    const char* Entry;
    std::string Data;
    const char* Password;
    const char* Comment;
    bool Sound;
    bool Applied;  // by the next start; which also applies an archive without a count
  } Cases[] = {
      {"plain database", "database.db", NewDb, kDefaultKey, "3", true, true},
      {"stored without encryption", "database.db", NewDb, "", "3", true, true},
      {"random bytes", "database.db", Random, kDefaultKey, "3", false, false},
      {"no table COOKIE", "database.db", PlainDatabaseBytes("CREATE TABLE MD5 (checksum TEXT);"), kDefaultKey, "3",
       false, false},
      {"no table MD5", "database.db", PlainDatabaseBytes(NoMd5Sql), kDefaultKey, "3", false, false},
      {"another key", "database.db", NewDb, "another key", "3", false, false},
      {"missing entry", "other.db", NewDb, kDefaultKey, "3", false, false},
      {"no count", "database.db", NewDb, kDefaultKey, "many", false, true},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TDataFolderScope S;
    S.InstallOld();
    WriteArchive(S.File(kPendingUpdateFileName), c.Entry, c.Data, c.Password, c.Comment);
    int Count = -1;
    std::wstring Error;
    EXPECT_EQ(CheckUpdateArchive(S.File(kPendingUpdateFileName), Count, Error), c.Sound) << Narrow(Error);
    EXPECT_EQ(Error.empty(), c.Sound) << Narrow(Error);
    EXPECT_EQ(Count, c.Sound ? 3 : Count);
    // What the check accepts, the next start applies.
    bool Installed = false;
    ASSERT_TRUE(OpenDatabase(&Installed));
    EXPECT_EQ(Installed, c.Applied);
    EXPECT_EQ(GetRowCount(L"MD5"), c.Applied ? 3 : 2);
  }
}

TEST_F(DatabaseTest, CloseWhileAStatementIsPreparedFailsBusy) {
  TDataFolderScope S;
  S.InstallOld();
  ASSERT_TRUE(OpenDatabase());
  TSQLiteStatement Stmt(DatabaseConnection, L"SELECT cookie FROM COOKIE");
  EXPECT_FALSE(CloseDatabase());
  EXPECT_TRUE(S.LogHas("CloseDB failed 5"));
  EXPECT_NE(DatabaseConnection, nullptr);
  EXPECT_FALSE(DatabaseOpened);
  // No second connection over the one still in use.
  sqlite3* InUse = DatabaseConnection;
  EXPECT_FALSE(OpenDatabase());
  EXPECT_EQ(DatabaseConnection, InUse);
  EXPECT_FALSE(DatabaseOpened);
  Stmt.Finalize();
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(GetRowCount(L"MD5"), 2);
  EXPECT_TRUE(CloseDatabase());
  EXPECT_EQ(DatabaseConnection, nullptr);
}

// The database the build makes from data/signatures.sql, against the fixture files.
TEST_F(DatabaseTest, SampleDatabaseKnowsTheFixtureFiles) {
  std::wstring Build = EnvPath(L"VNK_BUILD_DIR"), Source = EnvPath(L"VNK_SOURCE_DIR");
  ASSERT_FALSE(Build.empty());
  TDataFolderScope S;
  ASSERT_TRUE(CopyFileW((Build + L"\\data\\database.db").c_str(), S.File(kDatabaseFileName).c_str(), FALSE));
  ASSERT_TRUE(OpenDatabase());
  for (const wchar_t* Table : {L"SPYWARE_NAME_CATEGORY", L"MD5", L"FILE_VIEW", L"FOLDER", L"REG_KEY", L"CLSID",
                               L"REG_VALUE_VIEW", L"STARTUP_N", L"COOKIE", L"HOST"})
    EXPECT_GT(GetRowCount(Table), 0) << Narrow(Table);
  struct {
    const wchar_t* File;
    int NotInclude, SpywareId;
  } Cases[] = {{L"vnk-test-adware.bin", 0, 1},
               {L"vnk-test-trojan.bin", 0, 2},
               {L"vnk-test-keylogger.bin", 0, 3},
               {L"vnk-test-clean.bin", 1, 2}};
  TSQLiteStatement Lookup(DatabaseConnection, L"SELECT not_include, spyware_id FROM MD5 WHERE checksum = ?");
  for (auto& c : Cases) {
    SCOPED_TRACE(Narrow(c.File));
    std::string Md5 = Md5Hex(ReadFileBytes(Source + L"\\tests\\fixtures\\signatures\\" + c.File));
    Lookup.BindText16(1, std::wstring(Md5.begin(), Md5.end()));
    ASSERT_TRUE(Lookup.Step());
    EXPECT_EQ(Lookup.ColumnInt(0), c.NotInclude);
    EXPECT_EQ(Lookup.ColumnInt(1), c.SpywareId);
    EXPECT_FALSE(Lookup.Step());
    Lookup.Reset();
  }
  // Every statement the detectors prepare fits the sample schema.
  for (const wchar_t* Sql : {L"SELECT name, category, severity FROM SPYWARE_NAME_CATEGORY WHERE id = ?",
                             L"SELECT not_include, spyware_id FROM MD5 WHERE checksum = ?",
                             L"SELECT name, folder_name, spyware_id FROM FILE_VIEW",
                             L"SELECT key, spyware_id FROM REG_KEY WHERE deletable = 1",
                             L"SELECT DISTINCT clsid FROM CLSID", L"SELECT spyware_id FROM CLSID WHERE clsid = ?",
                             L"SELECT key, value, spyware_id FROM REG_VALUE_VIEW where deletable = 1",
                             L"SELECT value, file_name, program_name FROM STARTUP_N", L"SELECT cookie FROM COOKIE",
                             L"SELECT name, spyware_id FROM FOLDER where deletable = 1",
                             L"SELECT ip, host, spyware_id FROM HOST WHERE host = ? OR ip = ?"})
    EXPECT_NO_THROW(TSQLiteStatement(DatabaseConnection, Sql)) << Narrow(Sql);
  TSQLiteStatement Plan(DatabaseConnection, L"EXPLAIN QUERY PLAN SELECT not_include FROM MD5 WHERE checksum = 'A'");
  ASSERT_TRUE(Plan.Step());
  EXPECT_NE(Plan.ColumnText16(3).find(L"MD5_Index"), std::wstring::npos);
}

// Runs Program with Args (paths quoted by the caller); its exit code, and its output
// in Output.
DWORD RunProgram(const std::wstring& Program, const std::wstring& Args, std::string* Output = nullptr) {
  TTempFolder Dir;
  std::wstring OutFile = Dir.Path() + L"out.txt";
  SECURITY_ATTRIBUTES Sa = {sizeof(Sa), nullptr, TRUE};
  HANDLE Out = CreateFileW(OutFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Sa, CREATE_ALWAYS, 0, nullptr);
  std::wstring Cmd = L"\"" + Program + L"\" " + Args;
  STARTUPINFOW Si = {sizeof(Si)};
  Si.dwFlags = STARTF_USESTDHANDLES;
  Si.hStdOutput = Si.hStdError = Out;
  PROCESS_INFORMATION Pi;
  DWORD Code = 99;
  if (CreateProcessW(nullptr, &Cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Si, &Pi)) {
    WaitForSingleObject(Pi.hProcess, 60000);
    GetExitCodeProcess(Pi.hProcess, &Code);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
  }
  CloseHandle(Out);
  if (Output) {  // lines as the tool prints them, without the CR of text mode
    *Output = ReadFileBytes(OutFile);
    Output->erase(std::remove(Output->begin(), Output->end(), '\r'), Output->end());
  }
  return Code;
}

std::wstring VnkdbPath() { return EnvPath(L"VNK_BUILD_DIR") + L"\\tools\\vnkdb\\vnkdb.exe"; }

// "DIR" for a folder path, without the backslash that would escape the quote.
std::wstring QuotedFolder(const std::wstring& Folder) {
  return L"\"" + Folder.substr(0, Folder.size() - 1) + L"\"";
}
std::wstring Quoted(const std::wstring& Path) { return L"\"" + Path + L"\""; }

// The developer tool's command line, which other tests and the build rely on.
TEST_F(DatabaseTest, VnkdbMakesDatabasesAndArchivesTheProductReads) {
  TTempFolder Work;
  TTempFolder Data;
  std::wstring OldSql = Work.Path() + L"old.sql", NewSql = Work.Path() + L"new.sql";
  WriteFileBytes(OldSql, SchemaSql("OLD", 2));
  WriteFileBytes(NewSql, SchemaSql("NEWDB", 3));
  std::wstring Plain = Work.Path() + L"plain.db";
  ASSERT_EQ(RunProgram(VnkdbPath(), L"plain --sql " + Quoted(NewSql) + L" --out " + Quoted(Plain)), 0u);
  EXPECT_TRUE(IsPlainDatabaseFile(Plain));
  struct {
    const char* Name;
    std::wstring ArchiveArgs;
    const char* Expected;
  } Cases[] = {
      {"encrypted entry", L" --count \" 77 \"", "opened=1\npending=77\n"},
      {"stored entry", L" --count 78 --stored", "opened=1\npending=78\n"},
      {"entry for another key", L" --count 79 --key other", "opened=1\npending=79\n"},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(RunProgram(VnkdbPath(), L"build --sql " + Quoted(OldSql) + L" --out " + Quoted(Data.Path() + kDatabaseFileName)),
              0u);
    ASSERT_EQ(RunProgram(VnkdbPath(), L"archive --db " + Quoted(Plain) + L" --out " +
                                   Quoted(Data.Path() + kPendingUpdateFileName) + c.ArchiveArgs),
              0u);
    std::string Output;
    EXPECT_EQ(RunProgram(VnkdbPath(), L"open --data-folder " + QuotedFolder(Data.Path()), &Output), 0u);
    EXPECT_EQ(Output.find(c.Expected), 0u) << Output;
    // The archive for another key leaves the old database.
    bool Applied = c.ArchiveArgs.find(L"--key") == std::wstring::npos;
    EXPECT_NE(Output.find(Applied ? "\nMD5=3\n" : "\nMD5=2\n"), std::string::npos) << Output;
    EXPECT_NE(Output.find("\nCOOKIE=1\n"), std::string::npos) << Output;
    EXPECT_FALSE(FileExists(Data.Path() + kPendingUpdateFileName));
  }
  // A database built for another key opens only with it.
  ASSERT_EQ(RunProgram(VnkdbPath(), L"build --sql " + Quoted(OldSql) + L" --key other --out " +
                                 Quoted(Data.Path() + kDatabaseFileName)),
            0u);
  EXPECT_EQ(RunProgram(VnkdbPath(), L"open --data-folder " + QuotedFolder(Data.Path())), 1u);
  EXPECT_EQ(RunProgram(VnkdbPath(), L"open --key other --data-folder " + QuotedFolder(Data.Path())), 0u);
  // A tampered first page: the database does not open, and the exit code says so.
  std::string Db = ReadFileBytes(Data.Path() + kDatabaseFileName);
  ASSERT_GT(Db.size(), 200u);
  Db[150] ^= 0x55;
  WriteFileBytes(Data.Path() + kDatabaseFileName, Db);
  std::string Output;
  EXPECT_EQ(RunProgram(VnkdbPath(), L"open --key other --data-folder " + QuotedFolder(Data.Path()), &Output), 1u);
  EXPECT_EQ(Output.find("opened=0\n"), 0u) << Output;
  EXPECT_EQ(RunProgram(VnkdbPath(), L"archive --db x"), 2u);  // usage
}

// A damaged page of a table is an error, never an empty table: CountRows raises, a
// progress total is 0 with a log line, and vnkdb open names the table and fails.
TEST_F(DatabaseTest, DamagedTablePageIsAnErrorNotAnEmptyTable) {
  TDataFolderScope S;
  S.InstallOldWithoutFolder();
  DamageTablePage(S.File(kDatabaseFileName), DatabasePassword(), "COOKIE");
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(CountRows(L"MD5"), 2);
  EXPECT_THROW(CountRows(L"COOKIE"), ESQLite3);
  EXPECT_EQ(GetRowCount(L"COOKIE"), 0);
  EXPECT_TRUE(S.LogHas("Row count of COOKIE failed: SQLite3 Error")) << S.Log();
  ASSERT_TRUE(CloseDatabase());

  std::string Output;
  EXPECT_EQ(RunProgram(VnkdbPath(), L"open --data-folder " + QuotedFolder(S.Data.Path()), &Output), 1u);
  EXPECT_EQ(Output.find("opened=1\n"), 0u) << Output;
  EXPECT_NE(Output.find("\nCOOKIE=error SQLite3 Error"), std::string::npos) << Output;
  EXPECT_NE(Output.find("\nMD5=2\n"), std::string::npos) << Output;
  EXPECT_NE(Output.find("\nFOLDER=missing\n"), std::string::npos) << Output;
}

// The key is the setting DatabasePassword in core.dll beside the program.
TEST_F(DatabaseTest, KeyComesFromCoreDllBesideTheProgram) {
  TTempFolder Program;
  ASSERT_TRUE(CopyFileW(VnkdbPath().c_str(), (Program.Path() + L"vnkdb.exe").c_str(), FALSE));
  WriteFileBytes(Program.Path() + L"core.dll", "[SYSTEM]\r\nDatabasePassword=Other#Key-123\r\n");
  auto Open = [&](const std::string& DatabaseKey) {
    TTempFolder Data;
    WriteEncryptedDatabase(Data.Path() + kDatabaseFileName, SchemaSql("K", 1), DatabaseKey);
    return RunProgram(Program.Path() + L"vnkdb.exe", L"open --data-folder " + QuotedFolder(Data.Path()));
  };
  EXPECT_EQ(Open("Other#Key-123"), 0u);
  EXPECT_EQ(Open(kDefaultKey), 1u);

  // A long key is read whole, not cut after 255 characters.
  std::string Long;
  for (int i = 0; Long.size() < 300; ++i) Long += "k" + std::to_string(i);
  WriteFileBytes(Program.Path() + L"core.dll", "[SYSTEM]\r\nDatabasePassword=" + Long + "\r\n");
  EXPECT_EQ(Open(Long), 0u);
  EXPECT_EQ(Open(Long.substr(0, 255)), 1u);
}
