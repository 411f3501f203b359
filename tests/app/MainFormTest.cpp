// The real main window in this process (Wine's null display driver): scans with the
// real scan manager over the sample signature database, the pages and their texts,
// solve and undo up to the elevated start, the tray menu.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include "app/AppEntry.h"
#include "ChildProcess.h"
#include "LinkFixture.h"
#include "PendingRenamesGuard.h"
#include "PlantedNames.h"
#include "app/passes/ListFile.h"
#include "app/passes/PassReport.h"
#include "app/common/CommandLine.h"
#include "app/window/LinkLabel.h"
#include "app/window/MainForm.h"
#include "app/passes/Passes.h"
#include "app/results/ResultsController.h"
#include "app/results/ScanControl.h"
#include "app/passes/SolveList.h"
#include "TestSignatures.h"
#include "TestSupport.h"
#include "app/window/TrayIcon.h"
#include "WindowTest.h"
#include "backup/BackupRecords.h"
#include "backup/BackupsManager.h"
#include "backup/StrictIni.h"
#include "base/AppFolders.h"
#include "base/DataFolderNames.h"
#include "base/LangTable.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/WholeFile.h"
#include "db/Database.h"
#include "items/FileProduct.h"
#include "items/ScanProductsList.h"
#include "app/window/resource.h"
#include "scan/ScanManager.h"
#include "scan/ScanPathes.h"
#include "system/Elevation.h"
#include "system/PathMacros.h"
#include "system/Restart.h"
#include "system/VersionInfo.h"
#include "win/Handle.h"

using namespace vnktest;

namespace {

// ---- stand-ins for the elevated copy ----

// Plays the elevated copy: a program that ends at once with the exit code
// gElevatedExitCode (the pass's bits).
DWORD gElevatedExitCode = 0;

BOOL WINAPI StartStandIn(SHELLEXECUTEINFOW* Info) {
  ++gElevations;
  std::wstring Cmd = L"cmd.exe /c exit " + std::to_wstring(gElevatedExitCode);
  STARTUPINFOW Si{sizeof(Si)};
  PROCESS_INFORMATION Pi{};
  if (!CreateProcessW(nullptr, &Cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &Si, &Pi))
    return FALSE;
  CloseHandle(Pi.hThread);
  Info->hProcess = Pi.hProcess;
  return TRUE;
}

// Plays the elevated copy with the real passes: this test program, started again in the
// test's data folder with its records key, carries out the list the window wrote.
// gBeforePass changes what the pass will find first, as the computer may meanwhile.
std::function<void()> gBeforePass;

BOOL WINAPI StartRealPass(SHELLEXECUTEINFOW* Info) {
  ++gElevations;
  if (gBeforePass) gBeforePass();
  SetEnvironmentVariableW(L"VNK_PASS_DATA", GetDataFolder().c_str());
  SetEnvironmentVariableW(L"VNK_PASS_RECORDS", BackupRecordsKey().c_str());
  NWindows::CHandle Pass = StartSelfTest(L"ElevatedCopy.DISABLED_CarriesOutTheList");
  SetEnvironmentVariableW(L"VNK_PASS_DATA", nullptr);
  Info->hProcess = Pass.Detach();
  return Info->hProcess != nullptr;
}

// Plays an elevated copy that the test holds: it reports the first position of the
// window's list done, and ends (with gElevatedExitCode) when the test lets it go.
class THeldPass {
public:
  THeldPass() {
    const std::wstring Names = std::to_wstring(GetCurrentProcessId());
    FDone.Attach(CreateEventW(nullptr, TRUE, FALSE, (L"Local\\VnkTestPassDone" + Names).c_str()));
    FGo.Attach(CreateEventW(nullptr, TRUE, FALSE, (L"Local\\VnkTestPassGo" + Names).c_str()));
    SetEnvironmentVariableW(L"VNK_HELD_PASS", Names.c_str());
  }
  ~THeldPass() {
    Go();
    SetEnvironmentVariableW(L"VNK_HELD_PASS", nullptr);
  }
  void Go() { SetEvent(FGo); }

private:
  NWindows::CHandle FDone, FGo;
};

BOOL WINAPI StartHeldPass(SHELLEXECUTEINFOW* Info) {
  ++gElevations;
  SetEnvironmentVariableW(L"VNK_HELD_EXIT", std::to_wstring(gElevatedExitCode).c_str());
  Info->hProcess = StartSelfTest(L"ElevatedCopy.DISABLED_HoldsTheList").Detach();
  return Info->hProcess != nullptr;
}

// The elevated copy StartHeldPass starts.
TEST(ElevatedCopy, DISABLED_HoldsTheList) {
  wchar_t Names[32], Exit[32];
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_HELD_PASS", Names, 32), 0u);
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_HELD_EXIT", Exit, 32), 0u);
  NWindows::CHandle Go(OpenEventW(SYNCHRONIZE, FALSE, (L"Local\\VnkTestPassGo" + std::wstring(Names)).c_str()));
  ASSERT_TRUE(Go);
  TPassReport Report;
  ASSERT_TRUE(Report.Open());
  // Solved and Restored alike.
  Report.Set(0, {1, 0, 0});
  WaitForSingleObject(Go, 60000);
  ExitProcess(static_cast<UINT>(_wtoi(Exit)));
}

// An elevated copy that started but whose process the shell did not hand over.
BOOL WINAPI StartUnseen(SHELLEXECUTEINFOW* Info) {
  ++gElevations;
  Info->hProcess = nullptr;
  return TRUE;
}

// The elevated copy StartRealPass starts: its exit code is the pass's.
TEST(ElevatedCopy, DISABLED_CarriesOutTheList) {
  wchar_t Folder[MAX_PATH], Records[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_PASS_DATA", Folder, MAX_PATH), 0u);
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_PASS_RECORDS", Records, MAX_PATH), 0u);
  SetDataFolder(Folder);
  SetBackupRecordsKey(Records);
  InitPathMacros();
  ASSERT_TRUE(OpenDatabase());
  RegisterScanProductClasses();
  const DWORD Code = PendingListExists(GetDataFolder() + kSolveListName) ? RunSolvePass() : RunRestorePass();
  FreeScanProductClasses();
  CloseDatabase();
  ExitProcess(Code);
}

class MainFormTest : public TWindowTest {
protected:
  void SetUp() override {
    TWindowTest::SetUp();
    if (HasFatalFailure()) return;
    InitLog(true);
    ResetStandIns();
    gElevatedExitCode = 0;
    gBeforePass = nullptr;
    TVarnokelMainForm::SetMessageBoxFunc(AnswerBox);
    SetRestartFuncs(AnswerBox, nullptr);
    SetShellExecuteExFunc(DeclineElevation);

    // The fixture files the sample signature database knows, one of them thrice.
    const std::wstring Fixtures = EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\fixtures\\signatures\\";
    for (const wchar_t* Name : {L"vnk-test-adware.bin", L"vnk-test-trojan.bin", L"vnk-test-clean.bin"})
      ASSERT_TRUE(CopyFileW((Fixtures + Name).c_str(), (Files.Path() + Name).c_str(), FALSE));
    for (const wchar_t* Copy : {L"adware-2.bin", L"adware-3.bin"})
      ASSERT_TRUE(CopyFileW((Fixtures + L"vnk-test-adware.bin").c_str(), (Files.Path() + Copy).c_str(), FALSE));
    // Scans walk only the fixture folder, with the file area alone; a first showing
    // would store the whole computer as the scan area.
    ScanFilesAlone();
    ScanFilesAlone(L"Schedule");
  }

  void TearDown() override {
    TWindowTest::TearDown();
    SetShellExecuteExFunc(nullptr);
    SetRestartFuncs(nullptr, nullptr);
    TVarnokelMainForm::SetMessageBoxFunc(nullptr);
  }

  HWND Scan(int Id) const { return Form->PageControl(IDD_SCAN, Id); }
  std::wstring ScanLabel() const { return TextOf(Form->LeftLink(IDC_SCANLABEL)); }
  // A scan from the scan link to its end.
  void ScanToTheEnd() {
    Form->ScanLabelClick();
    ASSERT_TRUE(gScanManager) << "the scan runs";
    ASSERT_TRUE(PumpUntil([] { return !gScanManager; })) << "the scan ends";
  }
  TResultsTree& Tree() { return gResultsController->Tree(); }

  HWND Restore(int Id) const { return Form->PageControl(IDD_RESTORE, Id); }
  // The Restore page as the strip's link opens it, once it shows the store.
  void OpenRestorePage() {
    ClickLink(Form->LeftLink(IDC_RESTORELABEL));
    ASSERT_EQ(Form->ActivePage(), IDD_RESTORE);
    WaitForTheRows();
  }
  // The page has read the store and shows its rows.
  void WaitForTheRows() {
    ASSERT_TRUE(PumpUntil([&] { return TextOf(Restore(IDC_RESTOREDESCLABEL)) != L"Reading the list of changes..."; }))
        << "the store is read";
  }
  // The texts of the Restore page's rows.
  std::vector<std::wstring> BackupRows() const {
    HWND List = Restore(IDC_BACKUPSLISTBOX);
    std::vector<std::wstring> Texts;
    for (int I = 0; I < ListView_GetItemCount(List); ++I) {
      wchar_t Text[512];
      ListView_GetItemText(List, I, 0, Text, 512);
      Texts.push_back(Text);
    }
    return Texts;
  }
  // Whether the text of the Restore page's row begins with Part, and Part shows whole
  // within the list.
  bool ShowsWhole(int Row, const std::wstring& Part) const {
    HWND List = Restore(IDC_BACKUPSLISTBOX);
    RECT Label, Client;
    if (!ListView_GetItemRect(List, Row, &Label, LVIR_LABEL) || !GetClientRect(List, &Client)) return false;
    // The list leaves a few pixels of the label's width around its text.
    const int Room = std::min(Label.right, Client.right) - Label.left - 12;
    return BackupRows()[static_cast<size_t>(Row)].compare(0, Part.size(), Part) == 0 &&
           ListView_GetStringWidth(List, Part.c_str()) <= Room;
  }
  // Entries of the store, "entry 0" on.
  static void AddEntries(int Count) {
    TBackupsManager Store;
    for (int I = 0; I < Count; ++I) {
      Store.NewEntry(L"TFileProduct", L"entry " + std::to_wstring(I));
      Store.CommitEntry({});
    }
  }
  // Undo on the Restore page and Solve on the Scan page while their list files cannot be
  // written: nothing starts, every row stays, and the window's one message is what
  // Block, which makes the list File unwritable as it can, says it must be.
  void ClickUndoAndSolveWithoutTheirLists(const std::function<std::wstring(const std::wstring& File)>& Block) {
    Open();
    ScanToTheEnd();
    SetShellExecuteExFunc(StartStandIn);
    OpenRestorePage();
    const struct {
      const char* Name;
      const wchar_t* List;
      std::function<void()> Click;
      std::function<int()> Rows;
    } Cases[] = {
        {"Undo", kRestoreListName,
         [&] {
           ClickCheckBox(Restore(IDC_BACKUPSLISTBOX), 1);
           SendMessageW(Restore(IDC_UNDOBUTTON), BM_CLICK, 0, 0);
         },
         [&] { return ListView_GetItemCount(Restore(IDC_BACKUPSLISTBOX)); }},
        {"Solve", kSolveListName, [&] { ClickLink(Scan(IDC_SOLVELABEL)); },
         [] { return gResultsController->ResultsCount(); }},
    };
    for (const auto& C : Cases) {
      SCOPED_TRACE(C.Name);
      const std::wstring File = GetDataFolder() + C.List;
      const std::wstring Says = Block(File);
      ASSERT_FALSE(Says.empty());
      DWORD Error;
      ASSERT_FALSE(WriteWholeFile(File, "a list", Error)) << "the list cannot be written";
      gQuestions.clear();
      const int Rows = C.Rows();
      ASSERT_GT(Rows, 0);
      C.Click();
      ASSERT_EQ(gQuestions.size(), 1u) << "the window says why";
      EXPECT_EQ(gQuestions[0], Says);
      EXPECT_FALSE(Form->ElevatedCopyRunning());
      EXPECT_EQ(gElevations, 0);
      EXPECT_EQ(C.Rows(), Rows) << "every row stays";
    }
    EXPECT_TRUE(IsWindowEnabled(Restore(IDC_UNDOBUTTON)));
    EXPECT_TRUE(IsWindowEnabled(Scan(IDC_SOLVELABEL)));
  }
  // The system has started the elevated copy, or it was declined.
  void WaitForTheStart() {
    ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyStarting(); })) << "the elevated start is through";
  }

};

}  // namespace

TEST_F(MainFormTest, StartShowsTheWelcomePageInAFixedWindow) {
  TOptions().DeleteKey(L"FirstRun");
  TOptions().DeleteKey(L"LastRemind");
  Open();
  HWND Window = Form->Handle();
  wchar_t Class[64];
  GetClassNameW(Window, Class, 64);
  EXPECT_STREQ(Class, L"TVarnokelMainForm");
  EXPECT_EQ(FindWindowW(kMainWindowClass, nullptr), Window) << "a second copy finds it by its class";
  EXPECT_EQ(TextOf(Window), L"Varnokel");
  RECT Client;
  GetClientRect(Window, &Client);
  EXPECT_EQ(Client.right, 731);
  EXPECT_EQ(Client.bottom, 579);
  const LONG Style = GetWindowLongW(Window, GWL_STYLE);
  EXPECT_TRUE(Style & WS_MINIMIZEBOX);
  EXPECT_FALSE(Style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(IsWindowVisible(Window));

  EXPECT_EQ(Form->ActivePage(), IDD_WELCOME);
  EXPECT_TRUE(IsWindowVisible(Form->Page(IDD_WELCOME)));
  EXPECT_EQ(TextOf(Form->PageControl(IDD_WELCOME, IDC_LASTSCANLABEL)), L"Never");
  EXPECT_EQ(TextOf(Form->PageControl(IDD_WELCOME, IDC_LASTUPDATELABEL)), L"Never");
  EXPECT_EQ(TextOf(Form->PageControl(IDD_WELCOME, IDC_DATABASECOUNTLABEL)), L"Unknown");
  EXPECT_EQ(ScanLabel(), L"Scan your computer");
  ASSERT_TRUE(Form->TrayIcon());
  EXPECT_EQ(Form->TrayIcon()->Hint(), L"Varnokel");

  // The first showing writes the defaults and asks nothing.
  TOptions Options;
  EXPECT_FALSE(Options.GetOption(L"FirstRun", true));
  EXPECT_EQ(Options.GetOption(L"ScanRegion", 0), 1);
  EXPECT_GT(Options.GetOption(L"LastRemind", 0.0), 0.0);
  EXPECT_TRUE(gQuestions.empty());

  // Every page can be reached; the pages of later work show their heading.
  for (int Page : TVarnokelMainForm::PageTemplates()) {
    Form->ShowPage(Page);
    EXPECT_TRUE(IsWindowVisible(Form->Page(Page))) << Page;
    EXPECT_FALSE(TextOf(Form->PageControl(Page, IDC_PAGEHEADING)).empty()) << Page;
  }
  Form->LabelToolsClick();
  EXPECT_EQ(Form->ActivePage(), IDD_TOOLS);
  Form->LabelOptionsClick();
  EXPECT_EQ(Form->ActivePage(), IDD_HELP);
  Form->GetSupportLabelClick();
  EXPECT_EQ(Form->ActivePage(), IDD_GETSUPPORT);
  Form->CustomizeLabelClick();
  EXPECT_EQ(Form->ActivePage(), IDD_CUSTOMIZE);
  Form->LabelStatusClick();
  EXPECT_EQ(Form->ActivePage(), IDD_WELCOME);
  Form->WMUpdate();
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATEPROGRESS);
}

TEST_F(MainFormTest, ALanguageFileGivesTextsAndCaptions) {
  TTempFolder Languages, Empty;
  WriteFileBytes(Languages.Path() + L"Deutsch.lng",
                 "[Language]\r\nLanguageID=1031\r\nName=Deutsch\r\n[Constants]\r\nNever=Nie\r\n"
                 "[TVarnokelMainForm]\r\nLabelStatus.Caption=Zustand\r\nExit1.Caption=&Beenden\r\n");
  ASSERT_TRUE(LoadLanguage(Languages.Path(), 1031));
  Open();
  EXPECT_EQ(TextOf(Form->LeftLink(IDC_LABELSTATUS)), L"Zustand");
  EXPECT_EQ(TextOf(Form->LeftLink(IDC_LABELTOOLS)), L"Tools") << "what the file lacks stays English";
  EXPECT_EQ(TextOf(Form->PageControl(IDD_WELCOME, IDC_LASTSCANLABEL)), L"Nie");
  wchar_t Caption[64];
  GetMenuStringW(Form->TrayMenu(), IDM_EXIT, Caption, 64, MF_BYCOMMAND);
  EXPECT_STREQ(Caption, L"&Beenden");
  Form.reset();
  LoadLanguage(Empty.Path(), kDefaultLanguageID);
}

TEST_F(MainFormTest, LinksChangeColourUnderThePointerByFamily) {
  Open();
  struct TCase {
    HWND Link;
    COLORREF Normal;
  };
  const TCase Cases[] = {
      {Form->LeftLink(IDC_SCANLABEL), RGB(0xFF, 0xFF, 0xFF)},
      {Form->PageControl(IDD_WELCOME, IDC_LABEL2), RGB(0x54, 0x54, 0x54)},
      {Form->PageControl(IDD_SCAN, IDC_SOLVELABEL), RGB(0xCC, 0x00, 0x00)},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(LinkTextColour(C.Link), C.Normal);
    SendMessageW(C.Link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(LinkTextColour(C.Link), RGB(0xF0, 0x91, 0x00));
    SendMessageW(C.Link, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(LinkTextColour(C.Link), C.Normal);
  }
  // A click on a link reaches its handler, as on the welcome page's scan link.
  HWND Restore = Form->PageControl(IDD_WELCOME, IDC_LABEL12);
  SendMessageW(Restore, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(Restore, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(Form->ActivePage(), IDD_RESTORE);
}

TEST_F(MainFormTest, TheReminderAsksOncePerPeriodAndNotForAnUpdateStart) {
  TOptions Options;
  Options.SetOption(L"UpdateRemindPeriod", 0);  // 3 days
  Options.SetOption(L"LastRemind", Now() - 4);
  gAnswer = IDYES;
  Open();
  ASSERT_EQ(gQuestions.size(), 1u);
  EXPECT_EQ(gQuestions[0], L"Varnokel's spyware database is out of date.\n\rDo you want to update it now?");
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATEMAIN) << "Yes opens the update page";
  EXPECT_GT(Options.GetOption(L"LastRemind", 0.0), Now() - 1);
  Form.reset();
  Open();
  EXPECT_EQ(gQuestions.size(), 1u) << "the period starts again";

  Form.reset();
  Options.SetOption(L"LastRemind", Now() - 4);
  Open({L"-update"});
  EXPECT_FALSE(IsWindowVisible(Form->Handle()));
  Form->TrayIconMouseDown();  // the first showing
  EXPECT_TRUE(IsWindowVisible(Form->Handle()));
  EXPECT_EQ(gQuestions.size(), 1u) << "no question for a start with -update";
  EXPECT_GT(Options.GetOption(L"LastRemind", 0.0), Now() - 1) << "but the reminder counts as given";
}

// Settings that another program keeps from being read as the window first shows: the
// window waits a moment for them and writes nothing over what it could not read.
TEST_F(MainFormTest, TheFirstShowingWritesNothingOverSettingsItCannotRead) {
  TOptions Options;
  Options.SetOption(L"UpdateRemindPeriod", 0);  // 3 days
  struct {
    const char* What;
    DWORD HeldMs;
    bool Reminded;  // the reminder counts as given: the settings were read
  } Cases[] = {{"held for a moment", 500, true}, {"held throughout", 4000, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Options.SetOption(L"LastRemind", Now() - 4);
    const std::string Saved = ReadFileBytes(Options.FileName());
    Open({L"-update"});  // in the tray: not shown yet
    NWindows::CHandle Held = HoldUnreadable(Options.FileName());
    ASSERT_TRUE(Held.IsValid());
    std::thread Release([&] {
      Sleep(C.HeldMs);
      Held.Close();
    });
    Form->TrayIconMouseDown();  // the first showing
    Release.join();
    EXPECT_EQ(Options.GetOption(L"LastRemind", 0.0) > Now() - 1, C.Reminded);
    EXPECT_FALSE(Options.GetOption(L"FirstRun", true));
    EXPECT_EQ(Options.GetOption(L"ScanRegion", 0), 3) << "the user's scan area stays";
    if (!C.Reminded) {
      EXPECT_EQ(ReadFileBytes(Options.FileName()), Saved);
    }
    Form.reset();
  }
}

TEST_F(MainFormTest, AScanShowsItsProgressAndEndsWithCheckedResults) {
  Open();
  Form->ScanLabelClick();
  ASSERT_TRUE(gScanManager);
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);
  EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Deep scanning...");
  EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)), L"Please wait until scan is completed...");
  EXPECT_EQ(ScanLabel(), L"Stop scan");
  EXPECT_EQ(TextOf(Scan(IDC_CURRENTITEMLABEL)), L"Preparing for scan...");
  EXPECT_TRUE(IsWindowVisible(Scan(IDC_PROGRESSBAR)));
  EXPECT_FALSE(IsWindowVisible(Scan(IDC_SOLVELABEL)));
  // Once the scan has started, its progress shows in the caption and the time line.
  ASSERT_TRUE(PumpUntil([&] { return TextOf(Form->Handle()).find(L"% completed. Varnokel") != std::wstring::npos; }))
      << Narrow(TextOf(Form->Handle()));
  EXPECT_EQ(TextOf(Scan(IDC_SCANNINGTIMELABEL)).substr(0, 17), L"Scanning time: 00");
  EXPECT_EQ(Form->TrayIcon()->Hint(), TextOf(Form->Handle()));
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));

  EXPECT_EQ(TextOf(Form->Handle()), L"Varnokel");
  EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Scan completed");
  EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)), L"Examine results, check necessary ones and click Solve checked problems");
  EXPECT_EQ(ScanLabel(), L"Scan your computer");
  EXPECT_TRUE(IsWindowVisible(Scan(IDC_SOLVELABEL)));
  EXPECT_FALSE(IsWindowVisible(Scan(IDC_PROGRESSBAR)));
  ASSERT_EQ(Tree().Roots().size(), 2u) << "the adware (three files) and the trojan";
  EXPECT_EQ(gResultsController->ResultsCount(), 4);
  EXPECT_EQ(TextOf(Scan(IDC_FOUNDITEMSLABEL)), L"Selected 4 of 4 items");
  EXPECT_NE(TextOf(Form->PageControl(IDD_WELCOME, IDC_LASTSCANLABEL)), L"Never");

  // Unchecking one item leaves its threat mixed; the count follows.
  TResultsTree::TNode* Threat = Tree().Roots()[0].get();
  Tree().ToggleCheck(Threat->Children[0].get());
  Form->UpdateCheckedCountLabel();
  EXPECT_EQ(Threat->CheckState, TCheckState::Mixed);
  EXPECT_EQ(TextOf(Scan(IDC_FOUNDITEMSLABEL)), L"Selected 3 of 4 items");
  Form->UncheckAll();
  EXPECT_EQ(TextOf(Scan(IDC_FOUNDITEMSLABEL)), L"Selected 0 of 4 items");

  // A second scan shows the waiting line again while it runs.
  Form->ScanLabelClick();
  EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)), L"Please wait until scan is completed...");
  EXPECT_TRUE(Tree().Roots().empty()) << "a new scan starts with an empty tree";
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));
  EXPECT_EQ(TextOf(Scan(IDC_FOUNDITEMSLABEL)), L"Selected 4 of 4 items");
}

// Without its signature database no scan can look for threats: a scan from the scan
// link, and a scheduled one, end as failed, naming the database and its path, and are
// logged; never as a clean result, and never as the last scan of the computer. A
// database put in place then is taken by the next scan, without a new start of the
// program; that scan is the last scan, and stays it when the database is away again.
TEST_F(MainFormTest, WithoutItsDatabaseAScanFailsAndSaysWhy) {
  ASSERT_TRUE(CloseDatabase());
  const std::wstring Db = Data.Path() + L"database.db";
  const auto StoredLastScan = [] { return TOptions().GetOption(L"LastScan", L""); };
  // The Status page as the strip's link shows it.
  const auto ShownLastScan = [&] {
    ClickLink(Form->LeftLink(IDC_LABELSTATUS));
    return TextOf(Form->PageControl(IDD_WELCOME, IDC_LASTSCANLABEL));
  };
  const struct {
    const char* Case;
    const char* Contents;  // nullptr: no file
    std::wstring Shown;
  } Cases[] = {
      {"missing", nullptr, L"No signature database: " + Db + L" is missing"},
      {"unreadable", "no database at all", L"The signature database " + Db + L" cannot be read"},
  };
  Open();
  ASSERT_EQ(StoredLastScan(), L"");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    DeleteFileW(Db.c_str());
    if (C.Contents) WriteFileBytes(Db, C.Contents);
    ASSERT_EQ(FileExists(Db), C.Contents != nullptr);
    for (const bool Scheduled : {false, true}) {
      ASSERT_EQ(ShownLastScan(), L"Never");
      if (Scheduled)
        SendMessageW(Form->Handle(), WM_SCAN_SCHEDULE, 0, 0);
      else
        ClickLink(Form->LeftLink(IDC_SCANLABEL));
      EXPECT_FALSE(gScanManager) << "no scan runs";
      EXPECT_EQ(Form->ActivePage(), IDD_SCAN);
      EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Scan failed");
      EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)), C.Shown);
      EXPECT_EQ(ScanLabel(), L"Scan your computer");
      EXPECT_EQ(gResultsController->ResultsCount(), 0);
      EXPECT_EQ(StoredLastScan(), L"") << "a failed scan is no last scan";
      EXPECT_EQ(ShownLastScan(), L"Never");
    }
  }
  int Logged = 0;
  for (const std::string& Line : SplitLines(ReadFileBytes(GetLogFileName())))
    if (Line.find(" Scan failed: ") != std::string::npos) ++Logged;
  EXPECT_EQ(Logged, 4);

  ASSERT_TRUE(CopyFileW((EnvPath(L"VNK_BUILD_DIR") + L"\\data\\database.db").c_str(), Db.c_str(), FALSE));
  ClickLink(Form->LeftLink(IDC_SCANLABEL));
  ASSERT_TRUE(gScanManager) << "the scan runs";
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));
  EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Scan completed");
  EXPECT_EQ(gResultsController->ResultsCount(), 4);
  const std::wstring Scanned = StoredLastScan();
  EXPECT_NE(Scanned, L"");
  EXPECT_NE(ShownLastScan(), L"Never");

  // Away again: the scan that ran stays the last scan.
  ASSERT_TRUE(CloseDatabase());
  ASSERT_TRUE(DeleteFileW(Db.c_str()));
  ClickLink(Form->LeftLink(IDC_SCANLABEL));
  EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Scan failed");
  EXPECT_EQ(StoredLastScan(), Scanned);
}

// A scan that fails as it runs (its lookup of a digest in the database fails) stored its
// start as the last scan; once it has failed, the last scan is what it was before it.
TEST_F(MainFormTest, AScanThatFailsAsItRunsLeavesTheLastScanAsItWas) {
  ASSERT_TRUE(CloseDatabase());
  TTestSignatures Signatures;
  // Every digest's lookup fails once it runs: the checksum it compares overflows.
  Signatures.Exec("DROP TABLE MD5; CREATE VIEW MD5 AS SELECT 0 AS not_include, 1 AS spyware_id, "
                  "CAST(abs(-9223372036854775807 - 1) AS TEXT) AS checksum;");
  const auto StartsLogged = [] {
    size_t Count = 0;
    for (const std::string& Line : SplitLines(ReadFileBytes(GetLogFileName())))
      if (Line.find("ScanManager: scan started") != std::string::npos) ++Count;
    return Count;
  };
  Open();
  const struct {
    const char* Case;
    bool Earlier;  // an earlier scan is stored
  } Cases[] = {{"no earlier scan", false}, {"an earlier scan", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    {
      TOptions Options;
      if (C.Earlier)
        Options.SetOption(L"LastScan", Now() - 3);
      else
        Options.DeleteKey(L"LastScan");
    }
    const std::wstring Before = TOptions().GetOption(L"LastScan", L"");
    ASSERT_EQ(Before.empty(), !C.Earlier);
    const size_t Started = StartsLogged();
    ClickLink(Form->LeftLink(IDC_SCANLABEL));
    ASSERT_TRUE(gScanManager) << "the scan runs";
    ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));
    ASSERT_EQ(StartsLogged(), Started + 1)
        << "the scan failed after its start";
    EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Scan failed");
    EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)).rfind(L"The scan stopped at an error: ", 0), 0u)
        << Narrow(TextOf(Scan(IDC_SCANDESCLABEL)));
    EXPECT_EQ(TOptions().GetOption(L"LastScan", L""), Before);
    ClickLink(Form->LeftLink(IDC_LABELSTATUS));
    EXPECT_EQ(TextOf(Form->PageControl(IDD_WELCOME, IDC_LASTSCANLABEL)) == L"Never", !C.Earlier);
  }
}

TEST_F(MainFormTest, TheResultsListLeavesItsPicturesToTheViewThatMadeThem) {
  Open();
  HWND List = Scan(IDC_RESULTSTREEVIEW);
  const HIMAGELIST Images = ListView_GetImageList(List, LVSIL_SMALL);
  const HIMAGELIST States = ListView_GetImageList(List, LVSIL_STATE);
  ASSERT_EQ(ImageList_GetImageCount(Images), 9);
  ASSERT_EQ(ImageList_GetImageCount(States), 3);
  // The view frees them once, after the window: a list view that owned them too
  // would have freed them here already.
  ASSERT_TRUE(DestroyWindow(List));
  EXPECT_EQ(ImageList_GetImageCount(Images), 9);
  EXPECT_EQ(ImageList_GetImageCount(States), 3);
}

TEST_F(MainFormTest, StopKeepsWhatWasFoundAndNothingArrivesAfterIt) {
  // Clean files below the fixtures keep the scan going after its finds have arrived:
  // 600 MB to read, made at once (files set to their size are holes on the disk), each
  // under the page's size limit.
  const std::wstring Tail = Files.Path() + L"tail\\";
  ASSERT_TRUE(CreateDirectoryW(Tail.c_str(), nullptr));
  for (int I = 0; I < 150; ++I) {
    NWindows::CHandle File(CreateFileW((Tail + std::to_wstring(I) + L".bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(File.IsValid());
    LARGE_INTEGER Size;
    Size.QuadPart = 4 << 20;
    ASSERT_TRUE(SetFilePointerEx(File, Size, nullptr, FILE_BEGIN) && SetEndOfFile(File));
  }
  Open();
  ClickLink(Form->LeftLink(IDC_SCANLABEL));
  ASSERT_TRUE(PumpUntil([] { return gResultsController->ResultsCount() == 4; }));
  ASSERT_TRUE(Form->SafeGetScanActive()) << "the scan goes on after its finds";
  ASSERT_EQ(Tree().Roots().size(), 2u);
  Tree().ToggleCheck(Tree().Roots()[1].get());  // the user unchecks a threat meanwhile
  ASSERT_EQ(Tree().Roots()[1]->CheckState, TCheckState::Unchecked);

  ClickLink(Form->LeftLink(IDC_SCANLABEL));  // "Stop scan"
  EXPECT_FALSE(gScanManager);
  EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Scan completed");
  EXPECT_EQ(ScanLabel(), L"Scan your computer");
  EXPECT_EQ(TextOf(Form->Handle()), L"Varnokel");
  // What was found stays, all of it checked.
  ASSERT_EQ(Tree().Roots().size(), 2u);
  EXPECT_EQ(gResultsController->ResultsCount(), 4);
  for (const auto& Threat : Tree().Roots()) {
    EXPECT_EQ(Threat->CheckState, TCheckState::Checked) << Narrow(Threat->Data.Caption);
    for (const auto& Item : Threat->Children) EXPECT_EQ(Item->CheckState, TCheckState::Checked);
  }
  EXPECT_EQ(TextOf(Scan(IDC_FOUNDITEMSLABEL)), L"Selected 4 of 4 items");
  PumpFor(1500);
  EXPECT_EQ(gResultsController->ResultsCount(), 4) << "a stopped scan reports nothing more";
}

// "Stop scan" pressed as the scan ends on its thread, before its end has reached the
// window: the press stops it with what it found, and starts no new scan.
TEST_F(MainFormTest, StopAsTheScanEndsStartsNoNewScan) {
  TTempFolder Clean;
  TOptions Options;
  TScanPathes Pathes;
  Pathes.AddPath(Clean.Path());
  Pathes.Save(Options, L"");
  Open();
  ClickLink(Form->LeftLink(IDC_SCANLABEL));
  ASSERT_TRUE(PumpUntil([&] { return TextOf(Form->Handle()).find(L"% completed") != std::wstring::npos; }))
      << "the scan has started";
  // No messages now: the window does not hear of the end.
  TScanManager* Running = gScanManager.get();
  ASSERT_TRUE(Running);
  for (int I = 0; I < 500 && !Running->Completed(); ++I) Sleep(10);
  ASSERT_TRUE(Running->Completed());
  ASSERT_EQ(ScanLabel(), L"Stop scan");

  ClickLink(Form->LeftLink(IDC_SCANLABEL));
  EXPECT_FALSE(gScanManager) << "no new scan";
  EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Scan completed");
  EXPECT_EQ(ScanLabel(), L"Scan your computer");
  PumpFor(300);  // the old end arrives and changes nothing
  EXPECT_FALSE(gScanManager);
  EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Scan completed");
}

TEST_F(MainFormTest, OtherPagesDuringAScanOfferTheWayBackToTheResults) {
  Open();
  Form->ScanLabelClick();
  ASSERT_TRUE(Form->SafeGetScanActive());
  Form->LabelStatusClick();
  EXPECT_EQ(Form->ActivePage(), IDD_WELCOME);
  EXPECT_EQ(ScanLabel(), L"Back to results");
  Form->LabelStatusClick();  // already there: nothing changes
  EXPECT_EQ(ScanLabel(), L"Back to results");
  Form->LabelToolsClick();
  Form->CustomizeLabelClick();  // refused while a scan runs
  EXPECT_EQ(Form->ActivePage(), IDD_TOOLS);
  Form->RestoreLabelClick();
  EXPECT_EQ(Form->ActivePage(), IDD_TOOLS);

  TScanManager* Running = gScanManager.get();
  SendMessageW(Form->Handle(), WM_SCAN_SCHEDULE, 0, 0);
  EXPECT_EQ(gScanManager.get(), Running) << "a scheduled scan waits for no one: it is ignored";

  Form->ScanLabelClick();
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);
  EXPECT_EQ(ScanLabel(), L"Stop scan");
  EXPECT_EQ(gScanManager.get(), Running) << "the scan goes on";

  Form->TrayPopupMenuPopup();
  wchar_t Caption[64];
  GetMenuStringW(Form->TrayMenu(), IDM_STARTSCAN, Caption, 64, MF_BYCOMMAND);
  EXPECT_STREQ(Caption, L"Stop");
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));
}

TEST_F(MainFormTest, ThreatDetailsShowTheThreatInBoldAndNormalLines) {
  Open();
  ScanToTheEnd();
  ASSERT_FALSE(Tree().Roots().empty());
  TSpyware* Adware = Tree().Roots()[0]->Data.Spyware;
  ASSERT_EQ(Adware->Name(), L"VnkTest.Adware");
  Form->ShowDetailsPage(Adware);
  EXPECT_EQ(Form->ActivePage(), IDD_DETECTIONDETAILS);
  const auto Details = [&](int Id) { return TextOf(Form->PageControl(IDD_DETECTIONDETAILS, Id)); };
  EXPECT_EQ(Details(IDC_THREATNAMELABEL), L"VnkTest.Adware");
  EXPECT_EQ(Details(IDC_THREATTYPELABEL), L"Adware");
  EXPECT_EQ(Details(IDC_SEVERITYDESCLABEL), L"Low");
  EXPECT_FALSE(IsWindowVisible(Form->PageControl(IDD_DETECTIONDETAILS, IDC_SCANNINGINPROGRESSLABEL)));

  HWND Box = Form->PageControl(IDD_DETECTIONDETAILS, IDC_DETAILSRICHEDIT);
  const std::wstring Text = TextOf(Box);
  EXPECT_EQ(Text.find(L"Checksums (MD5)"), 0u) << Narrow(Text);
  EXPECT_NE(Text.find(L"0xEDFF0C4EA9C98F4048D8F4AB0A1A185E"), std::wstring::npos);
  EXPECT_NE(Text.find(L"Files and folders"), std::wstring::npos);
  // The heading is bold, the checksum under it is not.
  const auto BoldAt = [&](const std::wstring& Line) {
    const LONG At = static_cast<LONG>(Text.find(Line));
    SendMessageW(Box, EM_SETSEL, At, At + 3);
    CHARFORMAT2W Format{};
    Format.cbSize = sizeof(Format);
    Format.dwMask = CFM_BOLD;
    SendMessageW(Box, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&Format));
    return (Format.dwEffects & CFE_BOLD) != 0;
  };
  EXPECT_TRUE(BoldAt(L"Checksums (MD5)"));
  EXPECT_FALSE(BoldAt(L"0xEDFF"));
  EXPECT_TRUE(BoldAt(L"Files and folders"));

  // The page's lamp, drawn as the page draws it into a white 16 x 16 square: the
  // low-severity lamp leaves its middle coloured.
  HDC Screen = GetDC(nullptr);
  HDC Dc = CreateCompatibleDC(Screen);
  HBITMAP Square = CreateCompatibleBitmap(Screen, 16, 16);
  ReleaseDC(nullptr, Screen);
  HGDIOBJ Old = SelectObject(Dc, Square);
  DRAWITEMSTRUCT Draw{ODT_STATIC, IDC_SEVERITYIMAGE};
  Draw.hwndItem = Form->PageControl(IDD_DETECTIONDETAILS, IDC_SEVERITYIMAGE);
  Draw.hDC = Dc;
  Draw.rcItem = RECT{0, 0, 16, 16};
  SendMessageW(Form->Page(IDD_DETECTIONDETAILS), WM_DRAWITEM, IDC_SEVERITYIMAGE, reinterpret_cast<LPARAM>(&Draw));
  EXPECT_EQ(GetPixel(Dc, 0, 0), RGB(255, 255, 255));
  EXPECT_NE(GetPixel(Dc, 8, 8), RGB(255, 255, 255));
  SelectObject(Dc, Old);
  DeleteObject(Square);
  DeleteDC(Dc);

  Form->BackToResultsLabelClick();
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);
}

TEST_F(MainFormTest, TheReportListsEveryThreatWithItsItems) {
  Open();
  ScanToTheEnd();
  const std::wstring Report = Files.Path() + L"report.txt";
  ASSERT_TRUE(Form->ExportResultsToFile(Report));
  const std::vector<std::string> Lines = SplitLines(ReadFileBytes(Report));
  ASSERT_GE(Lines.size(), 11u);
  const std::wstring Version = GetVersionInfo(GetModuleFileNameString()).FileVersion;
  ASSERT_FALSE(Version.empty());
  EXPECT_EQ(Lines[0], "Version:\t" + Narrow(Version));
  EXPECT_EQ(Lines[1].substr(0, 9), "DB size:\t");
  EXPECT_NE(Lines[1], "DB size:\t-1");
  EXPECT_EQ(Lines[4], "VnkTest.Adware");
  EXPECT_EQ(Lines[5].substr(0, 1), "\t");
}

// The list file cannot be written (a read-only file of its name, which the window must
// not replace): nothing starts, every row stays, and the window says why.
TEST_F(MainFormTest, AListThatCannotBeWrittenIsNamedAndNothingStarts) {
  AddEntries(2);
  ClickUndoAndSolveWithoutTheirLists([](const std::wstring& File) {
    WriteFileBytes(File, "kept by another program");
    if (!SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_READONLY)) return std::wstring();
    return L"Nothing was started: " + File + L" could not be written (" + FormatErrorCode(ERROR_ACCESS_DENIED) + L").";
  });
  for (const wchar_t* List : {kRestoreListName, kSolveListName}) {
    const std::wstring File = Data.Path() + List;
    EXPECT_EQ(ReadFileBytes(File), "kept by another program");
    SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(File.c_str());
  }
}

// The data folder on a full drive (the fixture's small drive, filled here): the window
// says that the drive is full.
TEST_F(MainFormTest, OnAFullDataDriveUndoAndSolveSaySo) {
  const std::wstring Drive = EnvPath(L"VNK_BUILD_DIR") + L"\\windowfulldrive\\";
  ULARGE_INTEGER Total;
  ASSERT_TRUE(GetDiskFreeSpaceExW(Drive.c_str(), nullptr, &Total, nullptr));
  ASSERT_LE(Total.QuadPart, 2u << 20) << "the fixture's small drive is mounted";
  const std::wstring Folder = Drive + UniqueName() + L"\\";
  ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
  SetDataFolder(Folder);
  TOptions Options;
  Options.SetOption(L"FirstRun", false);
  Options.SetOption(L"LastRemind", Now());
  ScanFilesAlone();
  AddEntries(2);
  // The rest of the drive taken, to the last byte.
  const std::wstring FillerName = Folder + L"filler";
  NWindows::CHandle Filler(
      CreateFileW(FillerName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(Filler);
  DWORD Error = ERROR_SUCCESS;
  for (DWORD Block : {65536u, 4096u, 1u}) {
    const std::string Bytes(Block, 'x');
    DWORD Written;
    while (WriteFile(Filler, Bytes.data(), Block, &Written, nullptr) && Written == Block) {
    }
    Error = GetLastError();
  }
  Filler.Close();
  ASSERT_EQ(Error, static_cast<DWORD>(ERROR_DISK_FULL)) << "the drive is full";
  ClickUndoAndSolveWithoutTheirLists([](const std::wstring& File) {
    return L"Nothing was started: the drive of the data folder is full, so " + File + L" could not be written (" +
           FormatErrorCode(ERROR_DISK_FULL) + L"). Free some space on it and try again.";
  });
  Form.reset();
  SetDataFolder(Data.Path());
  DeleteTree(Folder);
}

// The page is shown at once and says it reads the store; the rows follow. Clicked
// again while it reads, it shows the store as the later read found it.
TEST_F(MainFormTest, TheRestorePageReadsTheStoreWithoutHoldingTheWindow) {
  {
    TStrictIni Ini;
    for (int I = 0; I < 500; ++I) {
      Ini.WriteString(std::to_wstring(I), L"Type", L"TFileProduct");
      Ini.WriteString(std::to_wstring(I), L"Desc", L"File: C:\\Bench\\file" + std::to_wstring(I) + L".exe");
    }
    DWORD Error;
    ASSERT_TRUE(Ini.SaveToFile(TBackupsManager::IniFileName(), Error));
  }
  Open();
  HWND List = Restore(IDC_BACKUPSLISTBOX);
  ClickLink(Form->LeftLink(IDC_RESTORELABEL));
  EXPECT_EQ(Form->ActivePage(), IDD_RESTORE);
  EXPECT_EQ(TextOf(Restore(IDC_RESTOREDESCLABEL)), L"Reading the list of changes...");
  EXPECT_EQ(ListView_GetItemCount(List), 0);
  EXPECT_FALSE(IsWindowEnabled(Restore(IDC_UNDOBUTTON)));
  EXPECT_FALSE(IsWindowEnabled(Restore(IDC_DELETEBUTTON)));
  {
    TBackupsManager Store;
    Store.NewEntry(L"TFileProduct", L"the newest");
    Store.CommitEntry({});
  }
  ClickLink(Form->LeftLink(IDC_RESTORELABEL));
  WaitForTheRows();
  PumpFor(300);  // the first read's end, too
  std::vector<std::wstring> Rows = BackupRows();
  ASSERT_EQ(Rows.size(), 501u) << "the store as the later read found it";
  EXPECT_EQ(Rows[0], L"File: C:\\Bench\\file0.exe");
  EXPECT_EQ(Rows[500], L"the newest");
  EXPECT_EQ(TextOf(Restore(IDC_RESTOREDESCLABEL)),
            L"Here is a list of changes Varnokel has made to your system. You can undo any changes listed here.");
  EXPECT_TRUE(IsWindowEnabled(Restore(IDC_UNDOBUTTON)));

  // A row is checked by a click on its box, and by Space on the row that has the focus.
  ClickCheckBox(List, 499);
  EXPECT_TRUE(ListView_GetCheckState(List, 499));
  RECT Text;
  ASSERT_TRUE(ListView_GetItemRect(List, 498, &Text, LVIR_LABEL));
  SendMessageW(List, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Text.left + 20, (Text.top + Text.bottom) / 2));
  SendMessageW(List, WM_LBUTTONUP, 0, MAKELPARAM(Text.left + 20, (Text.top + Text.bottom) / 2));
  ASSERT_EQ(ListView_GetNextItem(List, -1, LVNI_FOCUSED), 498);
  EXPECT_FALSE(ListView_GetCheckState(List, 498)) << "a click on the text checks nothing";
  SendMessageW(List, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(ListView_GetCheckState(List, 498));
  SendMessageW(List, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_FALSE(ListView_GetCheckState(List, 498));
  ClickCheckBox(List, 499);
  EXPECT_FALSE(ListView_GetCheckState(List, 499));
}

// While the copy runs, the page that asked for it shows how far it has come; at its
// end the line under the title says again what it said before.
TEST_F(MainFormTest, ThePagesShowHowFarTheCopyHasCome) {
  AddEntries(3);
  Open();
  ScanToTheEnd();
  SetShellExecuteExFunc(StartHeldPass);
  const std::wstring Examine = TextOf(Scan(IDC_SCANDESCLABEL));
  {
    THeldPass Pass;
    ClickLink(Scan(IDC_SOLVELABEL));
    WaitForTheStart();
    ASSERT_TRUE(Form->ElevatedCopyRunning());
    EXPECT_TRUE(PumpUntil(
        [&] {
          return TextOf(Scan(IDC_SCANDESCLABEL)) ==
                 L"Solving issues: 1 of 4 done... No scan starts until this is done.";
        },
        nullptr, 10000))
        << Narrow(TextOf(Scan(IDC_SCANDESCLABEL)));
    Pass.Go();
    ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  }
  EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)), Examine);
  DeleteFileW((Data.Path() + kSolveListName).c_str());

  OpenRestorePage();
  const std::wstring Description = TextOf(Restore(IDC_RESTOREDESCLABEL));
  {
    THeldPass Pass;
    ClickCheckBox(Restore(IDC_BACKUPSLISTBOX), 0);
    ClickCheckBox(Restore(IDC_BACKUPSLISTBOX), 2);
    SendMessageW(Restore(IDC_DELETEBUTTON), BM_CLICK, 0, 0);
    WaitForTheStart();
    EXPECT_TRUE(PumpUntil(
        [&] {
          return TextOf(Restore(IDC_RESTOREDESCLABEL)) ==
                 L"Deleting backups: 1 of 2 done... No scan starts until this is done.";
        },
        nullptr, 10000))
        << Narrow(TextOf(Restore(IDC_RESTOREDESCLABEL)));
    Pass.Go();
    ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  }
  WaitForTheRows();
  EXPECT_EQ(TextOf(Restore(IDC_RESTOREDESCLABEL)), Description);
  DeleteFileW((Data.Path() + kRestoreListName).c_str());
}

// Scan asked for while the solve's elevated copy runs (a long one, held by the test):
// no scan starts before the copy has ended. The scan links and the tray menu's Scan are
// off, and the progress line says why; a scheduled scan that comes meanwhile is not
// started (it runs at its next time), as while a scan runs, and the log says why. The
// Restore page opened meanwhile says that issues are being solved, and lists the store
// afresh at the end. The copy's end is shown and stays: the items it did not reach come
// back with the reason. A scan the user then starts runs.
TEST_F(MainFormTest, AScanAskedForDuringASolveIsNotStartedAndTheSolvesOutcomeStays) {
  AddEntries(2);
  Open();
  ScanToTheEnd();
  SetShellExecuteExFunc(StartHeldPass);
  gElevatedExitCode = kPassItemsLeft;
  const HWND ScanLinks[] = {Form->LeftLink(IDC_SCANLABEL), Form->PageControl(IDD_WELCOME, IDC_LABEL2),
                            Form->PageControl(IDD_WELCOME, IDC_SCANPICTURE)};
  // The tray menu as it opens.
  const auto TrayScanOff = [&] {
    Form->TrayPopupMenuPopup();
    return (GetMenuState(Form->TrayMenu(), IDM_STARTSCAN, MF_BYCOMMAND) & MF_GRAYED) != 0;
  };
  const auto NotStartedLogged = [] {
    return ReadFileBytes(GetLogFileName())
               .find("Scan not started: the elevated copy is carrying out this window's list; a scheduled scan runs "
                     "at its next time") != std::string::npos;
  };
  const std::wstring Progress = L"Solving issues: 1 of 4 done... No scan starts until this is done.";
  for (HWND Link : ScanLinks) ASSERT_TRUE(IsWindowEnabled(Link));
  ASSERT_FALSE(TrayScanOff());
  {
    THeldPass Pass;
    ClickLink(Scan(IDC_SOLVELABEL));
    WaitForTheStart();
    ASSERT_TRUE(Form->ElevatedCopyRunning());
    ASSERT_TRUE(PumpUntil([&] { return TextOf(Scan(IDC_SCANDESCLABEL)) == Progress; }, nullptr, 10000))
        << Narrow(TextOf(Scan(IDC_SCANDESCLABEL)));
    for (HWND Link : ScanLinks) EXPECT_FALSE(IsWindowEnabled(Link));
    EXPECT_TRUE(TrayScanOff());
    EXPECT_EQ(gResultsController->ResultsCount(), 0) << "the rows went with the list";

    OpenRestorePage();
    EXPECT_EQ(BackupRows().size(), 2u);
    EXPECT_EQ(TextOf(Restore(IDC_RESTOREDESCLABEL)),
              L"Varnokel is solving issues. When it is done, the list is read again and Undo and Delete can be used.");
    EXPECT_FALSE(IsWindowEnabled(Restore(IDC_UNDOBUTTON)));
    AddEntries(1);  // what the copy backs up meanwhile

    ASSERT_FALSE(NotStartedLogged());
    SendMessageW(Form->Handle(), WM_SCAN_SCHEDULE, 0, 0);
    EXPECT_FALSE(gScanManager) << "no scan while the copy runs";
    EXPECT_TRUE(NotStartedLogged());
    EXPECT_EQ(Form->ActivePage(), IDD_RESTORE);
    EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)), Progress);
    Pass.Go();
    ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  }
  PumpFor(300);
  EXPECT_FALSE(gScanManager) << "nor at its end";
  EXPECT_EQ(gResultsController->ResultsCount(), 3) << "the three items the copy did not reach";
  EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)), L"Items not solved: 3. They are listed again, each with the reason.");
  for (const auto& Threat : Tree().Roots())
    for (const auto& Row : Threat->Children) EXPECT_NE(Row->Data.Note, L"") << Narrow(Row->Data.Caption);
  for (HWND Link : ScanLinks) EXPECT_TRUE(IsWindowEnabled(Link));
  EXPECT_FALSE(TrayScanOff());
  EXPECT_EQ(Form->ActivePage(), IDD_RESTORE);
  WaitForTheRows();
  EXPECT_EQ(BackupRows().size(), 3u) << "the store read again";
  EXPECT_EQ(TextOf(Restore(IDC_RESTOREDESCLABEL)),
            L"Here is a list of changes Varnokel has made to your system. You can undo any changes listed here.");
  EXPECT_TRUE(IsWindowEnabled(Restore(IDC_UNDOBUTTON)));
  DeleteFileW((Data.Path() + kSolveListName).c_str());

  ClickLink(Form->LeftLink(IDC_SCANLABEL));
  ASSERT_TRUE(gScanManager) << "the user's scan runs";
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));
  EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Scan completed");
  EXPECT_EQ(gResultsController->ResultsCount(), 4) << "the held copy removed nothing";
  EXPECT_EQ(ReadFileBytes(GetLogFileName()).find("Exception in the main window"), std::string::npos);
}

TEST_F(MainFormTest, SolveWithNothingCheckedWritesAndStartsNothing) {
  Open();
  ScanToTheEnd();
  Form->UncheckAll();
  Form->SolveCheckedItems();
  EXPECT_EQ(gElevations, 0);
  EXPECT_FALSE(FileExists(Data.Path() + kSolveListName));
  EXPECT_TRUE(IsWindowVisible(Scan(IDC_SOLVELABEL))) << "back to the result actions";
  EXPECT_FALSE(IsWindowVisible(Scan(IDC_PROGRESSBAR)));
  EXPECT_EQ(gResultsController->ResultsCount(), 4);
}

TEST_F(MainFormTest, DeclinedElevationPutsEveryRowBack) {
  Open();
  ScanToTheEnd();
  ClickLink(Scan(IDC_SOLVELABEL));
  EXPECT_EQ(gResultsController->ResultsCount(), 4) << "the rows stay until the copy has started";
  WaitForTheStart();
  EXPECT_EQ(gElevations, 1);
  EXPECT_FALSE(FileExists(Data.Path() + kSolveListName)) << "nothing is removed later without being asked";
  EXPECT_TRUE(IsWindowEnabled(Scan(IDC_SOLVELABEL)));
  EXPECT_EQ(Tree().Roots().size(), 2u);
  EXPECT_EQ(Tree().GetFoundItemsCount(), 4);
  EXPECT_EQ(gResultsController->ResultsCount(), 4);
  EXPECT_EQ(TextOf(Scan(IDC_FOUNDITEMSLABEL)), L"Selected 4 of 4 items");
}

TEST_F(MainFormTest, SolveStreamsTheCheckedItemsAndLearnsHowThePassEnded) {
  Open();
  ScanToTheEnd();
  SetShellExecuteExFunc(StartStandIn);
  gElevatedExitCode = kPassNeedRestart;
  ASSERT_FALSE(NeedRestart());
  // The adware's second file stays unchecked.
  TResultsTree::TNode* Adware = Tree().Roots()[0].get();
  ASSERT_EQ(Adware->Children.size(), 3u);
  TScanProduct* Kept = Adware->Children[1]->Data.Product;
  Tree().ToggleCheck(Adware->Children[1].get());

  ClickLink(Scan(IDC_SOLVELABEL));
  EXPECT_FALSE(IsWindowEnabled(Scan(IDC_SOLVELABEL))) << "one list at a time, from the click on";
  WaitForTheStart();
  ASSERT_EQ(gElevations, 1);
  const std::string List = ReadFileBytes(Data.Path() + kSolveListName);
  std::vector<std::wstring> Streamed;
  size_t Pos = 0;
  while (Pos < List.size()) Streamed.push_back(ReadItemImage(List, Pos)->GetDescription());
  ASSERT_EQ(Streamed.size(), 3u) << "the trojan first (threats from the last), then two adware files";
  EXPECT_EQ(std::count(Streamed.begin(), Streamed.end(), Kept->GetDescription()), 0);

  ASSERT_EQ(Tree().Roots().size(), 1u) << "the emptied threat row goes";
  EXPECT_EQ(Adware->Children.size(), 1u);
  EXPECT_EQ(Adware->Children[0]->Data.Product, Kept);
  EXPECT_EQ(Adware->CheckState, TCheckState::Unchecked);
  EXPECT_EQ(gResultsController->ResultsCount(), 1);
  EXPECT_EQ(gResultsController->FixedCount(), 3);
  EXPECT_EQ(TextOf(Scan(IDC_FOUNDITEMSLABEL)), L"1 malicious items found");
  EXPECT_EQ(gResultsController->GetSpyware(0)->GetPartsCount(), 3) << "the report still lists them";
  EXPECT_FALSE(IsWindowEnabled(Scan(IDC_SOLVELABEL))) << "one list at a time";

  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  EXPECT_TRUE(NeedRestart()) << "the pass's restart flag reached the window";
  EXPECT_TRUE(IsWindowEnabled(Scan(IDC_SOLVELABEL)));
  DeleteFileW((Data.Path() + kSolveListName).c_str());
}

// The real pass leaves two of the four items: one no longer what the scan found (the
// check refuses it), one gone. Their rows come back unchecked with the reason, they do
// not count as solved, and the Scan page says so.
TEST_F(MainFormTest, ARealPassThatLeavesItemsBringsTheirRowsBackWithTheReason) {
  Open();
  ScanToTheEnd();
  ASSERT_EQ(Tree().GetFoundItemsCount(), 4);
  const std::wstring Changed = Files.Path() + L"adware-2.bin", Gone = Files.Path() + L"vnk-test-trojan.bin";
  gBeforePass = [&] {
    WriteFileBytes(Changed, "no longer what the scan found");
    DeleteFileW(Gone.c_str());
  };
  SetShellExecuteExFunc(StartRealPass);
  ClickLink(Scan(IDC_SOLVELABEL));
  WaitForTheStart();
  ASSERT_EQ(gElevations, 1);
  EXPECT_EQ(gResultsController->ResultsCount(), 0) << "all four rows went with the list";
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));

  EXPECT_FALSE(FileExists(Files.Path() + L"vnk-test-adware.bin"));
  EXPECT_FALSE(FileExists(Files.Path() + L"adware-3.bin"));
  EXPECT_TRUE(FileExists(Changed));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 2);
  EXPECT_EQ(gResultsController->ResultsCount(), 2);
  EXPECT_EQ(gResultsController->FixedCount(), 2) << "what was left is not counted as solved";
  std::map<std::wstring, std::wstring> Rows;  // file name: caption
  for (const auto& Threat : Tree().Roots())
    for (const auto& Row : Threat->Children) {
      EXPECT_EQ(Row->CheckState, TCheckState::Unchecked);
      ASSERT_EQ(Row->Data.Caption.compare(0, Files.Path().size(), Files.Path()), 0) << Narrow(Row->Data.Caption);
      Rows[Row->Data.Caption.substr(Files.Path().size())] = Row->Data.Note;
    }
  ASSERT_EQ(Rows.size(), 2u);
  EXPECT_EQ(Rows[L"adware-2.bin"], L"Left alone: it cannot be removed without risk");
  EXPECT_EQ(Rows[L"vnk-test-trojan.bin"], L"The item is not there any more");
  EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)), L"Items not solved: 2. They are listed again, each with the reason.");
}

// Another user made a folder where the window writes its list, and took with folders the
// names the list's new contents and an aside would have (those older versions used for
// this process, which every user can foresee, and the first ones drawn here): Solve,
// clicked, sets the folder aside with what it holds and writes its list under names not
// taken, and the real pass solves and lists every checked item.
TEST_F(MainFormTest, FoldersAtTheNamesOfTheListKeepNoSolveOut) {
  Open();
  ScanToTheEnd();
  ASSERT_EQ(Tree().GetFoundItemsCount(), 4);
  const std::wstring List = Data.Path() + kSolveListName;
  TCountedNameDraws Draws;
  std::vector<std::wstring> Taken;
  for (const wchar_t* Suffix : {kNewSuffix, kAsideSuffix}) {
    Taken.push_back(PidName(List, Suffix));
    for (int Draw = 1; Draw <= 3; ++Draw) Taken.push_back(DrawnName(List, Suffix, Draw));
  }
  for (const std::wstring& At : Taken) ASSERT_TRUE(CreateDirectoryW(At.c_str(), nullptr)) << Narrow(At);
  ASSERT_TRUE(CreateDirectoryW(List.c_str(), nullptr));
  WriteFileBytes(List + L"\\theirs.txt", "another user's");

  SetShellExecuteExFunc(StartRealPass);
  ClickLink(Scan(IDC_SOLVELABEL));
  WaitForTheStart();
  ASSERT_EQ(gElevations, 1) << "the list was written and the pass started";
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  for (const wchar_t* Name : {L"vnk-test-adware.bin", L"vnk-test-trojan.bin", L"adware-2.bin", L"adware-3.bin"})
    EXPECT_FALSE(FileExists(Files.Path() + Name)) << Narrow(Name);
  EXPECT_EQ(TBackupsManager().BackupsCount(), 4);
  EXPECT_EQ(gResultsController->ResultsCount(), 0);

  for (const std::wstring& At : Taken) EXPECT_TRUE(RemoveDirectoryW(At.c_str())) << "left as it stood: " << Narrow(At);
  const std::vector<std::wstring> Aside = NamesIn(Data.Path(), L"solve.dat.*.vnkaside");
  ASSERT_EQ(Aside.size(), 1u) << "the folder is set aside";
  EXPECT_EQ(ReadFileBytes(Data.Path() + Aside[0] + L"\\theirs.txt"), "another user's") << "with what it holds";
  DeleteTree(Data.Path() + Aside[0]);
}

// The real pass over files another program holds: the one in a folder that other users
// may change stays, nothing is registered for it, its row comes back saying why, and the
// Restore page lists no change for it; the one in a folder only administrators change
// goes at the next start of Windows, into the entry the page lists; those nobody holds go
// at once.
TEST_F(MainFormTest, ARealPassLeavesAFileInUseWhereOtherUsersMayChangeItsFolder) {
  TPendingRenamesGuard Renames;
  const std::wstring Shared = Files.Path() + L"shared", Guarded = Files.Path() + L"guarded";
  ASSERT_TRUE(MakeFolderWithAccess(Shared, true));
  ASSERT_TRUE(MakeFolderWithAccess(Guarded, false));
  const std::wstring InShared = Shared + L"\\held.bin", InGuarded = Guarded + L"\\held.bin";
  for (const std::wstring& Held : {InShared, InGuarded})
    ASSERT_TRUE(CopyFileW((Files.Path() + L"vnk-test-trojan.bin").c_str(), Held.c_str(), FALSE));
  Open();
  ScanToTheEnd();
  ASSERT_EQ(Tree().GetFoundItemsCount(), 6);
  std::vector<NWindows::CHandle> Holders;
  gBeforePass = [&] {
    for (const std::wstring& Held : {InShared, InGuarded})
      Holders.emplace_back(CreateFileW(Held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
  };
  SetShellExecuteExFunc(StartRealPass);
  ClickLink(Scan(IDC_SOLVELABEL));
  WaitForTheStart();
  ASSERT_EQ(Holders.size(), 2u);
  for (const std::wstring& Held : {InShared, InGuarded}) {
    ASSERT_FALSE(MoveFileW(Held.c_str(), (Held + L".probe").c_str())) << Narrow(Held) << " cannot be moved now";
  }
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  Holders.clear();

  for (const wchar_t* Name : {L"vnk-test-adware.bin", L"adware-2.bin", L"adware-3.bin", L"vnk-test-trojan.bin"})
    EXPECT_FALSE(FileExists(Files.Path() + Name)) << Narrow(Name) << " nobody held goes at once";
  EXPECT_TRUE(FileExists(InGuarded));
  EXPECT_TRUE(TPendingRenamesGuard::Holds(InGuarded)) << "it goes at the next start of Windows";
  EXPECT_TRUE(FileExists(InShared));
  EXPECT_FALSE(TPendingRenamesGuard::Holds(InShared)) << "nothing is left for the next start";
  ASSERT_EQ(gResultsController->ResultsCount(), 1);
  const auto& Row = Tree().Roots()[0]->Children[0]->Data;
  EXPECT_EQ(Row.Caption, InShared);
  EXPECT_EQ(Row.Note, L"Not removed, because another program is using it: close that program and solve again");
  EXPECT_EQ(TextOf(Scan(IDC_SCANDESCLABEL)), L"Items not solved: 1. They are listed again, each with the reason.");

  OpenRestorePage();
  const std::vector<std::wstring> Rows = BackupRows();
  EXPECT_EQ(Rows.size(), 5u);
  const auto Listing = [&](const std::wstring& Path) {
    return std::count_if(Rows.begin(), Rows.end(),
                         [&](const std::wstring& Text) { return Text.find(Path) != std::wstring::npos; });
  };
  for (const wchar_t* Name : {L"vnk-test-adware.bin", L"adware-2.bin", L"adware-3.bin", L"vnk-test-trojan.bin"})
    EXPECT_EQ(Listing(Files.Path() + Name), 1) << Narrow(Name);
  EXPECT_EQ(Listing(InGuarded), 1) << "its file arrives at the next start of Windows";
  EXPECT_EQ(Listing(InShared), 0) << "no change was made to it";
}

// Undo and Delete on the Restore page through the real pass: an entry another user
// edited is kept and its row says why; its Delete takes it from the store.
TEST_F(MainFormTest, ARealRestoreKeepsAnEditedEntryWithItsReasonAndDeletesIt) {
  const std::wstring Kept = Files.Path() + L"adware-2.bin", Back = Files.Path() + L"adware-3.bin";
  {
    TBackupsManager Store;
    for (const std::wstring& Path : {Back, Kept}) {
      TFileProduct Item(Path);
      ASSERT_TRUE(Item.Backup(Store));
      Item.Solve();
      ASSERT_FALSE(FileExists(Path));
    }
  }
  // Another user points the second entry elsewhere.
  TStrictIni Ini;
  DWORD Error;
  ASSERT_EQ(Ini.LoadFromFile(TBackupsManager::IniFileName(), Error), TStrictIni::TLoad::Loaded);
  Ini.WriteString(L"1", L"FilePath", L"C:\\windows\\system32\\vnk-planted.dll");
  ASSERT_TRUE(Ini.SaveToFile(TBackupsManager::IniFileName(), Error));

  Open();
  SetShellExecuteExFunc(StartRealPass);
  OpenRestorePage();
  HWND List = Restore(IDC_BACKUPSLISTBOX);
  ASSERT_EQ(ListView_GetItemCount(List), 2);
  ClickCheckBox(List, 0);
  ClickCheckBox(List, 1);
  SendMessageW(Restore(IDC_UNDOBUTTON), BM_CLICK, 0, 0);
  WaitForTheStart();
  ASSERT_EQ(gElevations, 1);
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  WaitForTheRows();

  EXPECT_TRUE(FileExists(Back));
  EXPECT_FALSE(FileExists(L"C:\\windows\\system32\\vnk-planted.dll"));
  const std::vector<std::wstring> Rows = BackupRows();
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_TRUE(ShowsWhole(0, L"Kept: the backup does not match the record made when it was saved \u2014 "))
      << Narrow(Rows[0]);
  EXPECT_NE(Rows[0].find(Kept), std::wstring::npos) << "then what it is";
  EXPECT_EQ(TextOf(Restore(IDC_RESTOREDESCLABEL)), L"Changes not undone: 1. They stay listed, each with the reason.");

  ClickCheckBox(List, 0);
  SendMessageW(Restore(IDC_DELETEBUTTON), BM_CLICK, 0, 0);
  WaitForTheStart();
  ASSERT_EQ(gElevations, 2);
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  WaitForTheRows();
  EXPECT_EQ(ListView_GetItemCount(List), 0);
  EXPECT_EQ(TextOf(Restore(IDC_RESTOREDESCLABEL)),
            L"Here is a list of changes Varnokel has made to your system. You can undo any changes listed here.")
      << "nothing was kept this time";
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
  EXPECT_TRUE(BackupRecordCodes().empty());
  EXPECT_FALSE(FileExists(Kept)) << "a deleted backup gives nothing back";
}

// Two files whose folder the later of their solves emptied and removed, undone on the
// Restore page through the real pass: while another user's folder stands in its stead,
// both are kept, each row beginning with the reason, whole; once that folder is gone,
// the next Undo brings both back, the folder made again by the undo.
TEST_F(MainFormTest, ARealUndoSaysWhenAnotherUserMadeAFolderOfItsWayAnew) {
  const std::wstring D = Files.Path() + L"X\\D", X = D + L"\\E\\x.bin", K = D + L"\\k.bin";
  for (const std::wstring& Folder : {Files.Path() + L"X", D, D + L"\\E"})
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
  WriteFileBytes(X, "x");
  WriteFileBytes(K, "k");
  const NWindows::CFileIdentity Before = FolderIdentity(D);
  for (const std::wstring& Path : {X, K}) {
    TBackupsManager Store;
    TFileProduct Item(Path);
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
    ASSERT_TRUE(Item.Outcome().Solved());
  }
  ASSERT_FALSE(FileExists(D)) << "the second solve emptied it and took it";
  ASSERT_NO_FATAL_FAILURE(MakeFolderAnew(D, Before));
  ASSERT_NO_FATAL_FAILURE(GiveToAnotherUser(D));

  Open();
  SetShellExecuteExFunc(StartRealPass);
  OpenRestorePage();
  HWND List = Restore(IDC_BACKUPSLISTBOX);
  const auto UndoBoth = [&] {
    ASSERT_EQ(ListView_GetItemCount(List), 2);
    ClickCheckBox(List, 0);
    ClickCheckBox(List, 1);
    SendMessageW(Restore(IDC_UNDOBUTTON), BM_CLICK, 0, 0);
    WaitForTheStart();
    ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
    WaitForTheRows();
  };
  ASSERT_NO_FATAL_FAILURE(UndoBoth());
  EXPECT_EQ(gElevations, 1);
  EXPECT_FALSE(FileExists(X));
  EXPECT_FALSE(FileExists(K));
  ASSERT_EQ(ListView_GetItemCount(List), 2);
  for (int Row = 0; Row < 2; ++Row)
    EXPECT_TRUE(ShowsWhole(Row, L"Kept: a folder on its way back was made anew by another user"))
        << Narrow(BackupRows()[static_cast<size_t>(Row)]);
  EXPECT_EQ(TextOf(Restore(IDC_RESTOREDESCLABEL)), L"Changes not undone: 2. They stay listed, each with the reason.");

  ASSERT_TRUE(RemoveDirectoryW(D.c_str())) << "an administrator takes the other user's folder away";
  ASSERT_NO_FATAL_FAILURE(UndoBoth());
  EXPECT_EQ(ReadFileBytes(X), "x");
  EXPECT_EQ(ReadFileBytes(K), "k");
  EXPECT_EQ(ListView_GetItemCount(List), 0);
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
}

TEST_F(MainFormTest, UndoAndDeleteWorkFromTheHighestIndexDown) {
  AddEntries(6);
  Open();
  OpenRestorePage();
  HWND List = Restore(IDC_BACKUPSLISTBOX);
  ASSERT_EQ(ListView_GetItemCount(List), 6);
  EXPECT_EQ(BackupRows()[3], L"entry 3");

  // Declined: the list file goes, the page stays as it was.
  ClickCheckBox(List, 2);
  ClickCheckBox(List, 5);
  ASSERT_TRUE(ListView_GetCheckState(List, 5));
  SendMessageW(Restore(IDC_UNDOBUTTON), BM_CLICK, 0, 0);
  WaitForTheStart();
  EXPECT_EQ(gElevations, 1);
  EXPECT_FALSE(FileExists(Data.Path() + kRestoreListName));
  EXPECT_EQ(ListView_GetItemCount(List), 6);
  EXPECT_TRUE(IsWindowEnabled(Restore(IDC_UNDOBUTTON)));

  SetShellExecuteExFunc(StartStandIn);
  SendMessageW(Restore(IDC_UNDOBUTTON), BM_CLICK, 0, 0);
  EXPECT_EQ(ReadFileBytes(Data.Path() + kRestoreListName), EncodeRestoreList({5, 2})) << "the entries' codes";
  EXPECT_EQ(ListView_GetItemCount(List), 6) << "the rows stay until the copy has started";
  WaitForTheStart();
  EXPECT_EQ(BackupRows(), (std::vector<std::wstring>{L"entry 0", L"entry 1", L"entry 3", L"entry 4"}));
  EXPECT_FALSE(IsWindowEnabled(Restore(IDC_DELETEBUTTON)))
      << "no further Undo or Delete before the page knows the store again";
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  WaitForTheRows();
  EXPECT_EQ(ListView_GetItemCount(List), 6) << "refilled from the store (the stand-in restored nothing)";
  EXPECT_FALSE(ListView_GetCheckState(List, 5)) << "read afresh, every row starts unchecked";
  EXPECT_TRUE(IsWindowEnabled(Restore(IDC_DELETEBUTTON)));
  DeleteFileW((Data.Path() + kRestoreListName).c_str());

  // Delete goes to the elevated copy too: the store lets only administrators write.
  ClickCheckBox(List, 0);
  ClickCheckBox(List, 1);
  SendMessageW(Restore(IDC_DELETEBUTTON), BM_CLICK, 0, 0);
  WaitForTheStart();
  EXPECT_EQ(gElevations, 3);
  EXPECT_EQ(ReadFileBytes(Data.Path() + kRestoreListName), EncodeRestoreList({1, 0}, TRestoreAction::Delete));
  EXPECT_EQ(BackupRows(), (std::vector<std::wstring>{L"entry 2", L"entry 3", L"entry 4", L"entry 5"}));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 6) << "the window itself deletes nothing";
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  DeleteFileW((Data.Path() + kRestoreListName).c_str());
}

TEST_F(MainFormTest, OneElevatedCopyRunsAtATime) {
  AddEntries(3);
  Open();
  ScanToTheEnd();
  SetShellExecuteExFunc(StartStandIn);
  HWND Solve = Scan(IDC_SOLVELABEL);
  HWND Undo = Restore(IDC_UNDOBUTTON);
  HWND Delete = Restore(IDC_DELETEBUTTON);
  HWND List = Restore(IDC_BACKUPSLISTBOX);
  const auto StoreCount = [] { return TBackupsManager().BackupsCount(); };

  // A restore copy runs (its end is not learnt before the messages are pumped): no
  // solve list is written and no entry is deleted by a position it may have moved.
  OpenRestorePage();
  ClickCheckBox(List, 0);
  Form->UndoButtonClick();
  WaitForTheStart();
  ASSERT_EQ(gElevations, 1);
  ASSERT_TRUE(Form->ElevatedCopyRunning());
  EXPECT_FALSE(IsWindowEnabled(Solve));
  EXPECT_FALSE(IsWindowEnabled(Undo));
  EXPECT_FALSE(IsWindowEnabled(Delete));
  ASSERT_EQ(Tree().GetFoundItemsCount(), 4) << "a solve would have something to write";
  Form->SolveCheckedItems();
  EXPECT_EQ(gElevations, 1);
  EXPECT_FALSE(FileExists(Data.Path() + kSolveListName));
  EXPECT_EQ(gResultsController->ResultsCount(), 4);
  ClickCheckBox(List, 0);
  ASSERT_TRUE(ListView_GetCheckState(List, 0));
  Form->DeleteButtonClick();
  EXPECT_EQ(StoreCount(), 3);
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  WaitForTheRows();
  EXPECT_TRUE(IsWindowEnabled(Solve));
  EXPECT_TRUE(IsWindowEnabled(Undo));
  EXPECT_TRUE(IsWindowEnabled(Delete));
  DeleteFileW((Data.Path() + kRestoreListName).c_str());

  // A solve copy runs: no restore list is written, nothing is deleted.
  Form->SolveCheckedItems();
  WaitForTheStart();
  ASSERT_EQ(gElevations, 2);
  ASSERT_TRUE(Form->ElevatedCopyRunning());
  EXPECT_FALSE(IsWindowEnabled(Undo));
  EXPECT_FALSE(IsWindowEnabled(Delete));
  OpenRestorePage();
  ASSERT_EQ(ListView_GetItemCount(List), 3);
  EXPECT_FALSE(IsWindowEnabled(Undo)) << "read while the solve copy runs";
  ClickCheckBox(List, 1);
  ASSERT_TRUE(ListView_GetCheckState(List, 1));
  Form->UndoButtonClick();
  EXPECT_EQ(gElevations, 2);
  EXPECT_FALSE(FileExists(Data.Path() + kRestoreListName));
  Form->DeleteButtonClick();
  EXPECT_EQ(StoreCount(), 3);
  EXPECT_EQ(ListView_GetItemCount(List), 3);
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  WaitForTheRows();
  EXPECT_TRUE(IsWindowEnabled(Undo));
  DeleteFileW((Data.Path() + kSolveListName).c_str());
}

TEST_F(MainFormTest, AnUnwatchedRestoreLeavesUndoAndDeleteOff) {
  AddEntries(3);
  Open();
  SetShellExecuteExFunc(StartUnseen);
  OpenRestorePage();
  HWND List = Restore(IDC_BACKUPSLISTBOX);
  ClickCheckBox(List, 0);
  Form->UndoButtonClick();
  WaitForTheStart();
  ASSERT_EQ(gElevations, 1);
  ASSERT_FALSE(Form->ElevatedCopyRunning()) << "the copy's end cannot be learnt";
  EXPECT_EQ(ListView_GetItemCount(List), 2);
  EXPECT_FALSE(IsWindowEnabled(Restore(IDC_UNDOBUTTON)));
  EXPECT_FALSE(IsWindowEnabled(Restore(IDC_DELETEBUTTON)));
  EXPECT_TRUE(IsWindowEnabled(Scan(IDC_SOLVELABEL)));
  // Shown afresh, the rows still need not name the entries the copy leaves.
  OpenRestorePage();
  ASSERT_EQ(ListView_GetItemCount(List), 3);
  ClickCheckBox(List, 1);
  ASSERT_TRUE(ListView_GetCheckState(List, 1));
  Form->DeleteButtonClick();
  EXPECT_EQ(TBackupsManager().BackupsCount(), 3);
  EXPECT_FALSE(IsWindowEnabled(Restore(IDC_DELETEBUTTON)));
  DeleteFileW((Data.Path() + kRestoreListName).c_str());
}

TEST_F(MainFormTest, TrayMenuAndIconShowAndHideTheWindow) {
  Open({L"-SCAN"});
  EXPECT_FALSE(IsWindowVisible(Form->Handle())) << "a start with -scan (any case) stays in the tray";
  wchar_t Caption[64];
  const auto MenuCaption = [&](int Id) {
    GetMenuStringW(Form->TrayMenu(), Id, Caption, 64, MF_BYCOMMAND);
    return std::wstring(Caption);
  };
  Form->TrayPopupMenuPopup();
  EXPECT_EQ(MenuCaption(IDM_OPEN), L"&Show");
  EXPECT_EQ(MenuCaption(IDM_STARTSCAN), L"Scan");
  EXPECT_EQ(MenuCaption(IDM_OPTIONS), L"O&ptions...");
  EXPECT_EQ(MenuCaption(IDM_WEBSITE), L"&Tools");
  EXPECT_EQ(MenuCaption(IDM_EXIT), L"&Exit");
  EXPECT_EQ(GetMenuItemCount(Form->TrayMenu()), 7);

  Form->TrayIconMouseDown();
  EXPECT_TRUE(IsWindowVisible(Form->Handle())) << "the first left click after a start in the tray shows it";
  Form->TrayPopupMenuPopup();
  EXPECT_EQ(MenuCaption(IDM_OPEN), L"&Hide");
  Form->OpenMenuItemClick();
  EXPECT_FALSE(IsWindowVisible(Form->Handle()));
  SendMessageW(Form->Handle(), WM_SHOW_APP, 0, 0);
  EXPECT_TRUE(IsWindowVisible(Form->Handle()));
  Form->Website1Click();
  EXPECT_EQ(Form->ActivePage(), IDD_TOOLS);
  Form->Options1Click();
  EXPECT_EQ(Form->ActivePage(), IDD_CUSTOMIZE);
}

TEST_F(MainFormTest, AScheduledStartScansWithTheScheduleSettingsInTheTray) {
  TOptions Options;
  Options.SetOption(L"ScheduleScanMode", 2);
  Options.SetOption(L"ScanMode", 1);
  Open({L"-scan_schedule"});
  EXPECT_FALSE(IsWindowVisible(Form->Handle()));
  ASSERT_TRUE(gScanManager) << "the switch starts the scheduled scan";
  EXPECT_EQ(TextOf(Scan(IDC_PAGEHEADING)), L"Deep scanning...");
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));
  EXPECT_EQ(gResultsController->ResultsCount(), 4);
}
