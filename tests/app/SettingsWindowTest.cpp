// The settings pages and the custom scan area dialog in the real main window, in this
// process (Wine's null display driver): what the pages show and store, their enable
// rules, the dialog's tree of real folders with its marks, the ways out of the dialog,
// and a scheduled scan of what the scan schedule page saved.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <functional>

#include "app/AppEntry.h"
#include "ScanOptions.h"
#include "app/results/ResultsController.h"
#include "app/results/ScanControl.h"
#include "app/settings/ScanScope.h"
#include "app/window/MainForm.h"
#include "app/window/SettingsResource.h"
#include "TestSupport.h"
#include "WindowTest.h"
#include "base/Options.h"
#include "base/PipeProtocol.h"
#include "app/window/resource.h"
#include "scan/ScanManager.h"
#include "scan/ScanPathes.h"
#include "service/PipeServer.h"
#include "system/Drives.h"

#include <mutex>

using namespace vnktest;

namespace {

std::vector<std::wstring> Items(HWND List) {
  std::vector<std::wstring> Result;
  for (int i = 0; i < ComboBox_GetCount(List); ++i) {
    wchar_t Text[256] = L"";
    ComboBox_GetLBText(List, i, Text);
    Result.push_back(Text);
  }
  return Result;
}

// ---- the dialog's tree ----

std::wstring ItemText(HWND Tree, HTREEITEM Item) {
  wchar_t Text[MAX_PATH] = L"";
  TVITEMW Data{};
  Data.mask = TVIF_TEXT;
  Data.hItem = Item;
  Data.pszText = Text;
  Data.cchTextMax = MAX_PATH;
  TreeView_GetItem(Tree, &Data);
  return Text;
}

int MarkOf(HWND Tree, HTREEITEM Item) { return (TreeView_GetItemState(Tree, Item, TVIS_STATEIMAGEMASK) >> 12) & 0xF; }

HTREEITEM ChildItem(HWND Tree, HTREEITEM Parent, const std::wstring& Text) {
  for (HTREEITEM Item = Parent ? TreeView_GetChild(Tree, Parent) : TreeView_GetRoot(Tree); Item;
       Item = TreeView_GetNextSibling(Tree, Item))
    if (CompareStringOrdinal(ItemText(Tree, Item).c_str(), -1, Text.c_str(), -1, TRUE) == CSTR_EQUAL) return Item;
  return nullptr;
}

// Expands the items down to the folder Path ("C:\...\x\"), as the user opens them one
// after the other; the item of the folder, or nullptr.
HTREEITEM ExpandTo(HWND Tree, const std::wstring& Path) {
  HTREEITEM Item = nullptr;
  size_t Start = 0;
  for (size_t End = Path.find(L'\\'); End != std::wstring::npos; Start = End + 1, End = Path.find(L'\\', Start)) {
    if (Item) TreeView_Expand(Tree, Item, TVE_EXPAND);
    Item = ChildItem(Tree, Item, Path.substr(Start, End - Start));
    if (!Item) return nullptr;
  }
  return Item;
}

// A click of the mouse on the item's text.
void ClickItem(HWND Tree, HTREEITEM Item) {
  RECT Rect;
  ASSERT_TRUE(TreeView_GetItemRect(Tree, Item, &Rect, TRUE));
  POINT At{(Rect.left + Rect.right) / 2, (Rect.top + Rect.bottom) / 2}, Screen = At;
  ClientToScreen(Tree, &Screen);
  SetCursorPos(Screen.x, Screen.y);
  const LPARAM Where = MAKELPARAM(At.x, At.y);
  PostMessageW(Tree, WM_LBUTTONUP, 0, Where);
  SendMessageW(Tree, WM_LBUTTONDOWN, MK_LBUTTON, Where);
}

// Runs Steps with the dialog's window once the dialog that Open starts is shown; the
// steps run inside the dialog's own message loop and must end it.
std::function<void(HWND)> gSteps;
TSelectAreaForm* gDialog = nullptr;

void CALLBACK RunSteps(HWND, UINT, UINT_PTR Timer, DWORD) {
  if (!gDialog || !gDialog->Handle()) return;
  KillTimer(nullptr, Timer);
  gSteps(gDialog->Handle());
  // Steps stopped by a failed assertion leave the dialog to its Cancel button.
  if (::testing::Test::HasFatalFailure() && gDialog->Handle())
    PostMessageW(gDialog->Handle(), WM_COMMAND, IDCANCEL, 0);
}

class SettingsWindow : public TWindowTest {
protected:
  void SetUp() override {
    TWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // The area's folders: Keep, and Skip with Back and Other inside.
    Area = Files.Path() + L"Area\\";
    for (const wchar_t* Sub : {L"Keep\\", L"Skip\\Back\\", L"Skip\\Other\\"}) {
      std::wstring Path = Area + Sub;
      for (size_t At = Path.find(L'\\', 3); At != std::wstring::npos; At = Path.find(L'\\', At + 1))
        CreateDirectoryW(Path.substr(0, At).c_str(), nullptr);
    }
  }

  void TearDown() override {
    TWindowTest::TearDown();
    TVarnokelMainForm::SetMessageBoxFunc(nullptr);
    gDialog = nullptr;
  }

  // The window's notifications are counted here instead of reaching the service,
  // unless a test lets them reach it.
  bool CountNotifications = true;
  void Opened() override {
    if (CountNotifications) Form->OnScheduleUpdated = [this] { ++Notifications; };
  }
  HWND Control(int Page, int Id) const { return Form->PageControl(Page, Id); }
  // Clicks Link, which opens the dialog, and runs Steps in it.
  void InDialog(HWND Link, std::function<void(HWND)> Steps) {
    gSteps = std::move(Steps);
    gDialog = &Form->SelectAreaForm();
    SetTimer(nullptr, 0, 20, RunSteps);
    ClickLink(Link);
    EXPECT_EQ(gDialog->Handle(), nullptr) << "the dialog has ended";
  }

  std::wstring Area;
  int Notifications = 0;
};

}  // namespace

TEST_F(SettingsWindow, CustomizePageShowsLoadsSavesAndCancels) {
  Open();
  Form->CustomizeLabelClick();
  ASSERT_EQ(Form->ActivePage(), IDD_CUSTOMIZE);
  const int Page = IDD_CUSTOMIZE;
  for (int Id = IDC_FILESCHECKBOX; Id <= IDC_HOSTSCHECKBOX; ++Id) EXPECT_TRUE(Checked(Control(Page, Id))) << Id;
  EXPECT_EQ(TextOf(Control(Page, IDC_MAXFILESIZEEDIT)), L"5");
  EXPECT_TRUE(Checked(Control(Page, IDC_EXPRESSRADIOBUTTON)));
  EXPECT_TRUE(Checked(Control(Page, IDC_WHOLECOMPUTERRADIOBUTTON)));
  for (int Id : {IDC_SCANREGIONGROUPBOX, IDC_WHOLECOMPUTERRADIOBUTTON, IDC_CDRIVERADIOBUTTON,
                 IDC_CUSTOMAREARADIOBUTTON, IDC_SELECTAREALABEL, IDC_SCANSAVEBUTTON, IDC_SCANCANCELBUTTON})
    EXPECT_FALSE(IsWindowEnabled(Control(Page, Id))) << Id;
  EXPECT_EQ(TextOf(Control(Page, IDC_FILESCHECKBOX)), L"&Files");
  EXPECT_EQ(TextOf(Control(Page, IDC_SCANREGIONGROUPBOX)), L"Scan files and folders in");

  // Deep enables the region; a change enables Save and Cancel; Cancel reloads.
  SendMessageW(Control(Page, IDC_DEEPRADIOBUTTON), BM_CLICK, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(Control(Page, IDC_SELECTAREALABEL)));
  EXPECT_TRUE(IsWindowEnabled(Control(Page, IDC_SCANSAVEBUTTON)));
  SendMessageW(Control(Page, IDC_SCANCANCELBUTTON), BM_CLICK, 0, 0);
  EXPECT_TRUE(Checked(Control(Page, IDC_EXPRESSRADIOBUTTON)));
  EXPECT_FALSE(IsWindowEnabled(Control(Page, IDC_SCANSAVEBUTTON)));
  EXPECT_FALSE(IsWindowEnabled(Control(Page, IDC_SELECTAREALABEL)));

  // The Windows drive in express mode, another size and an area less; Save stores them.
  SendMessageW(Control(Page, IDC_DEEPRADIOBUTTON), BM_CLICK, 0, 0);
  SendMessageW(Control(Page, IDC_CDRIVERADIOBUTTON), BM_CLICK, 0, 0);
  SendMessageW(Control(Page, IDC_EXPRESSRADIOBUTTON), BM_CLICK, 0, 0);
  SendMessageW(Control(Page, IDC_COOKIESCHECKBOX), BM_CLICK, 0, 0);
  SetWindowTextW(Control(Page, IDC_MAXFILESIZEEDIT), L"7");
  SendMessageW(Control(Page, IDC_SCANSAVEBUTTON), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(Control(Page, IDC_SCANSAVEBUTTON)));
  TOptions Options;
  EXPECT_EQ(Options.GetOption(L"ScanMode", 0), 1);
  EXPECT_EQ(Options.GetOption(L"ScanRegion", 0), 2);
  EXPECT_FALSE(Options.GetOption(ScopeAreaKey(kAreaCookies), true));
  EXPECT_EQ(Options.GetOption(L"MaxFileSize", L"?"), L"7");
  EXPECT_EQ(Options.GetOption(L"ScanIncludePathesCount", 0), 1);
  EXPECT_EQ(Notifications, 0) << "the Customize page holds no schedule";

  // Reopened, the page shows what was stored; edits are dropped.
  SetWindowTextW(Control(Page, IDC_MAXFILESIZEEDIT), L"99");
  Form->LabelStatusClick();
  Form->CustomizeLabelClick();
  EXPECT_EQ(TextOf(Control(Page, IDC_MAXFILESIZEEDIT)), L"7");
  EXPECT_TRUE(Checked(Control(Page, IDC_CDRIVERADIOBUTTON)));
  EXPECT_FALSE(Checked(Control(Page, IDC_COOKIESCHECKBOX)));
}

// The page is loaded when the window is first shown, and what it shows when the scan
// link is clicked is stored, and scanned, whether or not Save was pressed.
TEST_F(SettingsWindow, TheScanLinkStoresWhatTheCustomizePageShows) {
  TOptions Options;
  StoreAreasAlone(Options, L"", &TScanSettings::Files);
  Options.SetOption(L"ScanMode", 2);
  Options.SetOption(L"ScanRegion", 3);
  TScanPathes Stored;
  Stored.AddPath(Area);
  Stored.Save(Options, L"");
  Open();
  EXPECT_EQ(Form->ActivePage(), IDD_WELCOME);
  EXPECT_TRUE(Checked(Control(IDD_CUSTOMIZE, IDC_CUSTOMAREARADIOBUTTON)));
  EXPECT_FALSE(Checked(Control(IDD_CUSTOMIZE, IDC_COOKIESCHECKBOX)));
  Form->CustomizeLabelClick();
  SetWindowTextW(Control(IDD_CUSTOMIZE, IDC_MAXFILESIZEEDIT), L"9");
  EXPECT_TRUE(IsWindowEnabled(Control(IDD_CUSTOMIZE, IDC_SCANSAVEBUTTON)));
  Form->ScanLabelClick();
  ASSERT_TRUE(gScanManager) << "the scan runs";
  EXPECT_EQ(Options.GetOption(L"MaxFileSize", L"?"), L"9");
  EXPECT_EQ(Options.GetOption(L"ScanRegion", 0), 3);
  EXPECT_FALSE(Options.GetOption(ScopeAreaKey(kAreaCookies), true));
  EXPECT_EQ(Options.GetOption(L"ScanIncludePath0", L"?"), Area);
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; })) << "the scan ends";
}

// Both size fields, typed into as a person types: only digits reach them, and a size
// out of range is refused on Save with a word to the user; the stored size stays, and
// the field shows it again.
TEST_F(SettingsWindow, SizeFieldsTakeDigitsAndRefuseSizesOutOfRange) {
  TVarnokelMainForm::SetMessageBoxFunc(AnswerBox);
  ResetStandIns();
  TOptions Options;
  Options.SetOption(L"ScheduleMaxFileSize", L"-7e");
  Open();
  // A size an older version stored unchecked shows as it is, and a Save keeps it.
  Form->ConfigureSchedulerLabelClick();
  EXPECT_EQ(TextOf(Control(IDD_SCANSCHEDULE, IDC_SCANSCHEDULEMAXFILESIZEEDIT)), L"-7e");
  SendMessageW(Control(IDD_SCANSCHEDULE, IDC_SCANSCHEDULEFILESCHECKBOX), BM_CLICK, 0, 0);
  SendMessageW(Control(IDD_SCANSCHEDULE, IDC_SCANSCHEDULESAVEBUTTON), BM_CLICK, 0, 0);
  EXPECT_EQ(gQuestions.size(), 1u);
  EXPECT_EQ(Options.GetOption(L"ScheduleMaxFileSize", L"?"), L"-7e");
  EXPECT_FALSE(Options.GetOption(L"ScheduleScanFiles", true)) << "the rest of the page is saved";
  ResetStandIns();

  const struct {
    int Page, Edit, Save;
    const wchar_t* Key;
    void (TVarnokelMainForm::*Show)();
  } Fields[] = {
      {IDD_CUSTOMIZE, IDC_MAXFILESIZEEDIT, IDC_SCANSAVEBUTTON, L"MaxFileSize", &TVarnokelMainForm::CustomizeLabelClick},
      {IDD_SCANSCHEDULE, IDC_SCANSCHEDULEMAXFILESIZEEDIT, IDC_SCANSCHEDULESAVEBUTTON, L"ScheduleMaxFileSize",
       &TVarnokelMainForm::ConfigureSchedulerLabelClick},
  };
  for (const auto& F : Fields) {
    SCOPED_TRACE(Narrow(F.Key));
    (Form.get()->*F.Show)();
    ASSERT_EQ(Form->ActivePage(), F.Page);
    HWND Edit = Control(F.Page, F.Edit);
    const auto TypeAndSave = [&](const std::wstring& Keys) {
      SendMessageW(Edit, EM_SETSEL, 0, -1);
      for (wchar_t Key : Keys) SendMessageW(Edit, WM_CHAR, Key, 0);
      const std::wstring Typed = TextOf(Edit);
      SendMessageW(Control(F.Page, F.Save), BM_CLICK, 0, 0);
      return Typed;
    };
    EXPECT_EQ(TypeAndSave(L"-7e2 x"), L"72") << "only the digits are taken";
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ(Options.GetOption(F.Key, L"?"), L"72");
    for (const wchar_t* Refused : {L"0", L"000"}) {
      EXPECT_EQ(TypeAndSave(Refused), Refused);
      ASSERT_EQ(gQuestions.size(), 1u) << "the user is told";
      EXPECT_NE(gQuestions[0].find(L"from 1 to 999"), std::wstring::npos) << Narrow(gQuestions[0]);
      ResetStandIns();
      EXPECT_EQ(Options.GetOption(F.Key, L"?"), L"72") << "the stored size stays";
      EXPECT_EQ(TextOf(Edit), L"72") << "and shows again";
    }
    EXPECT_EQ(TypeAndSave(L"1000"), L"100") << "three digits at most";
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ(Options.GetOption(F.Key, L"?"), L"100");
  }
}

// The settings pages line up as the others do: their headings stand over their text
// and group boxes, as the Scan page's heading stands over its text, and what lies in a
// group box stays inside it.
TEST_F(SettingsWindow, SettingsPagesLineUpUnderTheirHeadings) {
  Open();
  const auto Place = [this](int Page, int Id) {
    RECT Rect;
    GetWindowRect(Control(Page, Id), &Rect);
    MapWindowPoints(nullptr, Form->Page(Page), reinterpret_cast<POINT*>(&Rect), 2);
    return Rect;
  };
  const LONG Heading = Place(IDD_SCAN, IDC_PAGEHEADING).left;
  ASSERT_EQ(Place(IDD_SCAN, IDC_SCANDESCLABEL).left, Heading);
  const struct {
    int Page;
    std::vector<int> Lined, Inside;  // Inside: in the group box Lined[1]
  } Pages[] = {
      {IDD_CUSTOMIZE, {IDC_PAGEHEADING, IDC_SEARCHGROUPBOX, IDC_CUSTOMIZEDESCLABEL, IDC_SCANMODEGROUPBOX},
       {IDC_FILESCHECKBOX, IDC_HOSTSCHECKBOX, IDC_CONFIGURESCHEDULERLABEL}},
      {IDD_SCANSCHEDULE, {IDC_PAGEHEADING, IDC_SCANSCHEDULEGROUPBOX}, {IDC_SCANPERIODLABEL, IDC_GROUPBOX3}},
      {IDD_UPDATESETTINGS, {IDC_PAGEHEADING, IDC_DBUPDATESGROUPBOX, IDC_SCHEDULEGROUPBOX},
       {IDC_REMINDLABEL, IDC_UPDATEREMINDPERIODCOMBOBOX}},
  };
  for (const auto& P : Pages) {
    for (int Id : P.Lined) EXPECT_EQ(Place(P.Page, Id).left, Heading) << P.Page << " " << Id;
    const RECT Box = Place(P.Page, P.Lined[1]);
    for (int Id : P.Inside) {
      const RECT Inner = Place(P.Page, Id);
      EXPECT_TRUE(Inner.left > Box.left && Inner.right < Box.right) << P.Page << " " << Id;
    }
  }
}

TEST_F(SettingsWindow, ScanSchedulePageAndItsCheckBox) {
  Open();
  Form->CustomizeLabelClick();
  ClickLink(Control(IDD_CUSTOMIZE, IDC_CONFIGURESCHEDULERLABEL));
  ASSERT_EQ(Form->ActivePage(), IDD_SCANSCHEDULE);
  const int Page = IDD_SCANSCHEDULE;
  EXPECT_TRUE(Checked(Control(Page, IDC_SCANSCHEDULECHECKBOX)));
  EXPECT_EQ(Items(Control(Page, IDC_SCANPERIODCOMBOBOX)), (std::vector<std::wstring>{L"Daily", L"Weekly", L"Monthly"}));
  EXPECT_EQ(SelectedText(Control(Page, IDC_SCANPERIODCOMBOBOX)), L"Weekly");
  // The week of this thread's locale, Monday chosen.
  const TWeekDays Week = TWeekDays::OfLocale(GetThreadLocale());
  EXPECT_EQ(Items(Control(Page, IDC_SCANDAYCOMBOBOX)), Week.Items());
  EXPECT_EQ(SelectedText(Control(Page, IDC_SCANDAYCOMBOBOX)), Week.Names[0]);
  EXPECT_EQ(Items(Control(Page, IDC_SCANTIMECOMBOBOX)), HourItems(LOCALE_USER_DEFAULT));
  EXPECT_EQ(ComboBox_GetCurSel(Control(Page, IDC_SCANTIMECOMBOBOX)), 14);
  EXPECT_EQ(TextOf(Control(Page, IDC_SCANSCHEDULEMAXFILESIZEEDIT)), L"5");
  EXPECT_TRUE(Checked(Control(Page, IDC_SCANSCHEDULEEXPRESSRADIOBUTTON)));
  EXPECT_FALSE(IsWindowEnabled(Control(Page, IDC_SCANSCHEDULESELECTAREALABEL)));
  EXPECT_FALSE(IsWindowEnabled(Control(Page, IDC_SCANSCHEDULESAVEBUTTON)));

  // Daily empties and disables the day list and enables Save.
  Choose(Control(Page, IDC_SCANPERIODCOMBOBOX), 0);
  EXPECT_EQ(ComboBox_GetCount(Control(Page, IDC_SCANDAYCOMBOBOX)), 0);
  EXPECT_FALSE(IsWindowEnabled(Control(Page, IDC_SCANDAYCOMBOBOX)));
  EXPECT_TRUE(IsWindowEnabled(Control(Page, IDC_SCANSCHEDULESAVEBUTTON)));
  Choose(Control(Page, IDC_SCANPERIODCOMBOBOX), 2);
  Choose(Control(Page, IDC_SCANDAYCOMBOBOX), 30);

  // Off: everything but the check box and the two buttons is disabled.
  SendMessageW(Control(Page, IDC_SCANSCHEDULECHECKBOX), BM_CLICK, 0, 0);
  for (int Id : {IDC_SCANPERIODCOMBOBOX, IDC_SCANDAYCOMBOBOX, IDC_SCANTIMECOMBOBOX, IDC_SCANSCHEDULEFILESCHECKBOX,
                 IDC_SCANSCHEDULEHOSTSCHECKBOX, IDC_SCANSCHEDULEMAXFILESIZEEDIT, IDC_SCANSCHEDULEEXPRESSRADIOBUTTON,
                 IDC_SCANSCHEDULEDEEPRADIOBUTTON, IDC_SCANSCHEDULEWHOLECOMPRADIOBUTTON,
                 IDC_SCANSCHEDULESELECTAREALABEL})
    EXPECT_FALSE(IsWindowEnabled(Control(Page, Id))) << Id;
  for (int Id : {IDC_SCANSCHEDULECHECKBOX, IDC_SCANSCHEDULESAVEBUTTON, IDC_SCANSCHEDULECANCELBUTTON})
    EXPECT_TRUE(IsWindowEnabled(Control(Page, Id))) << Id;
  SendMessageW(Control(Page, IDC_SCANSCHEDULESAVEBUTTON), BM_CLICK, 0, 0);
  EXPECT_EQ(Notifications, 1);
  TOptions Options;
  EXPECT_FALSE(Options.GetOption(L"Schedule", true));
  EXPECT_EQ(Options.GetOption(L"SchedulePeriod", 0), 2);
  EXPECT_EQ(Options.GetOption(L"ScheduleDay", 0), 31);
  EXPECT_EQ(Options.GetOption(L"ScheduleTime", 0), 14);
  EXPECT_EQ(Options.GetOption(L"ScheduleScanRegion", 0), 1);

  // Cancel and opening again send nothing; each save one notification.
  SendMessageW(Control(Page, IDC_SCANSCHEDULECHECKBOX), BM_CLICK, 0, 0);
  SendMessageW(Control(Page, IDC_SCANSCHEDULECANCELBUTTON), BM_CLICK, 0, 0);
  EXPECT_FALSE(Checked(Control(Page, IDC_SCANSCHEDULECHECKBOX)));
  EXPECT_EQ(SelectedText(Control(Page, IDC_SCANDAYCOMBOBOX)), L"31");
  Form->ConfigureSchedulerLabelClick();
  EXPECT_EQ(Notifications, 1);
  Form->ScanScheduleSaveButtonClick();
  EXPECT_EQ(Notifications, 2);
}

TEST_F(SettingsWindow, UpdateSettingsPage) {
  Open();
  Form->ChangeUpdateSettingsLabelClick();
  ASSERT_EQ(Form->ActivePage(), IDD_UPDATESETTINGS);
  const int Page = IDD_UPDATESETTINGS;
  EXPECT_EQ(SelectedText(Control(Page, IDC_UPDATEREMINDPERIODCOMBOBOX)), L"2 weeks");
  EXPECT_EQ(ComboBox_GetCount(Control(Page, IDC_UPDATEREMINDPERIODCOMBOBOX)), 10);
  EXPECT_FALSE(IsWindowEnabled(Control(Page, IDC_UPDATEREMINDPERIODCOMBOBOX)));
  EXPECT_TRUE(Checked(Control(Page, IDC_UPDATESCHEDULECHECKBOX)));
  EXPECT_EQ(SelectedText(Control(Page, IDC_UPDATEPERIODCOMBOBOX)), L"Weekly");
  EXPECT_EQ(SelectedText(Control(Page, IDC_UPDATEDAYCOMBOBOX)), TWeekDays::OfLocale(GetThreadLocale()).Names[0]);
  EXPECT_EQ(ComboBox_GetCurSel(Control(Page, IDC_UPDATETIMECOMBOBOX)), 13);
  EXPECT_EQ(TextOf(Control(Page, IDC_CUSTOMIZELASTUPDATELABEL)), L"Never");

  SendMessageW(Control(Page, IDC_UPDATESCHEDULECHECKBOX), BM_CLICK, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(Control(Page, IDC_UPDATEREMINDPERIODCOMBOBOX)));
  for (int Id : {IDC_UPDATEPERIODCOMBOBOX, IDC_UPDATEDAYCOMBOBOX, IDC_UPDATETIMECOMBOBOX})
    EXPECT_FALSE(IsWindowEnabled(Control(Page, Id))) << Id;
  Choose(Control(Page, IDC_UPDATEREMINDPERIODCOMBOBOX), 9);
  SendMessageW(Control(Page, IDC_UPDATESAVESETTINGSBUTTON), BM_CLICK, 0, 0);
  EXPECT_EQ(Notifications, 1);
  TOptions Options;
  EXPECT_EQ(Options.GetOption(L"UpdateRemindPeriod", 0), 9);
  EXPECT_FALSE(Options.GetOption(L"UpdateSchedule", true));
  EXPECT_FALSE(IsWindowEnabled(Control(Page, IDC_UPDATESAVESETTINGSBUTTON)));
}

// The dialog on the Customize page: real folders, marks by mouse clicks, and the three
// ways out.
TEST_F(SettingsWindow, CustomAreaDialogMarksFoldersAndOnlyOkKeepsThem) {
  Open();
  Form->CustomizeLabelClick();
  SendMessageW(Control(IDD_CUSTOMIZE, IDC_DEEPRADIOBUTTON), BM_CLICK, 0, 0);
  SendMessageW(Control(IDD_CUSTOMIZE, IDC_SCANSAVEBUTTON), BM_CLICK, 0, 0);
  const std::wstring Drive = Area.substr(0, 2);

  InDialog(Control(IDD_CUSTOMIZE, IDC_SELECTAREALABEL), [&](HWND Dialog) {
    EXPECT_EQ(TextOf(Dialog), L"Select Area");
    RECT Client, Outer, Main;
    GetClientRect(Dialog, &Client);
    EXPECT_EQ(Client.right, 336);
    EXPECT_EQ(Client.bottom, 352);
    GetWindowRect(Dialog, &Outer);
    GetWindowRect(Form->Handle(), &Main);
    EXPECT_NEAR((Outer.left + Outer.right) / 2, (Main.left + Main.right) / 2, 1) << "centred on the main window";
    EXPECT_NEAR((Outer.top + Outer.bottom) / 2, (Main.top + Main.bottom) / 2, 1);
    // The buttons stay centred when the dialog is made wider.
    for (int Extra : {0, 120}) {
      SetWindowPos(Dialog, nullptr, 0, 0, Outer.right - Outer.left + Extra, Outer.bottom - Outer.top,
                   SWP_NOMOVE | SWP_NOZORDER);
      const int Middle = (Outer.right - Outer.left + Extra) / 2;
      RECT Ok, Cancel;
      GetWindowRect(GetDlgItem(Dialog, IDOK), &Ok);
      GetWindowRect(GetDlgItem(Dialog, IDCANCEL), &Cancel);
      MapWindowPoints(nullptr, Dialog, reinterpret_cast<POINT*>(&Ok), 2);
      MapWindowPoints(nullptr, Dialog, reinterpret_cast<POINT*>(&Cancel), 2);
      EXPECT_EQ(Ok.left, Middle - 81) << Extra;
      EXPECT_EQ(Cancel.left, Middle + 6) << Extra;
      EXPECT_EQ(Ok.right - Ok.left, 75);
    }

    HWND Tree = GetDlgItem(Dialog, IDC_FILESTREEVIEW);
    // Every ready drive, CD-ROM drives too, unchecked, with an expand button.
    std::vector<std::wstring> Drives, Roots;
    GetAllDrivesList(Drives);
    for (HTREEITEM Item = TreeView_GetRoot(Tree); Item; Item = TreeView_GetNextSibling(Tree, Item)) {
      Roots.push_back(ItemText(Tree, Item));
      EXPECT_EQ(MarkOf(Tree, Item), kMarkUnchecked);
      EXPECT_NE(TreeView_GetChild(Tree, Item), nullptr);
    }
    EXPECT_EQ(Roots, Drives);

    HTREEITEM Folder = ExpandTo(Tree, Area);
    ASSERT_NE(Folder, nullptr);
    ClickItem(Tree, Folder);
    EXPECT_EQ(MarkOf(Tree, Folder), kMarkChecked);
    TreeView_Expand(Tree, Folder, TVE_EXPAND);
    HTREEITEM Skip = ChildItem(Tree, Folder, L"Skip");
    ASSERT_NE(Skip, nullptr);
    EXPECT_EQ(MarkOf(Tree, Skip), kMarkChecked);
    EXPECT_EQ(MarkOf(Tree, ChildItem(Tree, Folder, L"Keep")), kMarkChecked);
    EXPECT_EQ(TreeView_GetChild(Tree, ChildItem(Tree, Folder, L"Keep")), nullptr) << "no sub-folders, no button";
    ClickItem(Tree, Skip);
    EXPECT_EQ(MarkOf(Tree, Skip), kMarkUnchecked);
    EXPECT_EQ(MarkOf(Tree, Folder), kMarkPartly);
    TreeView_Expand(Tree, Skip, TVE_EXPAND);
    HTREEITEM Back = ChildItem(Tree, Skip, L"Back");
    ASSERT_NE(Back, nullptr);
    ClickItem(Tree, Back);
    EXPECT_EQ(MarkOf(Tree, Back), kMarkChecked);
    EXPECT_EQ(MarkOf(Tree, Skip), kMarkPartly);
    EXPECT_EQ(MarkOf(Tree, ChildItem(Tree, nullptr, Drive)), kMarkPartly);
    SendMessageW(GetDlgItem(Dialog, IDOK), BM_CLICK, 0, 0);
  });
  const TCustomArea& Custom = Form->ScanSettingsPage().Scope.CustomArea;
  EXPECT_EQ(Custom.IndexList(), (std::vector<std::wstring>{Area, Area + L"Skip\\Back\\"}));
  EXPECT_EQ(Custom.ExcludeList(), std::vector<std::wstring>{Area + L"Skip\\"});
  // OK saved the page with the custom area.
  TOptions Options;
  EXPECT_EQ(Options.GetOption(L"ScanRegion", 0), 3);
  TScanPathes Stored;
  Stored.Load(Options, L"");
  EXPECT_EQ(Stored.Pathes(), Custom.IndexList());
  EXPECT_EQ(Stored.ExcludePathes(), Custom.ExcludeList());
  const TCustomArea Before = Custom;

  // Escape, and then the close box, after clearing the partly checked drive: the
  // area stays as it was and nothing is stored.
  for (bool Escape : {true, false}) {
    InDialog(Control(IDD_CUSTOMIZE, IDC_SELECTAREALABEL), [&](HWND Dialog) {
      HWND Tree = GetDlgItem(Dialog, IDC_FILESTREEVIEW);
      HTREEITEM Root = ChildItem(Tree, nullptr, Drive);
      ASSERT_NE(Root, nullptr);
      EXPECT_EQ(MarkOf(Tree, Root), kMarkPartly) << "reopened: the marks come from the lists";
      EXPECT_EQ(TreeView_GetNextItem(Tree, Root, TVGN_CHILD), TreeView_GetChild(Tree, Root));
      EXPECT_FALSE(TreeView_GetItemState(Tree, Root, TVIS_EXPANDED) & TVIS_EXPANDED) << "collapsed";
      // By the mouse, or by the space bar on the selected item.
      if (Escape) {
        ClickItem(Tree, Root);
      } else {
        TreeView_SelectItem(Tree, Root);
        SendMessageW(Tree, WM_KEYDOWN, VK_SPACE, 0);
      }
      EXPECT_EQ(MarkOf(Tree, Root), kMarkUnchecked);
      EXPECT_TRUE(gDialog->Area().IndexList().empty());
      if (Escape) {
        SetFocus(Tree);
        PostMessageW(Tree, WM_KEYDOWN, VK_ESCAPE, 0);
      } else {
        PostMessageW(Dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    });
    EXPECT_EQ(Custom, Before) << Escape;
    TScanPathes Again;
    Again.Load(TOptions(), L"");
    EXPECT_EQ(Again.Pathes(), Before.IndexList()) << Escape;
  }
}

// A click that moves a little on its way is still a click: it marks its row, and no
// row stays highlighted beside the selected one. The tree's hint shows above the rows,
// not over the one under the pointer.
TEST_F(SettingsWindow, DialogClicksHighlightOneRowAndTheHintLeavesTheRowsFree) {
  Open();
  Form->CustomizeLabelClick();
  SendMessageW(Control(IDD_CUSTOMIZE, IDC_DEEPRADIOBUTTON), BM_CLICK, 0, 0);
  InDialog(Control(IDD_CUSTOMIZE, IDC_SELECTAREALABEL), [&](HWND Dialog) {
    HWND Tree = GetDlgItem(Dialog, IDC_FILESTREEVIEW);
    HTREEITEM First = TreeView_GetRoot(Tree);
    ASSERT_NE(First, nullptr);
    TreeView_Expand(Tree, First, TVE_EXPAND);
    HTREEITEM Second = TreeView_GetChild(Tree, First);
    ASSERT_NE(Second, nullptr);
    ASSERT_EQ(MarkOf(Tree, Second), kMarkUnchecked);

    // Pressed on the folder's text, moved 12 pixels with the button down, released.
    RECT Rect;
    ASSERT_TRUE(TreeView_GetItemRect(Tree, Second, &Rect, TRUE));
    const POINT At{(Rect.left + Rect.right) / 2, (Rect.top + Rect.bottom) / 2};
    POINT Screen = At;
    ClientToScreen(Tree, &Screen);
    SetCursorPos(Screen.x, Screen.y);
    PostMessageW(Tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(At.x + 12, At.y + 6));
    PostMessageW(Tree, WM_LBUTTONUP, 0, MAKELPARAM(At.x + 12, At.y + 6));
    SendMessageW(Tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(At.x, At.y));
    EXPECT_EQ(MarkOf(Tree, Second), kMarkChecked) << "the click marked the folder";
    ClickItem(Tree, First);
    EXPECT_EQ(TreeView_GetDropHilight(Tree), nullptr) << "no row is left highlighted for a drag";
    int Highlighted = 0;
    for (HTREEITEM Item = First; Item; Item = TreeView_GetNextVisible(Tree, Item))
      Highlighted += (TreeView_GetItemState(Tree, Item, TVIS_SELECTED | TVIS_DROPHILITED) != 0);
    EXPECT_EQ(Highlighted, 1);

    // The hint about to show under the pointer, where a tip shows by itself, tells the
    // dialog as the tip does (its timer does not run without a display).
    HWND Hint = nullptr;
    for (HWND W = FindWindowW(TOOLTIPS_CLASSW, nullptr); W; W = FindWindowExW(nullptr, W, TOOLTIPS_CLASSW, nullptr))
      if (GetWindow(W, GW_OWNER) == Dialog) Hint = W;
    ASSERT_NE(Hint, nullptr) << "the tree has its hint";
    ASSERT_TRUE(TreeView_GetItemRect(Tree, First, &Rect, FALSE));
    POINT OnRow{Rect.left + 40, (Rect.top + Rect.bottom) / 2};
    ClientToScreen(Tree, &OnRow);
    SetCursorPos(OnRow.x, OnRow.y);
    SetWindowPos(Hint, nullptr, OnRow.x, OnRow.y + 16, 180, 18, SWP_NOZORDER | SWP_NOACTIVATE);
    NMHDR Show{Hint, 0, TTN_SHOW};
    SendMessageW(Dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&Show));
    RECT Tip, Rows;
    GetWindowRect(Hint, &Tip);
    GetWindowRect(Tree, &Rows);
    EXPECT_LE(Tip.bottom, Rows.top) << "above the tree: no row is covered";
    EXPECT_EQ(Tip.right - Tip.left, 180) << "its own size";
    EXPECT_LE(Tip.left, OnRow.x) << "near the pointer";
    SendMessageW(GetDlgItem(Dialog, IDCANCEL), BM_CLICK, 0, 0);
  });
}

// The scan schedule page's own area, chosen in the dialog, is what a scheduled scan
// walks: the folder left out is not scanned, the one checked again inside it is.
TEST_F(SettingsWindow, AScheduledScanWalksTheAreaTheSchedulePageSaved) {
  const std::wstring Fixture = EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\fixtures\\signatures\\vnk-test-adware.bin";
  for (const wchar_t* Sub : {L"Keep\\a.bin", L"Skip\\Other\\b.bin", L"Skip\\Back\\c.bin"})
    ASSERT_TRUE(CopyFileW(Fixture.c_str(), (Area + Sub).c_str(), FALSE));
  TOptions Options;
  StoreAreasAlone(Options, L"Schedule", &TScanSettings::Files);
  Options.SetOption(L"ScheduleScanMode", 2);
  Open();
  Form->ConfigureSchedulerLabelClick();
  InDialog(Control(IDD_SCANSCHEDULE, IDC_SCANSCHEDULESELECTAREALABEL), [&](HWND Dialog) {
    HWND Tree = GetDlgItem(Dialog, IDC_FILESTREEVIEW);
    HTREEITEM Folder = ExpandTo(Tree, Area);
    ASSERT_NE(Folder, nullptr);
    ClickItem(Tree, Folder);
    TreeView_Expand(Tree, Folder, TVE_EXPAND);
    HTREEITEM Skip = ChildItem(Tree, Folder, L"Skip");
    ClickItem(Tree, Skip);
    TreeView_Expand(Tree, Skip, TVE_EXPAND);
    ClickItem(Tree, ChildItem(Tree, Skip, L"Back"));
    SendMessageW(GetDlgItem(Dialog, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(Notifications, 1) << "OK saved the page";
  EXPECT_EQ(Options.GetOption(L"ScheduleScanRegion", 0), 3);
  EXPECT_EQ(Options.GetOption(L"ScanIncludePathesCount", -1), -1) << "the Customize page's own keys are not touched";
  EXPECT_TRUE(Form->ScanSettingsPage().Scope.CustomArea.IndexList().empty());

  Form->StartScheduleScan();
  ASSERT_TRUE(gScanManager) << "the scan runs";
  ASSERT_TRUE(PumpUntil([] { return !gScanManager; })) << "the scan ends";
  EXPECT_EQ(gResultsController->ResultsCount(), 2) << "Keep and Back, not Other";
}

// Without a stand-in, a save reaches the scheduler service over the pipe as one
// schedule-changed frame.
TEST_F(SettingsWindow, ASaveTellsTheServiceOverThePipe) {
  std::mutex Lock;
  std::vector<std::vector<BYTE>> Frames;
  TPipeServer Server(kSchedulePipeName, kScheduleStartEventName);
  Server.OnResponse = [&](const BYTE* Data, DWORD Size) {
    std::lock_guard<std::mutex> Guard(Lock);
    Frames.emplace_back(Data, Data + Size);
  };
  Server.Start();
  CountNotifications = false;
  Open();
  Form->ChangeUpdateSettingsLabelClick();
  // The window's client connects in the background: save until a frame arrives.
  auto Received = [&] {
    std::lock_guard<std::mutex> Guard(Lock);
    return Frames.size();
  };
  ASSERT_TRUE(PumpUntil([&] {
    if (Received() == 0) Form->UpdateSaveSettingsButtonClick();
    return Received() > 0;
  }, nullptr, 20000));
  // Saves made while the client was still connecting may arrive late; take the
  // count once no frame has come for a second.
  size_t Before = Received();
  DWORD QuietSince = GetTickCount();
  ASSERT_TRUE(PumpUntil([&] {
    if (Received() != Before) {
      Before = Received();
      QuietSince = GetTickCount();
    }
    return GetTickCount() - QuietSince >= 1000;
  }, nullptr, 20000));
  Form->UpdateSaveSettingsButtonClick();
  ASSERT_TRUE(PumpUntil([&] { return Received() > Before; }, nullptr, 5000));
  EXPECT_EQ(Received(), Before + 1) << "one save, one frame";
  std::lock_guard<std::mutex> Guard(Lock);
  EXPECT_EQ(Frames.back(), (std::vector<BYTE>{0, 0, 0, 0, SCHEDULE_UPDATED}));
  Server.Stop();
}
