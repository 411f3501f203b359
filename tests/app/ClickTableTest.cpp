// The scanner window as a person uses it: every link, button and menu command that
// leads to a page or a dialog, clicked through its control (a mouse press and release
// on a link or picture, BM_CLICK on a button, the tray menu's command as the menu sends
// it), with settings stored that differ from every default, so a page that shows
// without loading what is stored gives itself away. Then the Scan page's actions and
// the rows of the results tree, clicked where they are drawn. The web links' addresses
// are the help tests' part (MainFormHelpUpdateTest.cpp).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <map>

#include "app/common/AppTexts.h"
#include "app/common/CoreIni.h"
#include "app/common/Links.h"
#include "app/results/ResultsController.h"
#include "app/settings/ScanScope.h"
#include "app/window/MainForm.h"
#include "app/window/SettingsResource.h"
#include "TestSupport.h"
#include "app/update/WebUpdate.h"
#include "WindowTest.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "app/window/resource.h"
#include "scan/ScanManager.h"
#include "scan/ScanPathes.h"
#include "system/Elevation.h"
#include "system/Restart.h"

using namespace vnktest;

namespace {

// A modal dialog that a click opens is noted by its title and closed as its Cancel
// button would close it.
std::wstring gDialogTitle;

void CALLBACK CloseDialog(HWND, UINT, UINT_PTR Timer, DWORD) {
  HWND Dialog = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND Window, LPARAM Found) -> BOOL {
        wchar_t Class[16] = L"";
        GetClassNameW(Window, Class, 16);
        if (!IsWindowVisible(Window) || wcscmp(Class, L"#32770") != 0) return TRUE;
        *reinterpret_cast<HWND*>(Found) = Window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&Dialog));
  if (!Dialog) return;
  KillTimer(nullptr, Timer);
  gDialogTitle = TextOf(Dialog);
  PostMessageW(Dialog, WM_COMMAND, IDCANCEL, 0);
}

// An update host that takes the connection and never answers: the update stays busy
// until it is cancelled.
class TSilentServer {
public:
  TSilentServer() {
    WSADATA Data;
    WSAStartup(MAKEWORD(2, 2), &Data);
    FSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in At{};
    At.sin_family = AF_INET;
    At.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int Size = sizeof(At);
    if (bind(FSocket, reinterpret_cast<sockaddr*>(&At), Size) == 0 && listen(FSocket, 4) == 0 &&
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&At), &Size) == 0)
      Port = ntohs(At.sin_port);
  }
  ~TSilentServer() {
    closesocket(FSocket);
    WSACleanup();
  }
  int Port = 0;

private:
  SOCKET FSocket = INVALID_SOCKET;
};

// Where the left strip's links and the tray menu's commands are in the table.
constexpr int kStrip = -1;
constexpr int kTray = -2;

struct TClick {
  int Page;  // a page, kStrip or kTray
  int Id;
};

std::map<std::wstring, std::wstring> StoredOptions() {
  std::vector<wchar_t> Section(65536);
  const DWORD Length = GetPrivateProfileSectionW(L"Options", Section.data(), static_cast<DWORD>(Section.size()),
                                                 TOptions::GetFileName().c_str());
  std::map<std::wstring, std::wstring> Result;
  for (const wchar_t* Line = Section.data(); Line < Section.data() + Length && *Line; Line += wcslen(Line) + 1) {
    const std::wstring Text = Line;
    const size_t Equals = Text.find(L'=');
    if (Equals != std::wstring::npos) Result[Text.substr(0, Equals)] = Text.substr(Equals + 1);
  }
  return Result;
}

class ClickTable : public TWindowTest {
protected:
  void SetUp() override {
    TWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ResetStandIns();
    gDialogTitle.clear();
    SetShellOpenFunc(RecordShellOpen);
    SetShellExecuteExFunc(DeclineElevation);
    SetRestartFuncs(AnswerBox, nullptr);
    TVarnokelMainForm::SetMessageBoxFunc(AnswerBox);
    ASSERT_NE(Silent.Port, 0) << "the silent update host listens";
    WriteFileBytes(GetCoreIniPath(), "[SYSTEM]\r\nHelpHomePageLink=https://h.example/\r\n"
                                     "HelpContectLink=https://h.example/contents\r\n"
                                     "HelpHowTosTutorialVideosLink=https://h.example/howtos\r\n"
                                     "HelpMoreFreeToolsLink=https://h.example/tools\r\n"
                                     "HelpCheckForUpdatesLink=https://h.example/updates\r\n"
                                     "HelpSupportLink=https://h.example/support\r\n"
                                     "UpdateURL=http://127.0.0.1:" + std::to_string(Silent.Port) +
                                         "/VarnokUpdateDB/webupdate.xml\r\n");
  }

  void TearDown() override {
    if (Form && Form->WebUpdate().Busy()) {
      Form->WebUpdate().Stop();
      PumpUntil([this] { return !Form->WebUpdate().Busy(); });
    }
    TWindowTest::TearDown();
    DeleteFileW(GetCoreIniPath().c_str());
    TVarnokelMainForm::SetMessageBoxFunc(nullptr);
    SetRestartFuncs(nullptr, nullptr);
    SetShellExecuteExFunc(nullptr);
    SetShellOpenFunc(nullptr);
  }

  // Settings unlike every default of the pages, and written in full, as a save of each
  // page writes them: a save that stores only what changed leaves all others alone.
  void StoreSettings() {
    TOptions Options;
    Options.SetOption(L"LastScan", TDateTime(45000.5));
    Options.SetOption(L"LastUpdate", TDateTime(45100.25));
    Options.SetOption(L"KnownSpywares", L"1234");
    const bool Areas[] = {false, true, false, true, false, true, false};
    for (int I = 0; I < kScopeAreaCount; ++I) {
      const std::wstring Key = ScopeAreaKey(static_cast<TScopeArea>(I));
      Options.SetOption(Key, Areas[I]);
      Options.SetOption(L"Schedule" + Key, !Areas[I]);
    }
    for (const wchar_t* Prefix : {L"", L"Schedule"}) {
      Options.SetOption(std::wstring(Prefix) + L"ScanMode", 2);
      Options.SetOption(std::wstring(Prefix) + L"ScanRegion", 2);
      // The drive of the Windows folder: what "C: drive only" stores.
      TScanPathes Pathes;
      Pathes.AddPath(WindowsDrive());
      Pathes.Save(Options, Prefix);
    }
    Options.SetOption(L"MaxFileSize", L"7");
    Options.SetOption(L"ScheduleMaxFileSize", L"9");
    // Both schedules off, monthly on the 20th at 7:00.
    Options.SetOption(L"Schedule", false);
    Options.SetOption(L"UpdateSchedule", false);
    for (const wchar_t* Prefix : {L"Schedule", L"Update"}) {
      Options.SetOption(std::wstring(Prefix) + L"Period", 2);
      Options.SetOption(std::wstring(Prefix) + L"Day", 20);
      Options.SetOption(std::wstring(Prefix) + L"Time", 7);
    }
    Options.SetOption(L"UpdateRemindPeriod", 4);
  }

  static std::wstring WindowsDrive() {
    wchar_t Folder[MAX_PATH];
    GetWindowsDirectoryW(Folder, MAX_PATH);
    return std::wstring(Folder, 2) + L"\\";
  }

  void Opened() override { Form->OnScheduleUpdated = [] {}; }

  HWND Control(int Page, int Id) const { return Page == kStrip ? Form->LeftLink(Id) : Form->PageControl(Page, Id); }

  // One click as the control gets it: the tray menu's command as the menu sends it,
  // BM_CLICK for a button, else the mouse pressed and released in its middle. The
  // control must be there to be clicked.
  void Click(const TClick& C) {
    if (C.Page == kTray) {
      ASSERT_NE(GetMenuState(Form->TrayMenu(), C.Id, MF_BYCOMMAND), static_cast<UINT>(-1)) << C.Id;
      SendMessageW(Form->Handle(), WM_COMMAND, MAKEWPARAM(C.Id, 0), 0);
      return;
    }
    HWND Target = Control(C.Page, C.Id);
    ASSERT_TRUE(IsWindow(Target)) << C.Page << "/" << C.Id;
    ASSERT_TRUE(IsWindowVisible(Target) && IsWindowEnabled(Target)) << C.Page << "/" << C.Id << " can be clicked";
    wchar_t Class[32] = L"";
    GetClassNameW(Target, Class, 32);
    if (_wcsicmp(Class, L"Button") == 0) {
      SendMessageW(Target, BM_CLICK, 0, 0);
      return;
    }
    RECT R;
    GetClientRect(Target, &R);
    const LPARAM Middle = MAKELPARAM(R.right / 2, R.bottom / 2);
    SendMessageW(Target, WM_LBUTTONDOWN, MK_LBUTTON, Middle);
    SendMessageW(Target, WM_LBUTTONUP, 0, Middle);
  }

  // A click that opens a modal dialog: what the dialog was called.
  std::wstring ClickToDialog(const TClick& C) {
    gDialogTitle.clear();
    SetTimer(nullptr, 0, 50, CloseDialog);
    Click(C);
    return gDialogTitle;
  }

  // ---- what the pages must show of the stored settings ----

  void ShowsWelcome() {
    TOptions Options;
    EXPECT_EQ(TextOf(Control(IDD_WELCOME, IDC_LASTSCANLABEL)), Options.GetDateTimeStr(L"LastScan", L"?"));
    EXPECT_EQ(TextOf(Control(IDD_WELCOME, IDC_LASTUPDATELABEL)), Options.GetDateTimeStr(L"LastUpdate", L"?"));
    EXPECT_EQ(TextOf(Control(IDD_WELCOME, IDC_DATABASECOUNTLABEL)), L"1234");
  }

  void ShowsCustomize() {
    const int P = IDD_CUSTOMIZE;
    const int Areas[] = {IDC_FILESCHECKBOX, IDC_REGCHECKBOX,     IDC_PROCSCHECKBOX, IDC_COOKIESCHECKBOX,
                         IDC_FOLDERSCHECKBOX, IDC_NONMALICIOUSCHECKBOX, IDC_HOSTSCHECKBOX};
    for (int I = 0; I < 7; ++I) EXPECT_EQ(Checked(Control(P, Areas[I])), I % 2 == 1) << Areas[I];
    EXPECT_EQ(TextOf(Control(P, IDC_MAXFILESIZEEDIT)), L"7");
    EXPECT_TRUE(Checked(Control(P, IDC_DEEPRADIOBUTTON)));
    EXPECT_TRUE(Checked(Control(P, IDC_CDRIVERADIOBUTTON)));
    EXPECT_TRUE(IsWindowEnabled(Control(P, IDC_SELECTAREALABEL))) << "deep: the region can be chosen";
    EXPECT_FALSE(IsWindowEnabled(Control(P, IDC_SCANSAVEBUTTON)));
    EXPECT_FALSE(IsWindowEnabled(Control(P, IDC_SCANCANCELBUTTON)));
  }

  void ShowsScanSchedule() {
    const int P = IDD_SCANSCHEDULE;
    EXPECT_FALSE(Checked(Control(P, IDC_SCANSCHEDULECHECKBOX)));
    EXPECT_EQ(SelectedText(Control(P, IDC_SCANPERIODCOMBOBOX)), L"Monthly");
    EXPECT_EQ(SelectedText(Control(P, IDC_SCANDAYCOMBOBOX)), L"20");
    EXPECT_EQ(SendMessageW(Control(P, IDC_SCANTIMECOMBOBOX), CB_GETCURSEL, 0, 0), 7);
    // The schedule's areas are the other way round from the Customize page's.
    EXPECT_TRUE(Checked(Control(P, IDC_SCANSCHEDULEFILESCHECKBOX)));
    EXPECT_FALSE(Checked(Control(P, IDC_SCANSCHEDULEREGCHECKBOX)));
    EXPECT_EQ(TextOf(Control(P, IDC_SCANSCHEDULEMAXFILESIZEEDIT)), L"9");
    EXPECT_TRUE(Checked(Control(P, IDC_SCANSCHEDULEDEEPRADIOBUTTON)));
    EXPECT_TRUE(Checked(Control(P, IDC_SCANSCHEDULECDRIVERADIOBUTTON)));
    EXPECT_FALSE(IsWindowEnabled(Control(P, IDC_SCANPERIODCOMBOBOX))) << "the schedule is off";
    EXPECT_FALSE(IsWindowEnabled(Control(P, IDC_SCANSCHEDULESAVEBUTTON)));
  }

  void ShowsUpdateSettings() {
    const int P = IDD_UPDATESETTINGS;
    EXPECT_EQ(SelectedText(Control(P, IDC_UPDATEREMINDPERIODCOMBOBOX)), L"1 month");
    EXPECT_TRUE(IsWindowEnabled(Control(P, IDC_UPDATEREMINDPERIODCOMBOBOX))) << "no schedule: reminders";
    EXPECT_FALSE(Checked(Control(P, IDC_UPDATESCHEDULECHECKBOX)));
    EXPECT_EQ(SelectedText(Control(P, IDC_UPDATEPERIODCOMBOBOX)), L"Monthly");
    EXPECT_EQ(SelectedText(Control(P, IDC_UPDATEDAYCOMBOBOX)), L"20");
    EXPECT_EQ(SendMessageW(Control(P, IDC_UPDATETIMECOMBOBOX), CB_GETCURSEL, 0, 0), 7);
    EXPECT_EQ(TextOf(Control(P, IDC_CUSTOMIZELASTUPDATELABEL)), TOptions().GetDateTimeStr(L"LastUpdate", L"?"));
    EXPECT_FALSE(IsWindowEnabled(Control(P, IDC_UPDATESAVESETTINGSBUTTON)));
    EXPECT_FALSE(IsWindowEnabled(Control(P, IDC_UPDATECANCELSETTINGSBUTTON)));
  }

  void ShowsBackups(int Count) {
    HWND List = Control(IDD_RESTORE, IDC_BACKUPSLISTBOX);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(Control(IDD_RESTORE, IDC_UNDOBUTTON)) != FALSE; }))
        << "the store is read";
    ASSERT_EQ(ListView_GetItemCount(List), Count);
    TBackupsManager Store;
    ASSERT_EQ(Store.BackupsCount(), Count);
    for (int I = 0; I < Count; ++I) {
      wchar_t Text[256] = L"";
      ListView_GetItemText(List, I, 0, Text, 256);
      EXPECT_EQ(Text, Store.GetBackupedString(I, L"Desc")) << I;
    }
  }

  TSilentServer Silent;
};

}  // namespace

TEST_F(ClickTable, EveryWayToAPageShowsWhatIsStored) {
  StoreSettings();
  {
    TBackupsManager Store;
    for (const wchar_t* Desc : {L"C:\\Program Files\\VnkTest\\toolbar.dll", L"HKEY_CURRENT_USER\\Software\\VnkTest"}) {
      Store.NewEntry(L"TFileProduct", Desc);
      Store.CommitEntry({});
    }
  }
  Open();
  ASSERT_EQ(Form->ActivePage(), IDD_WELCOME);

  struct TRow {
    const char* Name;
    std::vector<TClick> Clicks;  // the way there; the last is the click the row is about
    int Shows;                   // the page that must show
    std::function<void()> Check;
  };
  const TClick Status{kStrip, IDC_LABELSTATUS}, Customize{kStrip, IDC_CUSTOMIZELABEL},
      UpdateOnline{kStrip, IDC_UPDATEONLINELABEL}, Configure{IDD_CUSTOMIZE, IDC_CONFIGURESCHEDULERLABEL};
  const std::function<void()> Welcome = [&] { ShowsWelcome(); }, Customized = [&] { ShowsCustomize(); },
                              Schedule = [&] { ShowsScanSchedule(); }, Backups = [&] { ShowsBackups(2); };
  const TRow Rows[] = {
      {"left strip: Status", {{kStrip, IDC_LABELTOOLS}, Status}, IDD_WELCOME, Welcome},
      {"left strip: Customize scan", {Customize}, IDD_CUSTOMIZE, Customized},
      {"left strip: Restore changes", {{kStrip, IDC_RESTORELABEL}}, IDD_RESTORE, Backups},
      {"left strip: Tools", {{kStrip, IDC_LABELTOOLS}}, IDD_TOOLS, nullptr},
      {"left strip: Help", {{kStrip, IDC_LABELOPTIONS}}, IDD_HELP, nullptr},
      {"left strip: Get support", {{kStrip, IDC_GETSUPPORTLABEL}}, IDD_GETSUPPORT, nullptr},
      {"left strip: Update online", {UpdateOnline}, IDD_UPDATEMAIN, nullptr},
      {"welcome: Customize scan", {Status, {IDD_WELCOME, IDC_LABEL11}}, IDD_CUSTOMIZE, Customized},
      {"welcome: Customize picture", {Status, {IDD_WELCOME, IDC_CUSTOMIZEPICTURE}}, IDD_CUSTOMIZE, Customized},
      {"welcome: Restore changes", {Status, {IDD_WELCOME, IDC_LABEL12}}, IDD_RESTORE, Backups},
      {"welcome: Restore picture", {Status, {IDD_WELCOME, IDC_RESTOREPICTURE}}, IDD_RESTORE, Backups},
      {"customize: Configure scheduled scanning", {Customize, Configure}, IDD_SCANSCHEDULE, Schedule},
      {"update: Change update settings",
       {UpdateOnline, {IDD_UPDATEMAIN, IDC_CHANGEUPDATESETTINGSLABEL}},
       IDD_UPDATESETTINGS,
       [&] { ShowsUpdateSettings(); }},
      {"update: Update online now",
       {UpdateOnline, {IDD_UPDATEMAIN, IDC_STARTINETUPDATELABEL}},
       IDD_UPDATEPROGRESS,
       [&] { EXPECT_TRUE(Form->WebUpdate().Busy()) << "waiting for the silent host"; }},
      {"update progress: Cancel",
       {{IDD_UPDATEPROGRESS, IDC_UPDATECANCELBUTTON}},
       IDD_UPDATEMAIN,
       [&] { EXPECT_TRUE(PumpUntil([&] { return !Form->WebUpdate().Busy(); }, Form.get(), 10000)); }},
      {"tray: Options...", {{kStrip, IDC_LABELTOOLS}, {kTray, IDM_OPTIONS}}, IDD_CUSTOMIZE, Customized},
      {"tray: Tools", {Status, {kTray, IDM_WEBSITE}}, IDD_TOOLS, nullptr},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    for (const TClick& C : Row.Clicks) {
      Click(C);
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Form->ActivePage(), Row.Shows);
    EXPECT_TRUE(IsWindowVisible(Form->Page(Row.Shows)));
    if (Row.Check) Row.Check();
  }

  // Links and pictures that open a dialog over the page they are on.
  struct TDialogRow {
    const char* Name;
    std::vector<TClick> Clicks;
    int Stays;
    std::wstring Title;
  };
  const TDialogRow Dialogs[] = {
      {"customize: Select custom scan area",
       {Customize, {IDD_CUSTOMIZE, IDC_SELECTAREALABEL}},
       IDD_CUSTOMIZE,
       L"Select Area"},
      {"schedule: Select custom scan area",
       {Customize, Configure, {IDD_SCANSCHEDULE, IDC_SCANSCHEDULECHECKBOX},
        {IDD_SCANSCHEDULE, IDC_SCANSCHEDULESELECTAREALABEL}},
       IDD_SCANSCHEDULE,
       L"Select Area"},
      {"help: About", {{kStrip, IDC_LABELOPTIONS}, {IDD_HELP, IDC_LABEL32}}, IDD_HELP, L"About Varnokel"},
      {"help: About picture",
       {{kStrip, IDC_LABELOPTIONS}, {IDD_HELP, IDC_HELPPICTURE1 + 6}},
       IDD_HELP,
       L"About Varnokel"},
  };
  for (const TDialogRow& Row : Dialogs) {
    SCOPED_TRACE(Row.Name);
    for (size_t I = 0; I + 1 < Row.Clicks.size(); ++I) Click(Row.Clicks[I]);
    EXPECT_EQ(ClickToDialog(Row.Clicks.back()), Row.Title);
    EXPECT_EQ(Form->ActivePage(), Row.Stays);
  }
  EXPECT_TRUE(Checked(Control(IDD_SCANSCHEDULE, IDC_SCANSCHEDULECUSTOMAREARADIOBUTTON)))
      << "the link chose the custom area";

  // The Help page's pictures go where their links go.
  const std::pair<int, const wchar_t*> Pictures[] = {
      {0, L"https://h.example/contents"}, {1, L"https://h.example/howtos"}, {2, L"https://h.example/"},
      {3, L"https://h.example/tools"},    {4, L"https://h.example/updates"}, {5, L"https://h.example/support"}};
  for (const auto& Picture : Pictures) {
    gShellCalls.clear();
    Click({IDD_HELP, IDC_HELPPICTURE1 + Picture.first});
    ASSERT_EQ(gShellCalls.size(), 1u) << Picture.first;
    EXPECT_EQ(gShellCalls[0].File, Picture.second);
  }

  // The Restore page's buttons act on the checked entries, both through the elevated
  // copy (the store lets only administrators write); declined, the page stays whole.
  Click({kStrip, IDC_RESTORELABEL});
  ShowsBackups(2);
  HWND List = Control(IDD_RESTORE, IDC_BACKUPSLISTBOX);
  ClickCheckBox(List, 1);
  Click({IDD_RESTORE, IDC_DELETEBUTTON});
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  EXPECT_EQ(gElevations, 1) << "Delete starts the elevated copy";
  EXPECT_EQ(Form->ActivePage(), IDD_RESTORE);
  ShowsBackups(2);
  ClickCheckBox(List, 0);
  Click({IDD_RESTORE, IDC_UNDOBUTTON});
  ASSERT_TRUE(PumpUntil([&] { return !Form->ElevatedCopyRunning(); }));
  EXPECT_EQ(gElevations, 2) << "Undo starts the elevated copy";
  EXPECT_EQ(Form->ActivePage(), IDD_RESTORE);

  // The tray's Open hides and shows the window; Exit ends the message loop.
  Click({kTray, IDM_OPEN});
  EXPECT_FALSE(IsWindowVisible(Form->Handle()));
  Click({kTray, IDM_OPEN});
  EXPECT_TRUE(IsWindowVisible(Form->Handle()));
  MSG Quit;
  ASSERT_FALSE(PeekMessageW(&Quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  Click({kTray, IDM_EXIT});
  EXPECT_TRUE(PeekMessageW(&Quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// On each settings page, reached by its link, an edit enables Save and Cancel; Save
// stores the one value the user changed and leaves every other stored value as it was;
// Cancel after a further edit shows what is stored again and stores nothing.
TEST_F(ClickTable, ASaveStoresOnlyWhatTheUserChanged) {
  StoreSettings();
  Open();
  const auto Hour = [&](int Page, int List) {
    return std::to_wstring(SendMessageW(Control(Page, List), CB_GETCURSEL, 0, 0));
  };
  // The hour of a schedule that is off: switched on to choose it, and off again.
  const auto ChooseHour = [&](int Page, int ScheduleBox, int List, int Value) {
    Click({Page, ScheduleBox});
    Choose(Control(Page, List), Value);
    Click({Page, ScheduleBox});
  };
  struct TCase {
    const char* Name;
    std::vector<TClick> Way;
    int Page, Save, Cancel;
    std::function<void()> ShowsStored;
    std::function<void(int)> Edit;  // through the control, as the user edits it
    std::function<std::wstring()> Shown;
    const wchar_t* Key;
  };
  const TClick Customize{kStrip, IDC_CUSTOMIZELABEL};
  const TCase Cases[] = {
      {"Customize: the size limit", {Customize}, IDD_CUSTOMIZE, IDC_SCANSAVEBUTTON, IDC_SCANCANCELBUTTON,
       [&] { ShowsCustomize(); },
       [&](int V) { SetWindowTextW(Control(IDD_CUSTOMIZE, IDC_MAXFILESIZEEDIT), std::to_wstring(V).c_str()); },
       [&] { return TextOf(Control(IDD_CUSTOMIZE, IDC_MAXFILESIZEEDIT)); }, L"MaxFileSize"},
      {"scan schedule: the hour", {Customize, {IDD_CUSTOMIZE, IDC_CONFIGURESCHEDULERLABEL}}, IDD_SCANSCHEDULE,
       IDC_SCANSCHEDULESAVEBUTTON, IDC_SCANSCHEDULECANCELBUTTON, [&] { ShowsScanSchedule(); },
       [&](int V) { ChooseHour(IDD_SCANSCHEDULE, IDC_SCANSCHEDULECHECKBOX, IDC_SCANTIMECOMBOBOX, V); },
       [&] { return Hour(IDD_SCANSCHEDULE, IDC_SCANTIMECOMBOBOX); }, L"ScheduleTime"},
      {"update settings: the hour",
       {{kStrip, IDC_UPDATEONLINELABEL}, {IDD_UPDATEMAIN, IDC_CHANGEUPDATESETTINGSLABEL}}, IDD_UPDATESETTINGS,
       IDC_UPDATESAVESETTINGSBUTTON, IDC_UPDATECANCELSETTINGSBUTTON, [&] { ShowsUpdateSettings(); },
       [&](int V) { ChooseHour(IDD_UPDATESETTINGS, IDC_UPDATESCHEDULECHECKBOX, IDC_UPDATETIMECOMBOBOX, V); },
       [&] { return Hour(IDD_UPDATESETTINGS, IDC_UPDATETIMECOMBOBOX); }, L"UpdateTime"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::map<std::wstring, std::wstring> Before = StoredOptions();
    ASSERT_EQ(Before.count(C.Key), 1u);
    ASSERT_NE(Before.at(C.Key), L"8");
    for (const TClick& Way : C.Way) Click(Way);
    ASSERT_EQ(Form->ActivePage(), C.Page);
    C.ShowsStored();

    C.Edit(8);
    ASSERT_TRUE(IsWindowEnabled(Control(C.Page, C.Save))) << "the edit enabled Save";
    Click({C.Page, C.Save});
    std::map<std::wstring, std::wstring> Saved = Before;
    Saved[C.Key] = L"8";
    EXPECT_EQ(StoredOptions(), Saved);
    EXPECT_FALSE(IsWindowEnabled(Control(C.Page, C.Save)));

    C.Edit(6);
    ASSERT_EQ(C.Shown(), L"6");
    Click({C.Page, C.Cancel});
    EXPECT_EQ(C.Shown(), L"8") << "Cancel shows what is stored";
    EXPECT_EQ(StoredOptions(), Saved) << "and stores nothing";
    EXPECT_FALSE(IsWindowEnabled(Control(C.Page, C.Cancel)));
  }
}

// The Scan page's links after a scan, and the results tree clicked where its expand
// boxes, check boxes and links are drawn.
TEST_F(ClickTable, TheScanPageAndItsResultsRows) {
  const std::wstring Fixtures = EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\fixtures\\signatures\\";
  for (const wchar_t* Name : {L"vnk-test-adware.bin", L"vnk-test-trojan.bin"})
    ASSERT_TRUE(CopyFileW((Fixtures + Name).c_str(), (Files.Path() + Name).c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((Fixtures + L"vnk-test-adware.bin").c_str(), (Files.Path() + L"adware-2.bin").c_str(), FALSE));
  ScanFilesAlone();
  Open();

  Click({IDD_WELCOME, IDC_LABEL2});
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);
  ASSERT_TRUE(gScanManager) << "the welcome page's link started a scan";
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));
  TResultsTree& Tree = gResultsController->Tree();
  ASSERT_EQ(Tree.Roots().size(), 2u);
  ASSERT_EQ(gResultsController->ResultsCount(), 3);
  HWND Count = Control(IDD_SCAN, IDC_FOUNDITEMSLABEL);
  ASSERT_EQ(TextOf(Count), L"Selected 3 of 3 items");

  TResultsListView& View = Form->ResultsView();
  HWND List = View.Handle();
  const auto ClickAt = [&](const RECT& R) {
    const LPARAM At = MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2);
    SendMessageW(List, WM_LBUTTONDOWN, MK_LBUTTON, At);
    SendMessageW(List, WM_LBUTTONUP, 0, At);
    View.Refresh();
  };
  // The threat with two items, in the first row, closed and checked.
  TResultsTree::TNode* Threat = Tree.Roots()[0].get();
  ASSERT_EQ(Threat->Children.size(), 2u);
  ASSERT_FALSE(Threat->Expanded);
  ASSERT_EQ(Threat->CheckState, TCheckState::Checked);
  RECT Box, Check;
  ASSERT_TRUE(View.ExpandButtonRect(0, Box));
  ASSERT_TRUE(View.CheckBoxRect(0, Check));
  ASSERT_LE(Box.right, Check.left) << "the expand box is drawn left of the check box";

  ClickAt(Box);
  EXPECT_TRUE(Threat->Expanded) << "the expand box opens the threat";
  EXPECT_EQ(Threat->CheckState, TCheckState::Checked) << "and leaves its check alone";
  EXPECT_EQ(ListView_GetItemCount(List), 4);
  EXPECT_EQ(TextOf(Count), L"Selected 3 of 3 items");
  ClickAt(Box);
  EXPECT_FALSE(Threat->Expanded) << "a second click closes it";
  EXPECT_EQ(Threat->CheckState, TCheckState::Checked);

  ClickAt(Check);
  EXPECT_EQ(Threat->CheckState, TCheckState::Unchecked) << "the check box unchecks the threat";
  EXPECT_FALSE(Threat->Expanded);
  EXPECT_EQ(TextOf(Count), L"Selected 1 of 3 items");
  ClickAt(Check);
  EXPECT_EQ(Threat->CheckState, TCheckState::Checked);

  // The Scan page's links.
  Click({IDD_SCAN, IDC_UNCHECKALLLABEL});
  EXPECT_EQ(TextOf(Count), L"Selected 0 of 3 items");
  Click({IDD_SCAN, IDC_SOLVELABEL});  // nothing checked: nothing to solve
  EXPECT_EQ(gElevations, 0);
  EXPECT_FALSE(FileExists(GetDataFolder() + L"solve.dat"));
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);
  Click({IDD_SCAN, IDC_CHECKALLLABEL});
  EXPECT_EQ(TextOf(Count), L"Selected 3 of 3 items");
  EXPECT_EQ(ClickToDialog({IDD_SCAN, IDC_EXPORTRESULTSLABEL}), LangText(txtReportDialogTitle));
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);

  // "Tell me more" on the first row, then back.
  RECT Cell;
  ASSERT_TRUE(ListView_GetSubItemRect(List, 0, 3, LVIR_BOUNDS, &Cell));
  const int X = Cell.right - 8;
  ASSERT_TRUE(View.IsOverLink(X, 0));
  const LPARAM OnLink = MAKELPARAM(X, (Cell.top + Cell.bottom) / 2);
  SendMessageW(List, WM_LBUTTONDOWN, MK_LBUTTON, OnLink);
  SendMessageW(List, WM_LBUTTONUP, 0, OnLink);
  EXPECT_EQ(Form->ActivePage(), IDD_DETECTIONDETAILS);
  EXPECT_EQ(TextOf(Control(IDD_DETECTIONDETAILS, IDC_THREATNAMELABEL)), Threat->Data.Caption);
  Click({IDD_DETECTIONDETAILS, IDC_BACKTORESULTSLABEL});
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);

  // A double click on the welcome page's scan picture starts one scan; its second
  // click does not stop it again.
  Click({kStrip, IDC_LABELSTATUS});
  HWND Picture = Control(IDD_WELCOME, IDC_SCANPICTURE);
  SendMessageW(Picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessageW(Picture, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  const TScanManager* Started = gScanManager.get();
  ASSERT_NE(Started, nullptr);
  SendMessageW(Picture, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessageW(Picture, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  EXPECT_EQ(gScanManager.get(), Started);
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));

  // The tray's Scan shows the Scan page and scans.
  Click({kStrip, IDC_LABELTOOLS});
  Click({kTray, IDM_STARTSCAN});
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);
  EXPECT_TRUE(gScanManager);
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; }));
  EXPECT_EQ(TextOf(Count), L"Selected 3 of 3 items");
}
