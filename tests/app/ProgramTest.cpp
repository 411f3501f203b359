// The real Varnokel.exe as a process: the passes of a plain start, forwarding of the
// switches to an open window, and a scheduled scan that closes the program.
#include <gtest/gtest.h>

#include "AppEntry.h"
#include "CommandLine.h"
#include "MainForm.h"
#include "Passes.h"
#include "QuickScheduledScan.h"
#include "SolveList.h"
#include "TestSupport.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "items/FileProduct.h"
#include "items/ScanProductsList.h"
#include "resource.h"
#include "system/SpecialFolders.h"
#include "win/Handle.h"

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
  WriteFileBytes(Target, "unwanted");
  std::string List;
  WriteItemImage(List, TFileProduct(Target));
  WriteFileBytes(DataFolder + kSolveListName, List);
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
