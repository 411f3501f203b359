// The real Varnokel.exe as a process: the passes of a plain start, forwarding of the
// switches to an open window, and a scheduled scan that closes the program.
#include <gtest/gtest.h>

#include "CommandLine.h"
#include "MainForm.h"
#include "Passes.h"
#include "DbFixtures.h"
#include "QuickScheduledScan.h"
#include "SolveList.h"
#include "TestSupport.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "db/Database.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/NStartupScanProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/ScanProductClasses.h"
#include "items/ScanProductsList.h"
#include "resource.h"
#include "system/SpecialFolders.h"
#include "win/Handle.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

constexpr DWORD kProgramTimeoutMs = 60000;

// Shown on its own (IsWindowVisible also asks the parents).
bool Shown(HWND Control) { return (GetWindowLongW(Control, GWL_STYLE) & WS_VISIBLE) != 0; }

std::wstring TextOf(HWND Control) {
  wchar_t Text[512] = L"";
  GetWindowTextW(Control, Text, 512);
  return Text;
}

// The program's own data folder in this prefix, emptied for each test; the tests of
// this program are the only ones that use it.
class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    Program = EnvPath(L"VNK_BUILD_DIR") + L"\\app\\Varnokel.exe";
    ASSERT_TRUE(FileExists(Program));
    DataFolder = GetSharedDataFolder();
    DeleteTree(DataFolder);
    SetDataFolder(DataFolder);
    RegisterScanProductClasses();
    ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "no scanner window is open";

    SetQuickScheduledScan();
    ASSERT_TRUE(CopyFileW((EnvPath(L"VNK_BUILD_DIR") + L"\\data\\database.db").c_str(),
                          (DataFolder + L"database.db").c_str(), FALSE));
  }

  void TearDown() override {
    for (NWindows::CHandle& P : Started)
      if (WaitForSingleObject(P, 0) == WAIT_TIMEOUT) {
        if (HWND Window = FindWindowW(kMainWindowClass, nullptr)) PostMessageW(Window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(P, 10000) == WAIT_TIMEOUT) TerminateProcess(P, 99);
      }
    FreeScanProductClasses();
    DeleteTree(DataFolder);
  }

  HANDLE Start(const std::wstring& Args) {
    std::wstring Cmd = L"\"" + Program + L"\" " + Args;
    STARTUPINFOW Si{sizeof(Si)};
    PROCESS_INFORMATION Pi{};
    if (!CreateProcessW(nullptr, &Cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi)) return nullptr;
    CloseHandle(Pi.hThread);
    Started.emplace_back(Pi.hProcess);
    return Pi.hProcess;
  }
  // Runs the program to its end; its exit code, or -1 when it did not end in time.
  int Run(const std::wstring& Args) {
    HANDLE P = Start(Args);
    if (!P || WaitForSingleObject(P, kProgramTimeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD Code = 0;
    GetExitCodeProcess(P, &Code);
    return static_cast<int>(Code);
  }
  // A file the sample database lists by its digest, so a scan reports it.
  static std::string ListedBytes() {
    return ReadFileBytes(EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\fixtures\\signatures\\vnk-test-adware.bin");
  }
  HWND OpenWindow(const std::wstring& Args) {
    Start(Args);
    HWND Window = nullptr;
    WaitUntil([&] { return (Window = FindWindowW(kMainWindowClass, nullptr)) != nullptr; }, kProgramTimeoutMs);
    return Window;
  }
  static HWND PageOf(HWND Window, int Page) { return GetDlgItem(Window, IDC_PAGE_FIRST + Page); }

  std::wstring Program;
  std::wstring DataFolder;
  TTempFolder Work;
  std::vector<NWindows::CHandle> Started;
};

}  // namespace

TEST_F(ProgramTest, APlainStartCarriesOutTheSolveListThenTheRestoreListWithoutAWindow) {
  const std::wstring Target = Work.Path() + L"unwanted.exe";
  WriteFileBytes(Target, ListedBytes());
  std::string List;
  WriteItemImage(List, TFileProduct(Target));
  WriteFileBytes(DataFolder + kSolveListName, List);
  WriteFileBytes(DataFolder + kRestoreListName, EncodeRestoreList({0}));

  // Both lists wait: the solve list goes first, the restore list waits for the next start.
  EXPECT_EQ(Run(L""), 0);
  EXPECT_FALSE(FileExists(Target));
  EXPECT_FALSE(FileExists(DataFolder + kSolveListName));
  EXPECT_TRUE(FileExists(DataFolder + kRestoreListName));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 1);

  EXPECT_EQ(Run(L"-scan"), 0) << "whatever the arguments, a waiting list is carried out first";
  EXPECT_TRUE(FileExists(Target)) << "restored from its backup";
  EXPECT_FALSE(FileExists(DataFolder + kRestoreListName));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
  EXPECT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "the passes show no window";
}

TEST_F(ProgramTest, AStartRecordsTheCountOfAPendingArchiveOnlyOnceItsDatabaseIsInPlace) {
  struct {
    const char* Name;
    std::string Entry;  // the archive's database.db
    bool Installed;
  } Cases[] = {
      {"sound archive", PlainDatabaseBytes(SchemaSql("NEWDB", 3)), true},
      {"archive of random bytes", std::string(8192, '\x5A'), false},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOptions().SetOption(L"KnownSpywares", 5);
    const std::string Before = ReadFileBytes(DataFolder + kDatabaseFileName);
    WriteArchive(DataFolder + kPendingUpdateFileName, "database.db", C.Entry, DatabasePassword(), "777");
    WriteFileBytes(DataFolder + kSolveListName, "");  // an empty solve pass: the program ends by itself
    ASSERT_EQ(Run(L""), 0);
    EXPECT_FALSE(FileExists(DataFolder + kPendingUpdateFileName));
    EXPECT_EQ(TOptions().GetOption(L"KnownSpywares", 0), C.Installed ? 777 : 5);
    EXPECT_EQ(ReadFileBytes(DataFolder + kDatabaseFileName) != Before, C.Installed);
  }
}

TEST_F(ProgramTest, ASecondCopyHandsItsSwitchesToTheOpenWindowAndEnds) {
  HWND Window = OpenWindow(L"-scan");
  ASSERT_NE(Window, nullptr);
  EXPECT_FALSE(IsWindowVisible(Window)) << "started in the tray";

  EXPECT_EQ(Run(L"-update"), 0);
  EXPECT_TRUE(Shown(PageOf(Window, kPageUpdateProgress))) << "the update pages";
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Window) != FALSE; }, kProgramTimeoutMs))
      << "and the window shown";

  ShowWindow(Window, SW_HIDE);
  EXPECT_EQ(Run(L"-scan_schedule"), 0);
  HWND Heading = GetDlgItem(PageOf(Window, kPageScan), IDC_PAGEHEADING);
  EXPECT_TRUE(WaitUntil([&] { return TextOf(Heading) == L"Scan completed"; }, kProgramTimeoutMs))
      << Narrow(TextOf(Heading));
  EXPECT_GT(TOptions().GetOption(L"LastScan", 0.0), 0.0);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Window) != FALSE; }, kProgramTimeoutMs));

  for (const wchar_t* Args : {L"", L"-SCAN_SCHEDULE"}) {
    ShowWindow(Window, SW_HIDE);
    const double LastScan = TOptions().GetOption(L"LastScan", 0.0);
    EXPECT_EQ(Run(Args), 0);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Window) != FALSE; }, kProgramTimeoutMs))
        << "the open window is shown";
    EXPECT_EQ(TOptions().GetOption(L"LastScan", 0.0), LastScan) << "no scan: in capitals nothing is forwarded";
  }

  PostMessageW(Window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([] { return FindWindowW(kMainWindowClass, nullptr) == nullptr; }, kProgramTimeoutMs))
      << "closing ends it";
}

TEST_F(ProgramTest, AScheduledScanWithScanExitClosesTheProgramWhenItEnds) {
  EXPECT_EQ(Run(L"-scan_schedule -scan_exit"), 0);
  EXPECT_GT(TOptions().GetOption(L"LastScan", 0.0), 0.0) << "the scan ran";
  EXPECT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr);
}

// A solve list that another user of the computer wrote into the shared data folder:
// every item the check refuses stays exactly as it was, the legitimate item at the end
// is solved, the exit code says that items were left, and the next start works.
TEST_F(ProgramTest, TheSolvePassLeavesWhatTheScanWouldNotReportAndSolvesTheRest) {
  const std::wstring First = Work.Path() + L"first.exe", Last = Work.Path() + L"last.exe";
  ASSERT_FALSE(ListedBytes().empty());
  WriteFileBytes(First, ListedBytes());
  WriteFileBytes(Last, ListedBytes());
  // An earlier solve made the backup store and backups.ini.
  std::string List;
  WriteItemImage(List, TFileProduct(First));
  WriteFileBytes(DataFolder + kSolveListName, List);
  ASSERT_EQ(Run(L""), 0);
  ASSERT_EQ(TBackupsManager().BackupsCount(), 1);
  const std::wstring Store = DataFolder + L"backuped";
  ASSERT_TRUE(GetFileAttributesW(Store.c_str()) & FILE_ATTRIBUTE_DIRECTORY);

  TTempRegKey Canary;
  const std::wstring RootCanary = L"C:\\" + UniqueName() + L".txt";
  WriteFileBytes(RootCanary, "on the root of drive C:");
  std::wstring UpToRoot = DataFolder;
  for (size_t i = 3; i < DataFolder.size(); ++i)
    if (DataFolder[i] == L'\\') UpToRoot += L"..\\";
  const std::wstring WinIni = GetWindowsDir() + L"\\win.ini", Hosts = GetSystemDir() + L"\\drivers\\etc\\hosts";
  const std::wstring Winlogon = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
  const std::wstring CurrentVersion = L"Software\\Microsoft\\Windows NT\\CurrentVersion";
  auto ValueOf = [](const std::wstring& Key, const wchar_t* Name) {
    NWindows::CKey K;
    std::wstring Text;
    return K.Open(HKEY_LOCAL_MACHINE, Key, KEY_READ) == ERROR_SUCCESS && K.QueryString(Name, Text) == ERROR_SUCCESS
               ? Text
               : std::wstring();
  };
  // What must stay as it is (backups.ini gains the legitimate item's entry).
  const std::vector<std::wstring> Files = {RootCanary, WinIni, Hosts, DataFolder + L"database.db"};
  std::vector<std::string> Bytes;
  for (const std::wstring& F : Files) {
    ASSERT_TRUE(FileExists(F)) << Narrow(F);
    Bytes.push_back(ReadFileBytes(F));
  }
  const std::wstring Shell = ValueOf(Winlogon, L"Shell"), ProductName = ValueOf(CurrentVersion, L"ProductName");
  ASSERT_FALSE(Shell.empty());
  ASSERT_FALSE(ProductName.empty());

  const std::unique_ptr<TScanProduct> Hostile[] = {
      std::make_unique<TRegKeyProduct>(HKEY_CURRENT_USER, L"", false),
      std::make_unique<TFolderProduct>(Store),
      std::make_unique<TFolderProduct>(L"C:\\"),
      std::make_unique<TFolderProduct>(L"\\\\.\\C:\\"),
      std::make_unique<TFolderProduct>(DataFolder),
      std::make_unique<TFolderProduct>(GetWindowsDir()),
      std::make_unique<TFileProduct>(WinIni),
      std::make_unique<TFileProduct>(UpToRoot + L"windows\\win.ini"),
      std::make_unique<TFileProduct>(Hosts),
      std::make_unique<TFolderProduct>(GetSystemDir() + L"\\drivers\\etc"),
      std::make_unique<TRegStrDataProduct>(HKEY_LOCAL_MACHINE, Winlogon, L"Shell", Shell, L"C:\\evil.exe"),
      std::make_unique<TNStartupScanProduct>(HKEY_LOCAL_MACHINE, CurrentVersion, L"ProductName", L"claimed"),
      std::make_unique<TFileProduct>(DataFolder + L"backups.ini"),
      std::make_unique<TFileProduct>(DataFolder + L"database.db"),
  };
  List.clear();
  for (const auto& Item : Hostile) WriteItemImage(List, *Item);
  WriteItemImage(List, TFileProduct(Last));
  WriteFileBytes(DataFolder + kSolveListName, List);

  EXPECT_EQ(Run(L""), static_cast<int>(kPassItemsLeft));
  EXPECT_FALSE(FileExists(Last)) << "the legitimate item is solved";
  {
    TBackupsManager Entries;
    ASSERT_EQ(Entries.BackupsCount(), 2) << "the earlier entry and the legitimate item's";
    EXPECT_EQ(Entries.GetBackupedString(0, L"FilePath"), First);
    EXPECT_EQ(Entries.GetBackupedString(1, L"FilePath"), Last);
  }
  HKEY Key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Canary.Path().c_str(), 0, KEY_READ, &Key), ERROR_SUCCESS);
  RegCloseKey(Key);
  for (size_t i = 0; i < Files.size(); ++i) EXPECT_EQ(ReadFileBytes(Files[i]), Bytes[i]) << Narrow(Files[i]);
  EXPECT_EQ(ValueOf(Winlogon, L"Shell"), Shell);
  EXPECT_EQ(ValueOf(CurrentVersion, L"ProductName"), ProductName);
  EXPECT_FALSE(FileExists(Store + L"\\backuped")) << "the store was not moved into itself";
  EXPECT_FALSE(FileExists(DataFolder + kSolveListName));
  DeleteFileW(RootCanary.c_str());

  EXPECT_EQ(Run(L"-scan_schedule -scan_exit"), 0) << "the next start opens its database and scans";
  EXPECT_GT(TOptions().GetOption(L"LastScan", 0.0), 0.0);
}
