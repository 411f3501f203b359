// The real Varnokel.exe as a process: the passes of a plain start, forwarding of the
// switches to an open window, and a scheduled scan that closes the program.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "LinkFixture.h"
#include "ScanTestSupport.h"
#include "app/common/AppTexts.h"
#include "app/common/CommandLine.h"
#include "app/window/MainForm.h"
#include "app/passes/PassReport.h"
#include "app/passes/Passes.h"
#include "DbFixtures.h"
#include "QuickScheduledScan.h"
#include "app/passes/SolveList.h"
#include "HostsFileGuard.h"
#include "PlantedNames.h"
#include "TestSupport.h"
#include "backup/BackupRecords.h"
#include "backup/BackupsManager.h"
#include "backup/StrictIni.h"
#include "base/AppFolders.h"
#include "base/DataFolderNames.h"
#include "base/LangTable.h"
#include "base/Options.h"
#include "db/Database.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/NStartupScanProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/ItemClasses.h"
#include "items/ScanProductsList.h"
#include "app/window/resource.h"
#include "system/PassLock.h"
#include "system/SpecialFolders.h"
#include "win/FindFile.h"
#include "win/Handle.h"
#include "win/Mutex.h"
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
    // The program's own records of its backups: they, not backups.ini, say which exist.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, BackupRecordsKey().c_str());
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
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, BackupRecordsKey().c_str());
  }

  // Starts the program; BeforeItRuns, when given, is called with its process id (which
  // every user of the computer can list) before it runs a single instruction.
  HANDLE Start(const std::wstring& Args, const std::function<void(DWORD Pid)>& BeforeItRuns = nullptr) {
    std::wstring Cmd = L"\"" + Program + L"\" " + Args;
    STARTUPINFOW Si{sizeof(Si)};
    PROCESS_INFORMATION Pi{};
    const DWORD Flags = BeforeItRuns ? CREATE_SUSPENDED : 0;
    // Wine now and then fails to make a process while the machine is loaded; how the
    // program starts is not what these tests try, so a start is tried three times.
    for (int Try = 1; !CreateProcessW(nullptr, &Cmd[0], nullptr, nullptr, FALSE, Flags, nullptr, nullptr, &Si, &Pi);
         ++Try) {
      if (Try == 3) {
        ADD_FAILURE() << "the program did not start: error " << GetLastError();
        return nullptr;
      }
      Sleep(200);
    }
    Started.emplace_back(Pi.hProcess);
    if (BeforeItRuns) {
      BeforeItRuns(Pi.dwProcessId);
      ResumeThread(Pi.hThread);
    }
    CloseHandle(Pi.hThread);
    return Pi.hProcess;
  }
  // Runs the program to its end; its exit code, or -1 (a failure of the test) when it
  // did not start or did not end in time.
  int Run(const std::wstring& Args, const std::function<void(DWORD Pid)>& BeforeItRuns = nullptr) {
    HANDLE P = Start(Args, BeforeItRuns);
    if (!P) return -1;
    if (const DWORD Waited = WaitForSingleObject(P, kProgramTimeoutMs); Waited != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the program did not end in time: wait result " << Waited;
      return -1;
    }
    DWORD Code = 0;
    GetExitCodeProcess(P, &Code);
    return static_cast<int>(Code);
  }
  // A file the sample database lists by its digest, so a scan reports it.
  static std::string ListedBytes() {
    return ReadFileBytes(EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\fixtures\\signatures\\vnk-test-adware.bin");
  }
  // A file the sample database lists, named in a waiting solve list as the window
  // writes it; its path.
  std::wstring ListedInSolveList(const std::wstring& Name) {
    const std::wstring Target = Work.Path() + Name;
    WriteFileBytes(Target, ListedBytes());
    std::string List;
    WriteItemImage(List, TFileProduct(Target));
    WriteFileBytes(DataFolder + kSolveListName, List);
    return Target;
  }
  HWND OpenWindow(const std::wstring& Args, const std::function<void(DWORD Pid)>& BeforeItRuns = nullptr) {
    Start(Args, BeforeItRuns);
    HWND Window = nullptr;
    WaitUntil([&] { return (Window = FindWindowW(kMainWindowClass, nullptr)) != nullptr; }, kProgramTimeoutMs);
    return Window;
  }
  static HWND PageOf(HWND Window, int Page) { return GetDlgItem(Window, Page); }

  std::wstring Program;
  std::wstring DataFolder;
  TTempFolder Work;
  std::vector<NWindows::CHandle> Started;
};

}  // namespace

TEST_F(ProgramTest, APlainStartCarriesOutTheSolveListThenTheRestoreListWithoutAWindow) {
  const std::wstring Target = ListedInSolveList(L"unwanted.exe");
  WriteFileBytes(DataFolder + kRestoreListName, EncodeRestoreList({0}));

  // Both lists wait: the solve list goes first, the restore list waits for the next start.
  EXPECT_EQ(Run(L""), 0);
  EXPECT_FALSE(FileExists(Target));
  EXPECT_FALSE(FileExists(DataFolder + kSolveListName));
  EXPECT_TRUE(FileExists(DataFolder + kRestoreListName));
  const std::vector<int> Codes = TBackupsManager().EntryCodes();
  ASSERT_EQ(Codes.size(), 1u);
  WriteFileBytes(DataFolder + kRestoreListName, EncodeRestoreList({Codes[0]}));

  EXPECT_EQ(Run(L"-scan"), 0) << "whatever the arguments, a waiting list is carried out first";
  EXPECT_TRUE(FileExists(Target)) << "restored from its backup";
  EXPECT_FALSE(FileExists(DataFolder + kRestoreListName));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
  EXPECT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "the passes show no window";
}

TEST_F(ProgramTest, AStartRecordsTheCountOfAPendingArchiveOnlyOnceItsDatabaseIsInPlace) {
  // What a start killed while it applied an archive leaves: the archive claimed under the
  // killed start's id, and maybe a newer one handed over meanwhile.
  const DWORD Killed = EndedProcessId();
  ASSERT_NE(Killed, 0u);
  const std::wstring Claimed =
      DataFolder + kPendingUpdateFileName + L"." + std::to_wstring(Killed) + L"." + kClaimedSuffix;
  const std::string Sound = PlainDatabaseBytes(SchemaSql("NEWDB", 3));
  struct {
    const char* Name;
    std::string Entry;  // the archive's database.db
    bool ClaimedByAKilledStart;
    bool NewerHandedOver;  // a newer archive (count 888) waits beside the claim
    int Count;             // recorded; 5 when nothing went in
  } Cases[] = {
      {"sound archive", Sound, false, false, 777},
      {"archive of random bytes", std::string(8192, '\x5A'), false, false, 5},
      {"sound archive claimed by a killed start", Sound, true, false, 777},
      {"archive claimed by a killed start, a newer one waiting", Sound, true, true, 888},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOptions().SetOption(L"KnownSpywares", 5);
    const std::string Before = ReadFileBytes(DataFolder + kDatabaseFileName);
    WriteArchive(C.ClaimedByAKilledStart ? Claimed : DataFolder + kPendingUpdateFileName, "database.db", C.Entry,
                 DatabasePassword(), "777");
    if (C.NewerHandedOver)
      WriteArchive(DataFolder + kPendingUpdateFileName, "database.db", PlainDatabaseBytes(SchemaSql("NEWER", 4)),
                   DatabasePassword(), "888");
    WriteFileBytes(DataFolder + kSolveListName, "");  // an empty solve pass: the program ends by itself
    ASSERT_EQ(Run(L""), 0);
    EXPECT_FALSE(FileExists(DataFolder + kPendingUpdateFileName));
    EXPECT_FALSE(FileExists(Claimed));
    EXPECT_EQ(TOptions().GetOption(L"KnownSpywares", 0), C.Count);
    EXPECT_EQ(ReadFileBytes(DataFolder + kDatabaseFileName) != Before, C.Count != 5);
  }
}

TEST_F(ProgramTest, ASecondCopyHandsItsSwitchesToTheOpenWindowAndEnds) {
  HWND Window = OpenWindow(L"-scan");
  ASSERT_NE(Window, nullptr);
  EXPECT_FALSE(IsWindowVisible(Window)) << "started in the tray";

  EXPECT_EQ(Run(L"-update"), 0);
  EXPECT_TRUE(Shown(PageOf(Window, IDD_UPDATEPROGRESS))) << "the update pages";
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Window) != FALSE; }, kProgramTimeoutMs))
      << "and the window shown";

  ShowWindow(Window, SW_HIDE);
  EXPECT_EQ(Run(L"-scan_schedule"), 0);
  HWND Heading = GetDlgItem(PageOf(Window, IDD_SCAN), IDC_PAGEHEADING);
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
  THostsFileGuard HostsTurn;  // the hosts file must not change meanwhile: other test programs take turns with it
  const std::wstring WinIni = GetWindowsDir() + L"\\win.ini", Hosts = HostsTurn.FileName();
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

// A threat that was the last file of the user's Desktop or Downloads leaves the folder in
// place; the plain folder a solve empties goes.
TEST_F(ProgramTest, TheSolveLeavesTheUsersFoldersItEmptiesAndRemovesAPlainOne) {
  const std::wstring Desktop = GetDesktopDir(), Downloads = DownloadsFolder(), Plain = Work.Path() + L"plain";
  ASSERT_FALSE(Desktop.empty());
  ASSERT_FALSE(Downloads.empty());
  ASSERT_TRUE(CreateDirectoryW(Plain.c_str(), nullptr));
  const auto HoldsNothing = [](const std::wstring& Folder) {
    NWindows::CFindFile Find;
    WIN32_FIND_DATAW Found;
    if (!Find.FindFirst(Folder + L"\\*", Found)) return false;
    do
      if (!NWindows::CFindFile::IsDots(Found.cFileName)) return false;
    while (Find.FindNext(Found));
    return true;
  };
  const auto IsFolder = [](const std::wstring& Folder) {
    const DWORD Attributes = GetFileAttributesW(Folder.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
  };
  std::string List;
  std::vector<std::wstring> Threats;
  for (const std::wstring& Folder : {Desktop, Downloads, Plain}) {
    ASSERT_TRUE(HoldsNothing(Folder)) << Narrow(Folder) << " holds nothing else";
    Threats.push_back(Folder + L"\\" + UniqueName() + L".bin");
    WriteFileBytes(Threats.back(), ListedBytes());
    WriteItemImage(List, TFileProduct(Threats.back()));
  }
  WriteFileBytes(DataFolder + kSolveListName, List);

  EXPECT_EQ(Run(L""), 0);
  for (const std::wstring& Threat : Threats) EXPECT_FALSE(FileExists(Threat)) << Narrow(Threat);
  EXPECT_EQ(TBackupsManager().BackupsCount(), 3);
  EXPECT_TRUE(IsFolder(Desktop));
  EXPECT_TRUE(IsFolder(Downloads));
  EXPECT_FALSE(FileExists(Plain)) << "the plain folder it emptied goes";
  // The prefix keeps its folders for the next run, whatever this one found.
  CreateDirectoryW(Desktop.c_str(), nullptr);
  CreateDirectoryW(Downloads.c_str(), nullptr);
}

namespace {

// Every top-level window of the scanner's class.
int ScannerWindows() {
  int Count = 0;
  EnumWindows(
      [](HWND Window, LPARAM Param) -> BOOL {
        wchar_t Class[64] = L"";
        GetClassNameW(Window, Class, 64);
        if (wcscmp(Class, kMainWindowClass) == 0) ++*reinterpret_cast<int*>(Param);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Count));
  return Count;
}

// backups.ini edited as another user of the computer would: through its text.
void EditBackupsIni(const std::function<void(std::wstring&)>& Edit) {
  TStrictIni Ini;
  DWORD Error;
  ASSERT_EQ(Ini.LoadFromFile(TBackupsManager::IniFileName(), Error), TStrictIni::TLoad::Loaded);
  std::wstring Text = Ini.GetText();
  Edit(Text);
  Ini.SetText(Text);
  ASSERT_TRUE(Ini.SaveToFile(TBackupsManager::IniFileName(), Error));
}

}  // namespace

// What ended writers and a pass that was killed left goes at the next start: the pass
// carries out the taken list and clears the half entry, the new contents beside files
// and the system's replace left-overs (in the hosts folder too); a plain start clears
// the data folder's.
TEST_F(ProgramTest, WhatEndedWritersLeftIsClearedOrCarriedOutAtTheNextStart) {
  const DWORD Ended = EndedProcessId();
  ASSERT_NE(Ended, 0u);
  const std::wstring Pid = std::to_wstring(Ended);
  const std::wstring Target = Work.Path() + L"left.exe";
  WriteFileBytes(Target, ListedBytes());
  std::string List;
  WriteItemImage(List, TFileProduct(Target));
  const std::wstring Taken = DataFolder + kSolveListName + L"." + Pid + L".taken";
  const std::wstring HostsLeftover = GetSystemDir() + L"\\drivers\\etc\\rf3C4D.tmp";
  const std::wstring Half = DataFolder + L"backuped\\9";
  const auto Plant = [&] {
    WriteFileBytes(DataFolder + L"backups.ini", "");
    WriteFileBytes(DataFolder + L"backups.ini." + Pid + L".vnknew", "half written");
    SetFileTimes(DataFolder + L"backups.ini." + Pid + L".vnknew", kLongAgo);
    WriteFileBytes(DataFolder + L"rf1A2B.tmp", "old");
  };
  Plant();
  WriteFileBytes(Taken, List);
  WriteFileBytes(HostsLeftover, "old hosts");
  ASSERT_TRUE(CreateDirectoryW((DataFolder + L"backuped").c_str(), nullptr));
  // A commit cut short: its code claimed and its folder made.
  ASSERT_EQ(ClaimBackupRecord(9), ERROR_SUCCESS);
  ASSERT_TRUE(CreateDirectoryW(Half.c_str(), nullptr));
  WriteFileBytes(Half + L"\\half.dat", "half a copy");

  EXPECT_EQ(Run(L""), 0) << "the pass runs for the taken list alone";
  EXPECT_FALSE(FileExists(Target)) << "the list of the killed pass is carried out";
  EXPECT_EQ(TBackupsManager().BackupsCount(), 1);
  for (const std::wstring& Gone : {Taken, HostsLeftover, Half, DataFolder + L"backups.ini." + Pid + L".vnknew",
                                   DataFolder + L"rf1A2B.tmp"})
    EXPECT_FALSE(FileExists(Gone)) << Narrow(Gone);
  DeleteFileW(HostsLeftover.c_str());

  Plant();
  EXPECT_EQ(Run(L"-scan_schedule -scan_exit"), 0);
  EXPECT_FALSE(FileExists(DataFolder + L"backups.ini." + Pid + L".vnknew"));
  EXPECT_FALSE(FileExists(DataFolder + L"rf1A2B.tmp"));
}

// The solve pass killed half way: the next start carries out what its list still held,
// and an undo of every entry gives every file back as it was.
TEST_F(ProgramTest, ASolvePassKilledHalfWayIsFinishedAtTheNextStart) {
  const int Count = 80;
  std::vector<std::wstring> Files;
  std::string List;
  for (int I = 0; I < Count; ++I) {
    Files.push_back(Work.Path() + L"items\\" + std::to_wstring(I) + L".exe");
    WriteItemImage(List, TFileProduct(Files.back()));
  }
  CreateDirectoryW((Work.Path() + L"items").c_str(), nullptr);
  for (const std::wstring& File : Files) WriteFileBytes(File, ListedBytes());
  WriteFileBytes(DataFolder + kSolveListName, List);
  const auto Left = [&] { return std::count_if(Files.begin(), Files.end(), FileExists); };

  HANDLE Pass = Start(L"");
  ASSERT_NE(Pass, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Left() <= Count - 10; }, kProgramTimeoutMs));
  ASSERT_TRUE(TerminateProcess(Pass, 99));
  WaitForSingleObject(Pass, kProgramTimeoutMs);
  ASSERT_GT(Left(), 0) << "the pass was cut short";
  ASSERT_FALSE(FileExists(DataFolder + kSolveListName)) << "it had taken its list";

  EXPECT_EQ(Run(L""), 0);
  EXPECT_EQ(Left(), 0);
  std::vector<int> Codes = TBackupsManager().EntryCodes();
  ASSERT_GE(Codes.size(), static_cast<size_t>(Count)) << "every item has its entry";
  std::sort(Codes.rbegin(), Codes.rend());
  WriteFileBytes(DataFolder + kRestoreListName, EncodeRestoreList(std::vector<int32_t>(Codes.begin(), Codes.end())));
  EXPECT_EQ(Run(L""), 0);
  for (const std::wstring& File : Files) EXPECT_EQ(ReadFileBytes(File), ListedBytes()) << Narrow(File);
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
}

// backups.ini and the store edited by another user of the computer: the restore pass
// carries out only what the elevated copy recorded, and writes nothing of the
// other user's anywhere.
TEST_F(ProgramTest, TheRestorePassRefusesEntriesEditedAsAnotherUserWould) {
  const std::wstring Planted = GetSystemDir() + L"\\vnk-" + UniqueName() + L".dll";
  const std::wstring RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", Evil = L"VnkEvil" + UniqueName();
  const auto RunValueExists = [&] {
    NWindows::CKey K;
    std::wstring Text;
    return K.Open(HKEY_LOCAL_MACHINE, RunKey, KEY_READ) == ERROR_SUCCESS && K.QueryString(Evil, Text) == ERROR_SUCCESS;
  };
  struct {
    const char* Name;
    // Edits the store of the user's entry Code whose file is Name; the codes to restore.
    std::function<std::vector<int32_t>(int Code, const std::wstring& Name)> Edit;
    bool UsersFileBack;
  } Cases[] = {
      {"its path edited to system32, an attacker's file in its folder",
       [&](int Code, const std::wstring&) {
         EditBackupsIni([&](std::wstring& Text) {
           const size_t At = Text.find(L"FilePath=");
           Text.replace(At, Text.find(L"\r\n", At) - At, L"FilePath=" + Planted);
         });
         WriteFileBytes(DataFolder + L"backuped\\" + std::to_wstring(Code) + L"\\" +
                            Planted.substr(Planted.find_last_of(L'\\') + 1),
                        "attacker's");
         return std::vector<int32_t>{Code};
       },
       false},
      {"its saved file replaced",
       [&](int Code, const std::wstring& Name) {
         WriteFileBytes(DataFolder + L"backuped\\" + std::to_wstring(Code) + L"\\" + Name, "attacker's");
         return std::vector<int32_t>{Code};
       },
       false},
      {"an entry slipped in ahead of the user's",
       [&](int Code, const std::wstring&) {
         const int Slipped = Code + 5;
         EditBackupsIni([&](std::wstring& Text) {
           const size_t First = Text.find(L"\r\n[");
           Text.insert(First + 2, L"[" + std::to_wstring(Slipped) + L"]\r\nType=TNStartupScanProduct\r\nDesc=x\r\n"
                                  L"BackupFolder=" + std::to_wstring(Slipped) + L"\r\nRootKey=HKEY_LOCAL_MACHINE\r\nKey=" +
                                  RunKey + L"\r\nValue=" + Evil + L"\r\nData=C:\\evil.exe\r\n\r\n");
         });
         EXPECT_EQ(TBackupsManager().EntryCodes(), (std::vector<int>{Slipped, Code})) << "listed first";
         return std::vector<int32_t>{Code, Slipped};
       },
       true},
  };
  // Solving a folder's last file removes the folder.
  WriteFileBytes(Work.Path() + L"stays.txt", "");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    DeleteTree(DataFolder + L"backuped");
    DeleteFileW((DataFolder + L"backups.ini").c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, BackupRecordsKey().c_str());
    const std::wstring Name = UniqueName() + L".exe", File = ListedInSolveList(Name);
    ASSERT_EQ(Run(L""), 0);
    ASSERT_FALSE(FileExists(File));
    const std::vector<int> Codes = TBackupsManager().EntryCodes();
    ASSERT_EQ(Codes.size(), 1u);
    const std::vector<int32_t> Restore = C.Edit(Codes[0], Name);

    WriteFileBytes(DataFolder + kRestoreListName, EncodeRestoreList(Restore));
    EXPECT_EQ(Run(L""), static_cast<int>(kPassItemsLeft));
    EXPECT_FALSE(FileExists(Planted));
    EXPECT_FALSE(RunValueExists());
    EXPECT_EQ(FileExists(File), C.UsersFileBack);
    if (C.UsersFileBack) {
      EXPECT_EQ(ReadFileBytes(File), ListedBytes());
    }
    EXPECT_EQ(TBackupsManager().EntryCodes().size(), 1u) << "the entry that was refused stays listed";
    DeleteFileW(Planted.c_str());
    DeleteFileW(File.c_str());
  }
}

// An undo brings each file back through the folders its place had, or through ones made
// anew since by an undo: two files of one tree, the later solve emptying and removing a
// folder that the earlier one's place lies in; undone together as the Restore page lists
// them (the newest first), or one at a time. That folder made anew by another user keeps
// both entries, and the report says why.
TEST_F(ProgramTest, AnUndoBringsFilesBackThroughAFolderALaterSolveRemoved) {
  struct {
    const char* Name;
    std::vector<std::vector<const wchar_t*>> Solves;  // each solve list's files, below the work folder
    bool OneAtATime;                                   // each entry undone by a list of its own
    bool OtherUserMakesD;                              // another user makes D again before the undo
  } Cases[] = {
      {"solved apart, undone together", {{L"X\\D\\E\\x.bin"}, {L"X\\D\\k.bin"}}, false, false},
      {"solved apart, undone one at a time", {{L"X\\D\\E\\x.bin"}, {L"X\\D\\k.bin"}}, true, false},
      {"solved together, undone together", {{L"X\\D\\E\\a.bin", L"X\\D\\b.bin"}}, false, false},
      {"solved apart, the emptied folder made again by another user",
       {{L"X\\D\\E\\x.bin"}, {L"X\\D\\k.bin"}},
       false,
       true},
  };
  const std::wstring D = Work.Path() + L"X\\D";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    DeleteTree(DataFolder + L"backuped");
    DeleteFileW((DataFolder + L"backups.ini").c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, BackupRecordsKey().c_str());
    DeleteTree(Work.Path() + L"X");
    std::vector<std::wstring> Files;
    for (const auto& Solve : C.Solves)
      for (const wchar_t* Name : Solve) {
        Files.push_back(Work.Path() + Name);
        MakeFile(Files.back(), ListedBytes());
      }
    const NWindows::CFileIdentity Before = FolderIdentity(D);
    for (const auto& Solve : C.Solves) {
      std::string List;
      for (const wchar_t* Name : Solve) WriteItemImage(List, TFileProduct(Work.Path() + Name));
      WriteFileBytes(DataFolder + kSolveListName, List);
      ASSERT_EQ(Run(L""), 0);
    }
    for (const std::wstring& File : Files) ASSERT_FALSE(FileExists(File));
    ASSERT_FALSE(FileExists(D)) << "the last solve emptied it and took it";
    if (C.OtherUserMakesD) {
      ASSERT_NO_FATAL_FAILURE(MakeFolderAnew(D, Before));
      ASSERT_NO_FATAL_FAILURE(GiveToAnotherUser(D));
    }

    std::vector<int> Codes = TBackupsManager().EntryCodes();
    ASSERT_EQ(Codes.size(), Files.size());
    std::sort(Codes.rbegin(), Codes.rend());
    std::vector<std::vector<int32_t>> Lists;
    if (C.OneAtATime)
      for (int Code : Codes) Lists.push_back({Code});
    else
      Lists.push_back(std::vector<int32_t>(Codes.begin(), Codes.end()));
    for (const std::vector<int32_t>& List : Lists) {
      // The report the window makes for the copy it starts.
      TPassReport Report;
      DWORD Error = 0;
      ASSERT_TRUE(Report.Create(static_cast<uint32_t>(List.size()), Error)) << Error;
      WriteFileBytes(DataFolder + kRestoreListName, EncodeRestoreList(List));
      EXPECT_EQ(Run(L""), C.OtherUserMakesD ? static_cast<int>(kPassItemsLeft) : 0);
      for (uint32_t I = 0; I < List.size(); ++I) {
        const TPassSlot Slot = Report.Slot(I);
        if (C.OtherUserMakesD) {
          EXPECT_EQ(Slot.State, static_cast<uint32_t>(TRestoreState::Failed));
          EXPECT_EQ(Slot.Reason, static_cast<uint32_t>(TFailReason::OtherUsersFolder));
        } else {
          EXPECT_EQ(Slot.State, static_cast<uint32_t>(TRestoreState::Restored));
        }
      }
    }
    for (const std::wstring& File : Files)
      if (C.OtherUserMakesD) {
        EXPECT_FALSE(FileExists(File)) << Narrow(File);
      } else {
        EXPECT_EQ(ReadFileBytes(File), ListedBytes()) << Narrow(File);
      }
    EXPECT_EQ(TBackupsManager().BackupsCount(), C.OtherUserMakesD ? static_cast<int>(Files.size()) : 0);
  }
}

// Plain starts racing each other make one scanner window; the others hand their
// switches to it and end. (Here the starts rarely overlap enough to race; the next test
// makes the race certain.)
TEST_F(ProgramTest, TwentyRacingStartsMakeOneWindow) {
  std::vector<HANDLE> Starts;
  for (int I = 0; I < 20; ++I) Starts.push_back(Start(L"-scan"));
  for (HANDLE P : Starts) ASSERT_NE(P, nullptr);
  HWND Window = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (Window = FindWindowW(kMainWindowClass, nullptr)) != nullptr; }, kProgramTimeoutMs));
  int Ended = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        Ended = static_cast<int>(std::count_if(Starts.begin(), Starts.end(),
                                               [](HANDLE P) { return WaitForSingleObject(P, 0) == WAIT_OBJECT_0; }));
        return Ended == 19;
      },
      kProgramTimeoutMs))
      << Ended << " of the 20 starts ended";
  EXPECT_EQ(ScannerWindows(), 1);
  for (HANDLE P : Starts) {
    DWORD Code = 1;
    if (WaitForSingleObject(P, 0) == WAIT_OBJECT_0) {
      EXPECT_TRUE(GetExitCodeProcess(P, &Code) && Code == 0);
    }
  }
  PostMessageW(Window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([] { return FindWindowW(kMainWindowClass, nullptr) == nullptr; }, kProgramTimeoutMs));
}

namespace {

std::vector<UINT> gForwarded;

LRESULT CALLBACK StandInWindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_UPDATE || Message == WM_SHOW_APP) gForwarded.push_back(Message);
  return DefWindowProcW(Window, Message, W, L);
}

}  // namespace

// The race the test above runs, made certain: a start that finds the window's name
// taken by another start makes no window; it waits for that start's window and hands
// its switches to it.
TEST_F(ProgramTest, AStartThatFindsTheWindowsNameTakenMakesNoWindowAndForwards) {
  NWindows::CMutex Name;
  ASSERT_TRUE(Name.Create(L"Local\\VarnokelScannerWindow"));
  ASSERT_TRUE(Name.Lock(0)) << "this test holds the name, as a start making the window would";
  HANDLE Second = Start(L"-update");
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(WaitForSingleObject(Second, 3000), static_cast<DWORD>(WAIT_TIMEOUT)) << "it waits for the window";
  EXPECT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "and makes none";

  gForwarded.clear();
  WNDCLASSW Class{};
  Class.lpfnWndProc = StandInWindowProc;
  Class.hInstance = GetModuleHandleW(nullptr);
  Class.lpszClassName = kMainWindowClass;
  ASSERT_NE(RegisterClassW(&Class), 0);
  HWND Window = CreateWindowW(kMainWindowClass, L"stand-in", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(Window, nullptr);
  const ULONGLONG End = GetTickCount64() + kProgramTimeoutMs;
  while (WaitForSingleObject(Second, 0) == WAIT_TIMEOUT && GetTickCount64() < End) {
    MSG Msg;
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Msg);
    MsgWaitForMultipleObjects(1, &Second, FALSE, 20, QS_ALLINPUT);
  }
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Msg);
  DWORD Code = 1;
  EXPECT_TRUE(GetExitCodeProcess(Second, &Code) && Code == 0);
  EXPECT_EQ(gForwarded, (std::vector<UINT>{WM_UPDATE, WM_SHOW_APP}));
  DestroyWindow(Window);
  UnregisterClassW(kMainWindowClass, GetModuleHandleW(nullptr));
  Name.Unlock();
}

namespace {

// The one entry of Pattern (a path with wildcards) in its folder; empty when there is not
// exactly one.
std::wstring OneEntry(const std::wstring& Pattern) {
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(Pattern, Data)) return std::wstring();
  const std::wstring Name = Data.cFileName;
  if (Find.FindNext(Data)) return std::wstring();
  return Pattern.substr(0, Pattern.find_last_of(L'\\') + 1) + Name;
}

// A message box of the process with this id whose text is Text.
HWND MessageBoxSaying(DWORD ProcessId, const std::wstring& Text) {
  struct TSearch {
    DWORD ProcessId;
    const std::wstring& Text;
    HWND Found;
  } Search{ProcessId, Text, nullptr};
  EnumWindows(
      [](HWND Window, LPARAM Param) -> BOOL {
        auto& S = *reinterpret_cast<TSearch*>(Param);
        DWORD Owner = 0;
        GetWindowThreadProcessId(Window, &Owner);
        wchar_t Class[16] = L"";
        GetClassNameW(Window, Class, 16);
        if (Owner != S.ProcessId || wcscmp(Class, L"#32770") != 0) return TRUE;
        for (HWND Child = GetWindow(Window, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
          if (TextOf(Child) == S.Text) S.Found = Window;
        return S.Found == nullptr;
      },
      reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

}  // namespace

// A folder that another user made where a list or a taken list should be keeps no start
// from its window or its scheduled work: one at a list's name is set aside with what it
// holds, one at a taken list's name is none of the program's. The lists written after
// it are carried out as ever.
TEST_F(ProgramTest, AFolderWhereAListShouldBeKeepsNoStartFromItsWork) {
  const std::wstring Ended = std::to_wstring(EndedProcessId());
  const struct {
    std::wstring Name;
    const wchar_t* Args;
    bool SetAside;
  } Cases[] = {
      {kSolveListName, L"", true},
      {kSolveListName, L"-scan_schedule -scan_exit", true},
      {kRestoreListName, L"-scan_schedule -scan_exit", true},
      {std::wstring(kSolveListName) + L"." + Ended + L".taken", L"-scan_schedule -scan_exit", false},
      {std::wstring(kRestoreListName) + L"." + Ended + L".taken", L"-scan_schedule -scan_exit", false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(Narrow(C.Name + L" " + C.Args));
    const std::wstring Folder = DataFolder + C.Name;
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    WriteFileBytes(Folder + L"\\theirs.txt", "another user's");
    if (*C.Args) {
      TOptions().SetOption(L"LastScan", 0.0);
      EXPECT_EQ(Run(C.Args), 0);
      EXPECT_GT(TOptions().GetOption(L"LastScan", 0.0), 0.0) << "the scheduled scan ran";
    } else {
      HWND Window = OpenWindow(C.Args);
      ASSERT_NE(Window, nullptr) << "the window opened";
      PostMessageW(Window, WM_CLOSE, 0, 0);
      ASSERT_TRUE(WaitUntil([] { return FindWindowW(kMainWindowClass, nullptr) == nullptr; }, kProgramTimeoutMs));
    }
    const std::wstring Kept = C.SetAside ? OneEntry(Folder + L".*." + kAsideSuffix) : Folder;
    EXPECT_EQ(FileExists(Folder), !C.SetAside);
    EXPECT_EQ(ReadFileBytes(Kept + L"\\theirs.txt"), "another user's") << "kept as it was";
    DeleteTree(Kept);
  }

  const std::wstring Target = ListedInSolveList(L"unwanted.exe");
  EXPECT_EQ(Run(L""), 0);
  EXPECT_FALSE(FileExists(Target)) << "the legitimate list is carried out";
}

// Another user of the computer lists the process ids and, before a start writes a
// byte, puts hard links to a file of its own and folders at the names older versions
// wrote new contents under ("<file>.<pid>.vnknew") and set aside under, for the files
// of the data folder a start writes or sets aside, and leaves hard links as an ended
// writer's new contents of a missing backups.ini and options.ini: the pass with a fresh
// store and with one holding entries, a scheduled scan that records its time in the
// settings, the window's first start that writes them anew. Every start does its work,
// the list's item is solved and listed, and nothing reaches the linked file.
TEST_F(ProgramTest, NothingPutAtTheNamesAStartWritesUnderIsWrittenThroughOrTakenIn) {
  const std::wstring Victim = Work.Path() + L"own.ini";
  const std::string VictimBytes = "[Mine]\r\nKey=the user's own\r\n";
  WriteFileBytes(Victim, VictimBytes);
  const wchar_t* const Files[] = {kBackupsIniName, kOptionsFileName, kSolveListName, kBackupFolderName};
  const DWORD Ended = EndedProcessId();
  ASSERT_NE(Ended, 0u);
  std::vector<std::wstring> Planted;
  const auto Plant = [&](bool Folders) {
    return [&, Folders](DWORD Pid) {
      for (const wchar_t* File : Files)
        for (const wchar_t* Suffix : {kNewSuffix, kAsideSuffix}) {
          const std::wstring At = PidName(DataFolder + File, Suffix, Pid);
          if (Folders) {
            EXPECT_TRUE(CreateDirectoryW(At.c_str(), nullptr)) << Narrow(At);
          } else {
            HardLink(At, Victim);
          }
          Planted.push_back(At);
        }
    };
  };
  const auto Gone = [&] {
    for (const std::wstring& At : Planted)
      if (!RemoveDirectoryW(At.c_str())) DeleteFileW(At.c_str());
    Planted.clear();
  };
  // A fresh backups.ini lists the earlier entries again from their records.
  int Listed = 0;
  for (const bool Folders : {false, true}) {
    SCOPED_TRACE(Folders ? "folders" : "hard links");
    for (const bool Fresh : {true, false}) {
      SCOPED_TRACE(Fresh ? "the pass, a fresh store" : "the pass, a store with entries");
      if (Fresh) {
        DeleteFileW((DataFolder + kBackupsIniName).c_str());
        // An ended writer's new contents of the missing backups.ini: a hard link.
        const std::wstring Left = PidName(DataFolder + kBackupsIniName, kNewSuffix, Ended);
        ASSERT_NO_FATAL_FAILURE(HardLink(Left, Victim));
        SetFileTimes(Victim, kLongAgo);
      }
      const std::wstring Target = ListedInSolveList(L"unwanted" + std::to_wstring(Listed) + L".exe");
      EXPECT_EQ(Run(L"", Plant(Folders)), 0);
      EXPECT_FALSE(FileExists(Target)) << "solved";
      EXPECT_EQ(TBackupsManager().BackupsCount(), ++Listed) << "and listed";
      EXPECT_EQ(ReadFileBytes(Victim), VictimBytes);
      EXPECT_EQ(LinkCount(DataFolder + kBackupsIniName), 1u);
      Gone();
    }
    {
      SCOPED_TRACE("a scheduled scan");
      TOptions().SetOption(L"LastScan", 0.0);
      EXPECT_EQ(Run(L"-scan_schedule -scan_exit", Plant(Folders)), 0);
      EXPECT_GT(TOptions().GetOption(L"LastScan", 0.0), 0.0) << "the scan ran and recorded its time";
      EXPECT_EQ(ReadFileBytes(Victim), VictimBytes);
      Gone();
    }
    {
      SCOPED_TRACE("the window's first start");
      ASSERT_TRUE(DeleteFileW((DataFolder + kOptionsFileName).c_str()));
      // An ended writer's new contents of the missing options.ini: a hard link.
      ASSERT_NO_FATAL_FAILURE(HardLink(PidName(DataFolder + kOptionsFileName, kNewSuffix, Ended), Victim));
      HWND Window = OpenWindow(L"", Plant(Folders));
      ASSERT_NE(Window, nullptr) << "the window opened";
      EXPECT_TRUE(WaitUntil([] { return !TOptions().GetOption(L"FirstRun", true); }, kProgramTimeoutMs))
          << "the first start wrote the settings";
      PostMessageW(Window, WM_CLOSE, 0, 0);
      ASSERT_TRUE(WaitUntil([] { return FindWindowW(kMainWindowClass, nullptr) == nullptr; }, kProgramTimeoutMs));
      EXPECT_EQ(ReadFileBytes(Victim), VictimBytes);
      EXPECT_EQ(LinkCount(DataFolder + kOptionsFileName), 1u);
      Gone();
      SetQuickScheduledScan();
    }
    // What was set aside of the ended writers' new contents: the links, kept as links.
    for (const std::wstring& Aside : NamesIn(DataFolder, L"*.vnkaside")) {
      EXPECT_EQ(LinkCount(DataFolder + Aside), LinkCount(Victim)) << Narrow(Aside);
      DeleteFileW((DataFolder + Aside).c_str());
    }
    EXPECT_EQ(LinkCount(Victim), 1u) << "no other name of it is left";
  }
}

// No one but an administrator can hold the pass lock: a process holding the name the
// lock once had keeps no pass from running.
TEST_F(ProgramTest, TheLocksFormerNameHeldByAnotherProcessKeepsNoPassFromRunning) {
  NWindows::CMutex Former;
  ASSERT_TRUE(Former.Create(L"Global\\VarnokelPass"));
  ASSERT_TRUE(Former.Lock(0));
  const std::wstring Target = ListedInSolveList(L"unwanted.exe");

  EXPECT_EQ(Run(L""), 0);
  EXPECT_FALSE(FileExists(Target));
  Former.Unlock();
}

// A start whose pass cannot run while another pass holds the lock opens its window and
// says so; the list waits, and a start once the lock is free carries it out.
TEST_F(ProgramTest, AStartWhosePassCannotRunOpensItsWindowAndSaysSo) {
  const std::wstring Target = ListedInSolveList(L"unwanted.exe");
  {
    TPassLock Lock;
    ASSERT_EQ(Lock.Take(Program.substr(0, Program.find_last_of(L'\\') + 1), 0), TPassLock::TTake::Taken);
    HANDLE Copy = Start(L"");
    ASSERT_NE(Copy, nullptr);
    HWND Window = nullptr, Notice = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (Window = FindWindowW(kMainWindowClass, nullptr)) != nullptr; },
                          kProgramTimeoutMs));
    EXPECT_TRUE(WaitUntil(
        [&] { return (Notice = MessageBoxSaying(GetProcessId(Copy), LangText(txtChangesWaiting))) != nullptr; },
        kProgramTimeoutMs));
    EXPECT_TRUE(FileExists(Target));
    EXPECT_TRUE(FileExists(DataFolder + kSolveListName)) << "the list waits";
    if (Notice) PostMessageW(Notice, WM_COMMAND, IDOK, 0);
    PostMessageW(Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(Copy, kProgramTimeoutMs), WAIT_OBJECT_0);
  }
  {
    // The copy the window starts elevated ends without a window of its own.
    TPassLock Lock;
    ASSERT_EQ(Lock.Take(Program.substr(0, Program.find_last_of(L'\\') + 1), 0), TPassLock::TTake::Taken);
    EXPECT_EQ(Run(kPassOnlySwitch), static_cast<int>(kPassNotRun));
    EXPECT_TRUE(FileExists(DataFolder + kSolveListName)) << "the list waits";
  }
  EXPECT_EQ(Run(L""), 0);
  EXPECT_FALSE(FileExists(Target)) << "carried out by the next start";
}
