// The elevated copy's passes over the pending lists, on real files, a real backup
// store and the system's hosts file.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include "ListFile.h"
#include "AreaRecorder.h"
#include "TestSignatures.h"
#include "Passes.h"
#include "ScanTestSupport.h"
#include "SolveList.h"
#include "TestSupport.h"
#include "backup/BackupsManager.h"
#include "base/Logger.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/HostsScanProduct.h"
#include "items/RegKeyProduct.h"
#include "items/ScanProductClasses.h"
#include "items/ScanProductsList.h"
#include "win/Token.h"

using namespace vnktest;

namespace {

class Passes : public ::testing::Test {
protected:
  void SetUp() override {
    InitLog(true);
    RegisterScanProductClasses();
  }
  void TearDown() override {
    CloseTestDatabase();
    FreeScanProductClasses();
  }

  std::wstring SolveList() const { return Data.Path() + kSolveListName; }
  std::wstring RestoreList() const { return Data.Path() + kRestoreListName; }
  // A file whose digest the signature database lists (ListAsSpyware).
  std::wstring MakeFile(const std::wstring& Name) {
    const std::wstring Path = Work.Path() + Name;
    const std::string Bytes = "bytes of " + Narrow(Name);
    WriteFileBytes(Path, Bytes);
    Listed += "INSERT INTO MD5 VALUES (" + Q(Md5Of(Bytes)) + ", 0, 1);";
    return Path;
  }
  // Opens a signature database that lists every file made so far, and MoreRows: the
  // pass solves only what a scan would report.
  void ListAsSpyware(const std::string& MoreRows = std::string()) {
    ASSERT_TRUE(OpenSchemaDatabase(ThreatRows(1, 1) + Listed + MoreRows));
  }
  // No list file under its own name or a taken one is left in the data folder.
  bool NoListFileLeft() const {
    WIN32_FIND_DATAW Found;
    HANDLE Find = FindFirstFileW((Data.Path() + L"*.dat*").c_str(), &Found);
    if (Find == INVALID_HANDLE_VALUE) return true;
    FindClose(Find);
    return false;
  }

  TTempDataFolder Data;
  TTempFolder Work;
  std::string Listed;
};

std::string Images(std::initializer_list<const TScanProduct*> Items) {
  std::string List;
  for (const TScanProduct* Item : Items) WriteItemImage(List, *Item);
  return List;
}

int BackupsCount() { return TBackupsManager().BackupsCount(); }

}  // namespace

TEST_F(Passes, EachItemIsRemovedOnlyWithAKeptBackupAndTheRestGoOn) {
  const std::wstring A = MakeFile(L"a.exe"), C = MakeFile(L"c.exe");
  const std::wstring Missing = Work.Path() + L"b.exe";
  TFileProduct ItemA(A), ItemB(Missing), ItemC(C);
  WriteFileBytes(SolveList(), Images({&ItemA, &ItemB, &ItemC}));
  ListAsSpyware();

  const DWORD Code = RunSolvePass();
  EXPECT_EQ(Code & kPassItemsLeft, kPassItemsLeft) << "the missing file was not backed up";
  EXPECT_EQ(Code & kPassRefused, 0u);
  EXPECT_FALSE(FileExists(A));
  EXPECT_FALSE(FileExists(C)) << "the item after the failing one was solved too";
  EXPECT_EQ(BackupsCount(), 2);
  EXPECT_TRUE(NoListFileLeft());
}

// The list is anyone's to write: an item the scan would not report, or one that names
// what the product stands on, is left as it is, logged, and counted as left; the
// legitimate item after it is solved all the same.
TEST_F(Passes, ItemsTheCheckRefusesAreLeftAndTheRestAreSolved) {
  InitLog(true);
  const std::wstring A = MakeFile(L"a.exe");
  const std::wstring Unlisted = Work.Path() + L"unlisted.exe";
  WriteFileBytes(Unlisted, "no signature names this");
  WriteFileBytes(Data.Path() + L"backups.ini", "");
  TTempRegKey Canary;
  TRegKeyProduct AllOfHkcu(HKEY_CURRENT_USER, L"", false);
  TFolderProduct DataFolder(Data.Path());
  TFileProduct ItemUnlisted(Unlisted), ItemA(A);
  WriteFileBytes(SolveList(), Images({&AllOfHkcu, &DataFolder, &ItemUnlisted, &ItemA}));
  ListAsSpyware();
  const std::string DatabaseBytes = ReadFileBytes(Data.Path() + L"database.db");

  EXPECT_EQ(RunSolvePass(), kPassItemsLeft);
  EXPECT_FALSE(FileExists(A)) << "the legitimate item is solved";
  EXPECT_EQ(BackupsCount(), 1);
  EXPECT_TRUE(FileExists(Unlisted));
  HKEY Key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Canary.Path().c_str(), 0, KEY_READ, &Key), ERROR_SUCCESS);
  RegCloseKey(Key);
  EXPECT_EQ(ReadFileBytes(Data.Path() + L"database.db"), DatabaseBytes);
  EXPECT_TRUE(NoListFileLeft());
  const std::string Log = ReadFileBytes(GetLogFileName());
  InitLog(false);
  for (const char* Line : {"Solve pass refused TRegKeyProduct HKEY_CURRENT_USER\\: empty key",
                           "Solve pass refused TFolderProduct", "Solve pass refused TFileProduct"})
    EXPECT_NE(Log.find(Line), std::string::npos) << Line;
}

TEST_F(Passes, AnUnreadableImageEndsTheSolvePass) {
  const std::wstring A = MakeFile(L"a.exe"), C = MakeFile(L"c.exe");
  TFileProduct ItemA(A), ItemC(C);
  std::string List = Images({&ItemA});
  List += "TPF0\x0BTNoSuchItem";
  List += Images({&ItemC});
  WriteFileBytes(SolveList(), List);
  ListAsSpyware();

  EXPECT_EQ(RunSolvePass() & kPassItemsLeft, kPassItemsLeft);
  EXPECT_FALSE(FileExists(A));
  EXPECT_TRUE(FileExists(C)) << "no position after a damaged image can be trusted";
  EXPECT_TRUE(NoListFileLeft());

  WriteFileBytes(SolveList(), "");
  EXPECT_EQ(RunSolvePass(), 0u) << "an empty list";
  EXPECT_TRUE(NoListFileLeft());
}

TEST_F(Passes, HostsEntriesGoInOneRewriteAndTheUsersLinesStay) {
  THostsFileGuard Guard;
  WriteFileBytes(Guard.FileName(), "# hosts\r\n6.6.6.6 evil.example\r\n#delete\r\n127.0.0.1 localhost\r\n"
                                   "7.7.7.7 worse.example\r\n");
  THostsScanProduct Evil(L"6.6.6.6", L"evil.example", 1), Worse(L"7.7.7.7", L"worse.example", 4);
  WriteFileBytes(SolveList(), Images({&Evil, &Worse}));
  ListAsSpyware("INSERT INTO HOST VALUES ('', 'evil.example', 1); INSERT INTO HOST VALUES ('7.7.7.7', '', 1);");

  EXPECT_EQ(RunSolvePass(), 0u);
  EXPECT_EQ(ReadFileBytes(Guard.FileName()), "# hosts\r\n#delete\r\n127.0.0.1 localhost\r\n");
  EXPECT_EQ(BackupsCount(), 2);
}

TEST_F(Passes, RestoreBringsBackTheListedEntriesHighestFirst) {
  // Solving a folder's last file removes the folder: make all three first.
  const std::vector<std::wstring> Files = {MakeFile(L"0.exe"), MakeFile(L"1.exe"), MakeFile(L"2.exe")};
  {
    TBackupsManager Store;
    for (const std::wstring& File : Files) {
      TFileProduct Item(File);
      ASSERT_TRUE(Item.Backup(Store));
      Item.Solve();
      ASSERT_FALSE(FileExists(File));
    }
  }
  WriteFileBytes(RestoreList(), EncodeRestoreList({2, 0}));
  EXPECT_EQ(RunRestorePass(), 0u);
  EXPECT_TRUE(FileExists(Files[0]));
  EXPECT_FALSE(FileExists(Files[1]));
  EXPECT_TRUE(FileExists(Files[2]));
  TBackupsManager Store;
  ASSERT_EQ(Store.BackupsCount(), 1);
  EXPECT_EQ(Store.GetBackupedString(0, L"FilePath"), Files[1]);
  EXPECT_TRUE(NoListFileLeft());

  // An index that names no entry reads as no class: the pass ends there.
  WriteFileBytes(RestoreList(), EncodeRestoreList({7, 0}));
  EXPECT_EQ(RunRestorePass() & kPassItemsLeft, kPassItemsLeft);
  EXPECT_FALSE(FileExists(Files[1]));
  EXPECT_TRUE(NoListFileLeft());
}

// Wine keeps no owner set on a file (it reports the running user for every file), so
// the refusal of a foreign list is shown through the decision it rests on.
TEST(ListOwner, OnlyTheUserTheSessionsUserAdministratorsAndSystemAreTrusted) {
  NWindows::CAccessToken Token;
  std::vector<BYTE> Self;
  ASSERT_TRUE(Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) && Token.GetUserSid(Self));
  EXPECT_TRUE(IsTrustedListOwner(Self.data()));
  const std::pair<const wchar_t*, bool> Cases[] = {
      {L"S-1-5-32-544", true},   // Administrators
      {L"S-1-5-18", true},       // SYSTEM
      {L"S-1-5-32-546", false},  // Guests
      {L"S-1-5-32-545", false},  // Users
      {L"S-1-1-0", false},       // Everyone
      {L"S-1-5-21-1-2-3-1001", false},
  };
  for (const auto& C : Cases) {
    PSID Sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(C.first, &Sid));
    EXPECT_EQ(IsTrustedListOwner(Sid), C.second) << Narrow(C.first);
    LocalFree(Sid);
  }
  EXPECT_FALSE(IsTrustedListOwner(nullptr));
}

TEST_F(Passes, AListAnotherCopyHoldsIsLeftToIt) {
  const std::wstring A = MakeFile(L"a.exe");
  TFileProduct ItemA(A);
  WriteFileBytes(SolveList(), Images({&ItemA}));
  HANDLE Held = CreateFileW(SolveList().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunSolvePass(), kPassRefused);
  CloseHandle(Held);
  EXPECT_TRUE(FileExists(A));
  EXPECT_TRUE(FileExists(SolveList())) << "the copy that holds the list carries it out";
}

TEST_F(Passes, AFileInUseGoesAtTheNextStartAndThePassSaysSo) {
  const std::wstring A = MakeFile(L"busy.exe");
  TFileProduct ItemA(A);
  WriteFileBytes(SolveList(), Images({&ItemA}));
  ListAsSpyware();
  HANDLE Busy = CreateFileW(A.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Busy, INVALID_HANDLE_VALUE);
  ASSERT_FALSE(MoveFileW(A.c_str(), (A + L".moved").c_str())) << "the open file cannot be moved now";
  const DWORD Code = RunSolvePass();
  CloseHandle(Busy);
  EXPECT_EQ(Code & kPassNeedRestart, kPassNeedRestart);
  EXPECT_EQ(Code & kPassItemsLeft, 0u) << "registered to go at the next start counts as solved";
}
