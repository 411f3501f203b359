// The settings pages (Customize, scan schedule, database update settings) as views over
// their models, and the custom scan area dialog they open.
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include "app/common/AppTexts.h"
#include "WindowText.h"
#include "app/common/CommandLine.h"
#include "LinkLabel.h"
#include "SettingsViews.h"
#include "SettingsResource.h"
#include "base/Format.h"
#include "base/LangTable.h"
#include "base/Options.h"
#include "resource.h"

namespace {

// Create hands these rows to TranslateCaptions. IDC_PAGEHEADING occurs once for each of the three
// pages, so a control id alone does not identify a row; the page template in front of it does.
const TCaptionRow kCaptions[] = {
    {IDD_CUSTOMIZE, {IDC_PAGEHEADING, L"CustomizeTitleLabel"}},
    {IDD_SCANSCHEDULE, {IDC_PAGEHEADING, L"ScanScheduleTitleLabel"}},
    {IDD_UPDATESETTINGS, {IDC_PAGEHEADING, L"UpdateSettingsTitleLabel"}},
    {IDD_CUSTOMIZE, {IDC_CUSTOMIZEDESCLABEL, L"CustomizeDescLabel"}},
    {IDD_CUSTOMIZE, {IDC_SEARCHGROUPBOX, L"SearchGroupBox"}},
    {IDD_CUSTOMIZE, {IDC_FILESCHECKBOX, L"FilesCheckBox"}},
    {IDD_CUSTOMIZE, {IDC_REGCHECKBOX, L"RegCheckBox"}},
    {IDD_CUSTOMIZE, {IDC_PROCSCHECKBOX, L"ProcsCheckBox"}},
    {IDD_CUSTOMIZE, {IDC_COOKIESCHECKBOX, L"CookiesCheckBox"}},
    {IDD_CUSTOMIZE, {IDC_FOLDERSCHECKBOX, L"FoldersCheckBox"}},
    {IDD_CUSTOMIZE, {IDC_NONMALICIOUSCHECKBOX, L"NonMaliciousCheckBox"}},
    {IDD_CUSTOMIZE, {IDC_HOSTSCHECKBOX, L"HostsCheckBox"}},
    {IDD_CUSTOMIZE, {IDC_IGNOREFILESLABEL, L"IgnoreFilesLabel"}},
    {IDD_CUSTOMIZE, {IDC_MBLABEL, L"MbLabel"}},
    {IDD_CUSTOMIZE, {IDC_CONFIGURESCHEDULERLABEL, L"ConfigureSchedulerLabel"}},
    {IDD_CUSTOMIZE, {IDC_SCANMODEGROUPBOX, L"ScanModeGroupBox"}},
    {IDD_CUSTOMIZE, {IDC_EXPRESSRADIOBUTTON, L"ExpressRadioButton"}},
    {IDD_CUSTOMIZE, {IDC_DEEPRADIOBUTTON, L"DeepRadioButton"}},
    {IDD_CUSTOMIZE, {IDC_SCANREGIONGROUPBOX, L"ScanRegionGroupBox"}},
    {IDD_CUSTOMIZE, {IDC_WHOLECOMPUTERRADIOBUTTON, L"WholeComputerRadioButton"}},
    {IDD_CUSTOMIZE, {IDC_CDRIVERADIOBUTTON, L"CDriveRadioButton"}},
    {IDD_CUSTOMIZE, {IDC_CUSTOMAREARADIOBUTTON, L"CustomAreaRadioButton"}},
    {IDD_CUSTOMIZE, {IDC_SELECTAREALABEL, L"SelectAreaLabel"}},
    {IDD_CUSTOMIZE, {IDC_SCANSAVEBUTTON, L"ScanSaveButton"}},
    {IDD_CUSTOMIZE, {IDC_SCANCANCELBUTTON, L"ScanCancelButton"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULECHECKBOX, L"ScanScheduleCheckBox"}},
    {IDD_SCANSCHEDULE, {IDC_SCANPERIODLABEL, L"ScanPeriodLabel"}},
    {IDD_SCANSCHEDULE, {IDC_SCANDAYLABEL, L"ScanDayLabel"}},
    {IDD_SCANSCHEDULE, {IDC_SCANTIMELABEL, L"ScanTimeLabel"}},
    {IDD_SCANSCHEDULE, {IDC_GROUPBOX2, L"GroupBox2"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEFILESCHECKBOX, L"ScanScheduleFilesCheckBox"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEREGCHECKBOX, L"ScanScheduleRegCheckBox"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEPROCESSESCHECKBOX, L"ScanScheduleProcessesCheckBox"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULECOOKIESCHECKBOX, L"ScanScheduleCookiesCheckBox"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEFOLDERSCHECKBOX, L"ScanScheduleFoldersCheckBox"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULENONMALICIOUSCHECKBOX, L"ScanScheduleNonMaliciousCheckBox"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEHOSTSCHECKBOX, L"ScanScheduleHostsCheckBox"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEIGNORELABEL, L"ScanScheduleIgnoreLabel"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEMBLABEL, L"ScanScheduleMbLabel"}},
    {IDD_SCANSCHEDULE, {IDC_GROUPBOX3, L"GroupBox3"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEEXPRESSRADIOBUTTON, L"ScanScheduleExpressRadioButton"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEDEEPRADIOBUTTON, L"ScanScheduleDeepRadioButton"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEREGIONGROUPBOX, L"ScanScheduleRegionGroupBox"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULEWHOLECOMPRADIOBUTTON, L"ScanScheduleWholeCompRadioButton"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULECDRIVERADIOBUTTON, L"ScanScheduleCDriveRadioButton"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULECUSTOMAREARADIOBUTTON, L"ScanScheduleCustomAreaRadioButton"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULESELECTAREALABEL, L"ScanScheduleSelectAreaLabel"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULESAVEBUTTON, L"ScanScheduleSaveButton"}},
    {IDD_SCANSCHEDULE, {IDC_SCANSCHEDULECANCELBUTTON, L"ScanScheduleCancelButton"}},
    {IDD_UPDATESETTINGS, {IDC_DBUPDATESGROUPBOX, L"DBUpdatesGroupBox"}},
    {IDD_UPDATESETTINGS, {IDC_REMINDLABEL, L"RemindLabel"}},
    {IDD_UPDATESETTINGS, {IDC_LASTUPDATECAPTIONLABEL, L"LastUpdateCaptionLabel"}},
    {IDD_UPDATESETTINGS, {IDC_UPDATESCHEDULECHECKBOX, L"UpdateScheduleCheckBox"}},
    {IDD_UPDATESETTINGS, {IDC_UPDATEPERIODLABEL, L"UpdatePeriodLabel"}},
    {IDD_UPDATESETTINGS, {IDC_UPDATEDAYLABEL, L"UpdateDayLabel"}},
    {IDD_UPDATESETTINGS, {IDC_UPDATETIMELABEL, L"UpdateTimeLabel"}},
    {IDD_UPDATESETTINGS, {IDC_UPDATESAVESETTINGSBUTTON, L"UpdateSaveSettingsButton"}},
    {IDD_UPDATESETTINGS, {IDC_UPDATECANCELSETTINGSBUTTON, L"UpdateCancelSettingsButton"}},
};

// The fixed items of the lists, by component name; a language file gives them as
// "Component.Items.Text" with the items on lines of their own.
struct TListItems {
  int Page;
  int Id;
  // First part of the language key: "ScanPeriodComboBox" is looked up as
  // "ScanPeriodComboBox.Items.Text".
  const wchar_t* Name;
  // Items joined by line feeds, in the order of their list indexes. The models keep the selected
  // index and not the text (Plan.Period, RemindPeriod), so a moved or inserted item changes what
  // an index means, here and in a translation alike.
  const wchar_t* Items;
};

const TListItems kLists[] = {
    {IDD_SCANSCHEDULE, IDC_SCANPERIODCOMBOBOX, L"ScanPeriodComboBox", L"Daily\nWeekly\nMonthly"},
    {IDD_UPDATESETTINGS, IDC_UPDATEPERIODCOMBOBOX, L"UpdatePeriodComboBox", L"Daily\nWeekly\nMonthly"},
    {IDD_UPDATESETTINGS, IDC_UPDATEREMINDPERIODCOMBOBOX, L"UpdateRemindPeriodComboBox",
     L"3 days\n1 week\n2 weeks\n3 weeks\n1 month\n2 month\n3 month\n6 month\n1 year\nNever"},
};

// Resetting a combo box drops its selection together with its items, so a caller that refills a
// list in use must select again afterwards, as ShowDays does.
void FillList(HWND List, const std::vector<std::wstring>& Items) {
  ComboBox_ResetContent(List);
  for (const std::wstring& Item : Items) ComboBox_AddString(List, Item.c_str());
}

// Splits at line feeds and strips one carriage return from the end of each line, so
// "Daily\r\nWeekly" and "Daily\nWeekly" both give two items. Empty lines are kept: an empty text
// gives one empty item, and a line feed at the very end adds an empty last item.
std::vector<std::wstring> Lines(const std::wstring& Text) {
  std::vector<std::wstring> Result;
  size_t Start = 0;
  for (;;) {
    const size_t End = Text.find(L'\n', Start);
    // With no further line feed the count is npos, which makes substr take the whole rest of the
    // text.
    std::wstring Line = Text.substr(Start, End == std::wstring::npos ? std::wstring::npos : End - Start);
    if (!Line.empty() && Line.back() == L'\r') Line.pop_back();
    Result.push_back(Line);
    if (End == std::wstring::npos) return Result;
    Start = End + 1;
  }
}

// A click into a size edit selects its whole text, so a new size replaces the old.
LRESULT CALLBACK SizeEditProc(HWND Edit, UINT Msg, WPARAM W, LPARAM L, UINT_PTR, DWORD_PTR) {
  // The edit handles the message first, so that its own mouse handling is done before the
  // selection is set and cannot undo it. A drag across part of the text therefore also ends with
  // everything selected.
  const LRESULT Result = DefSubclassProc(Edit, Msg, W, L);
  if (Msg == WM_LBUTTONUP) Edit_SetSel(Edit, 0, -1);
  return Result;
}

// ---- the scan scope controls, alike on both pages from their base ----

void SetChecked(HWND Page, int Id, bool Checked) { CheckDlgButton(Page, Id, Checked ? BST_CHECKED : BST_UNCHECKED); }
// Only BST_CHECKED counts; an indeterminate state would read as unchecked.
bool IsChecked(HWND Page, int Id) { return IsDlgButtonChecked(Page, Id) == BST_CHECKED; }

// Addresses each control as Base plus a SCOPE_ offset, so both pages must number their scope
// controls in the same sequence, with the area check boxes and the region buttons consecutive.
// Nothing is enabled or disabled here; that is left to EnableScope.
void ShowScope(HWND Page, int Base, const TScanScope& Scope) {
  for (int i = 0; i < kScopeAreaCount; ++i) SetChecked(Page, Base + SCOPE_FILESCHECKBOX + i, Scope.Areas[i]);
  // Setting the text makes the edit send EN_CHANGE before this call returns, which is why the
  // callers hold FShowingSettings around ShowScope. Checking a button by code sends no BN_CLICKED.
  SetDlgItemTextW(Page, Base + SCOPE_MAXFILESIZEEDIT, Scope.MaxFileSize.c_str());
  SetChecked(Page, Base + SCOPE_EXPRESSRADIOBUTTON, Scope.Mode == kModeExpress);
  SetChecked(Page, Base + SCOPE_DEEPRADIOBUTTON, Scope.Mode == kModeDeep);
  // Region values count from 1 while the button offsets count from 0: region 1 gives the whole
  // computer button itself, region 3 the button two ids further. A region outside the loop's range
  // leaves all three buttons clear.
  for (int Region = kRegionWholeComputer; Region <= kRegionCustomArea; ++Region)
    SetChecked(Page, Base + SCOPE_WHOLECOMPUTERRADIOBUTTON + Region - 1, Scope.Region == Region);
}

// None means that the notification is not a scope change and may be offered to another handler.
// Mode is kept apart from Value because the schedule page passes a mode click to its model's
// ModeClicked, while Customize treats the two alike.
enum class TScopeChange { None, Value, Mode };

// Takes a change of a scope control into Scope.
TScopeChange ReadScopeControl(HWND Page, int Base, int Id, int Code, TScanScope& Scope) {
  // The inverse of the addressing in ShowScope. An id whose offset matches none of the branches
  // ends in None, whichever page it belongs to.
  const int Offset = Id - Base;
  if (Offset == SCOPE_MAXFILESIZEEDIT) {
    // The edit is handled ahead of the click test because its changes arrive as EN_CHANGE. Its
    // other notifications, such as those for focus, are no change of the value.
    if (Code != EN_CHANGE) return TScopeChange::None;
    // The text is taken as typed, without a range check; whether it is acceptable is asked at save
    // time through MaxFileSizeTaken.
    Scope.MaxFileSize = WindowText(GetDlgItem(Page, Id));
    return TScopeChange::Value;
  }
  if (Code != BN_CLICKED) return TScopeChange::None;
  if (Offset >= SCOPE_FILESCHECKBOX && Offset < SCOPE_FILESCHECKBOX + kScopeAreaCount) {
    // The state is read back from the button and not flipped in the model, which relies on the
    // check box having toggled itself before it notifies.
    Scope.Areas[Offset - SCOPE_FILESCHECKBOX] = IsChecked(Page, Id);
    return TScopeChange::Value;
  }
  if (Offset == SCOPE_EXPRESSRADIOBUTTON || Offset == SCOPE_DEEPRADIOBUTTON) {
    // Both buttons are read, whichever was clicked, so the model follows what the page shows; with
    // neither checked the mode becomes kModeNone.
    Scope.Mode = IsChecked(Page, Base + SCOPE_EXPRESSRADIOBUTTON) ? kModeExpress
                 : IsChecked(Page, Base + SCOPE_DEEPRADIOBUTTON)  ? kModeDeep
                                                                  : kModeNone;
    return TScopeChange::Mode;
  }
  // The 2 spans the three consecutive region buttons: whole computer, drive C and custom area.
  if (Offset >= SCOPE_WHOLECOMPUTERRADIOBUTTON && Offset <= SCOPE_WHOLECOMPUTERRADIOBUTTON + 2) {
    Scope.Region = kRegionNone;
    // Starting from kRegionNone, the loop takes over the checked button. With the second one
    // checked, only Region 2 matches and is stored.
    for (int Region = kRegionWholeComputer; Region <= kRegionCustomArea; ++Region)
      if (IsChecked(Page, Base + SCOPE_WHOLECOMPUTERRADIOBUTTON + Region - 1)) Scope.Region = static_cast<TScanRegion>(Region);
    return TScopeChange::Value;
  }
  return TScopeChange::None;
}

// Controls covers the areas, the size edit and the two modes. The region's group box and its
// buttons have separate flags because the schedule page can give them different states. Save and
// Cancel follow Edited alone, whatever the other flags say.
void EnableScope(HWND Page, int Base, bool Controls, bool RegionGroup, bool RegionButtons, bool Edited) {
  for (int i = 0; i < kScopeAreaCount; ++i) EnableWindow(GetDlgItem(Page, Base + SCOPE_FILESCHECKBOX + i), Controls);
  for (int Offset : {SCOPE_MAXFILESIZEEDIT, SCOPE_EXPRESSRADIOBUTTON, SCOPE_DEEPRADIOBUTTON})
    EnableWindow(GetDlgItem(Page, Base + Offset), Controls);
  EnableWindow(GetDlgItem(Page, Base + SCOPE_REGIONGROUPBOX), RegionGroup);
  // Runs over every id from the first region button to the select area label, so the link is
  // enabled and disabled together with the buttons. A control numbered in between would be
  // switched along with them.
  for (int Offset = SCOPE_WHOLECOMPUTERRADIOBUTTON; Offset <= SCOPE_SELECTAREALABEL; ++Offset)
    EnableWindow(GetDlgItem(Page, Base + Offset), RegionButtons);
  EnableWindow(GetDlgItem(Page, Base + SCOPE_SAVEBUTTON), Edited);
  EnableWindow(GetDlgItem(Page, Base + SCOPE_CANCELBUTTON), Edited);
}

// ---- the schedule lists ----

struct TPlanIds {
  // Control ids of one schedule's lists, which let ShowDays and ShowPlan serve both pages. The two
  // constants below are initialised by position, so they must keep this order.
  int Period, Day, Time;
};
const TPlanIds kScanPlan{IDC_SCANPERIODCOMBOBOX, IDC_SCANDAYCOMBOBOX, IDC_SCANTIMECOMBOBOX};
const TPlanIds kUpdatePlan{IDC_UPDATEPERIODCOMBOBOX, IDC_UPDATEDAYCOMBOBOX, IDC_UPDATETIMECOMBOBOX};

// Refills the day list before selecting, because the items come from the model and can differ from
// one period to the next. An index of -1, or one past the end, leaves the list without a
// selection. Setting the selection by code sends no CBN_SELCHANGE, so this does not lead back into
// OnListChange.
void ShowDays(HWND Page, const TPlanIds& Ids, const TSchedulePlan& Plan) {
  HWND Days = GetDlgItem(Page, Ids.Day);
  FillList(Days, Plan.DayItems);
  ComboBox_SetCurSel(Days, Plan.Day);
}

void ShowPlan(HWND Page, const TPlanIds& Ids, const TSchedulePlan& Plan) {
  ComboBox_SetCurSel(GetDlgItem(Page, Ids.Period), Plan.Period);
  ShowDays(Page, Ids, Plan);
  ComboBox_SetCurSel(GetDlgItem(Page, Ids.Time), Plan.Time);
}

}  // namespace

// ---- creation ----

void TSettingsViews::Create() {
  // The lists must be filled before the Show calls at the end, since an index can be selected only
  // once its item exists. Create calls no Load itself: the pages first show the models as
  // constructed, and the stored options arrive through the Load...ToControls methods.
  TranslateCaptions(kCaptions);
  for (int Page : {IDD_CUSTOMIZE, IDD_SCANSCHEDULE, IDD_UPDATESETTINGS}) AlignWithHeading(Page);
  for (const TListItems& List : kLists)
    FillList(Host.PageControl(List.Page, List.Id),
             Lines(LangCaption(kMainWindowClass, List.Name + std::wstring(L".Items.Text"), List.Items)));
  // Both time lists get the same items, formatted for the user's locale, so an index in Plan.Time
  // stands for the same entry on either page.
  const std::vector<std::wstring> Hours = HourItems(LOCALE_USER_DEFAULT);
  FillList(Host.PageControl(IDD_SCANSCHEDULE, IDC_SCANTIMECOMBOBOX), Hours);
  FillList(Host.PageControl(IDD_UPDATESETTINGS, IDC_UPDATETIMECOMBOBOX), Hours);
  for (HWND Edit : {Host.PageControl(IDD_CUSTOMIZE, IDC_MAXFILESIZEEDIT),
                    Host.PageControl(IDD_SCANSCHEDULE, IDC_SCANSCHEDULEMAXFILESIZEEDIT)}) {
    // The limit applies to typing and pasting only; text set by code is not cut, so a longer
    // stored size would still be shown whole.
    Edit_LimitText(Edit, 3);  // at most three digits
    SetWindowSubclass(Edit, SizeEditProc, 0, 0);
  }
  for (int Id : {IDC_CONFIGURESCHEDULERLABEL, IDC_SELECTAREALABEL})
    SetLinkFamily(Host.PageControl(IDD_CUSTOMIZE, Id), TLinkFamily::InPage);
  SetLinkFamily(Host.PageControl(IDD_SCANSCHEDULE, IDC_SCANSCHEDULESELECTAREALABEL), TLinkFamily::InPage);
  // The select area links and SelectAreaForm() dereference this pointer without a test, so Create
  // must have run before any of them is used.
  FSelectAreaForm = std::make_unique<TSelectAreaForm>(Host.Instance());
  ShowScanSettingsPage();
  ShowScanSchedulePage();
  ShowUpdateSettingsPage();
}

// The handlers are asked in turn and the first one to return true ends the search. Each must
// therefore return false for a control it does not own, or the handlers after it never see the
// command.
bool TSettingsViews::OnCommand(int Id, int Code) {
  return OnCustomizeCommand(Id, Code) || OnButtonClick(Id, Code) || OnScanScheduleCommand(Id, Code) ||
         OnListChange(Id, Code) || OnUpdateSettingsCommand(Id, Code);
}

bool TSettingsViews::OnCustomizeCommand(int Id, int Code) {
  switch (ReadScopeControl(Host.Page(IDD_CUSTOMIZE), IDC_CUSTOMIZEBASE, Id, Code, FScanSettingsPage.Scope)) {
    case TScopeChange::None:
      return false;
    case TScopeChange::Value:
    case TScopeChange::Mode:
      // ReadScopeControl has already written the value into the model at this point. While the
      // page is being filled, that is the value just shown, so only the Edited mark and the
      // enabling are skipped.
      if (FShowingSettings) return true;
      FScanSettingsPage.Edited = true;
      EnableScanSettingsPage();
      return true;
  }
  return false;
}

bool TSettingsViews::OnButtonClick(int Id, int Code) {
  // Buttons report BN_CLICKED and the link labels, being static controls, STN_CLICKED; both codes
  // are 0 in the Windows headers, so one handler serves both kinds.
  if (Code != BN_CLICKED && Code != STN_CLICKED) return false;
  switch (Id) {
    case IDC_SCANSAVEBUTTON: ScanSaveButtonClick(); return true;
    case IDC_SCANCANCELBUTTON: ScanCancelButtonClick(); return true;
    case IDC_SELECTAREALABEL: SelectCustomScanLabelClick(); return true;
    case IDC_CONFIGURESCHEDULERLABEL: ConfigureSchedulerLabelClick(); return true;
    case IDC_SCANSCHEDULESAVEBUTTON: ScanScheduleSaveButtonClick(); return true;
    case IDC_SCANSCHEDULECANCELBUTTON: ScanScheduleCancelButtonClick(); return true;
    case IDC_SCANSCHEDULESELECTAREALABEL: ScanScheduleSelectAreaLabelClick(); return true;
    // The update page's link to these settings.
    case IDC_CHANGEUPDATESETTINGSLABEL: ChangeUpdateSettingsLabelClick(); return true;
    case IDC_UPDATESAVESETTINGSBUTTON: UpdateSaveSettingsButtonClick(); return true;
    case IDC_UPDATECANCELSETTINGSBUTTON: UpdateCancelSettingsButtonClick(); return true;
  }
  return false;
}

bool TSettingsViews::OnScanScheduleCommand(int Id, int Code) {
  HWND Page = Host.Page(IDD_SCANSCHEDULE);
  const TScopeChange Change = ReadScopeControl(Page, IDC_SCANSCHEDULEBASE, Id, Code, FScanSchedulePage.Scope);
  if (Change != TScopeChange::None) {
    if (FShowingSettings) return true;
    // A mode click is handed to the model, and the enabling below then puts the state the model
    // holds afterwards on the controls. Other scope changes only mark the page as edited.
    if (Change == TScopeChange::Mode)
      FScanSchedulePage.ModeClicked();
    else
      FScanSchedulePage.Edited = true;
    EnableScanSchedulePage();
    return true;
  }
  if (Id == IDC_SCANSCHEDULECHECKBOX && Code == BN_CLICKED) {
    // The new state goes into the model first, so that ScheduleClicked works with what the box
    // shows now. FShowingSettings needs no test here, because SetChecked causes no click
    // notification.
    FScanSchedulePage.Schedule = IsChecked(Page, Id);
    FScanSchedulePage.ScheduleClicked();
    EnableScanSchedulePage();
    return true;
  }
  return false;
}

// The lists of the two schedule pages.
bool TSettingsViews::OnListChange(int Id, int Code) {
  if (Code != CBN_SELCHANGE) return false;
  HWND List = nullptr;
  // The command carries only a control id, so the list is looked for on both pages and the first
  // hit is kept. For any other id List stays null, and the switch below returns false without
  // using Selected.
  for (int Of : {IDD_SCANSCHEDULE, IDD_UPDATESETTINGS})
    if (!List) List = GetDlgItem(Host.Page(Of), Id);
  const int Selected = ComboBox_GetCurSel(List);
  switch (Id) {
    case IDC_SCANPERIODCOMBOBOX:
      FScanSchedulePage.Plan.Period = Selected;
      // The order matters: the model gets the new index, PeriodChanged adjusts the plan to it, and
      // only then does ShowDays draw DayItems and Day from the model. Drawn earlier, the day list
      // would still show the previous period's plan.
      FScanSchedulePage.PeriodChanged();
      ShowDays(Host.Page(IDD_SCANSCHEDULE), kScanPlan, FScanSchedulePage.Plan);
      EnableScanSchedulePage();
      return true;
    case IDC_SCANDAYCOMBOBOX:
    case IDC_SCANTIMECOMBOBOX:
      (Id == IDC_SCANDAYCOMBOBOX ? FScanSchedulePage.Plan.Day : FScanSchedulePage.Plan.Time) = Selected;
      FScanSchedulePage.Edited = true;
      EnableScanSchedulePage();
      return true;
    case IDC_UPDATEPERIODCOMBOBOX:
      FUpdateSettingsPage.Plan.Period = Selected;
      // The same sequence as for the scan period, on the update page's model and lists.
      FUpdateSettingsPage.PeriodChanged();
      ShowDays(Host.Page(IDD_UPDATESETTINGS), kUpdatePlan, FUpdateSettingsPage.Plan);
      EnableUpdateSettingsPage();
      return true;
    case IDC_UPDATEDAYCOMBOBOX:
    case IDC_UPDATETIMECOMBOBOX:
    // The conditional expression below picks the model field that is assigned to, so the three
    // lists share one branch; an id that is neither day nor time is the reminder period.
    case IDC_UPDATEREMINDPERIODCOMBOBOX:
      (Id == IDC_UPDATEDAYCOMBOBOX    ? FUpdateSettingsPage.Plan.Day
       : Id == IDC_UPDATETIMECOMBOBOX ? FUpdateSettingsPage.Plan.Time
                                      : FUpdateSettingsPage.RemindPeriod) = Selected;
      FUpdateSettingsPage.Edited = true;
      EnableUpdateSettingsPage();
      return true;
  }
  return false;
}

bool TSettingsViews::OnUpdateSettingsCommand(int Id, int Code) {
  if (Id != IDC_UPDATESCHEDULECHECKBOX || Code != BN_CLICKED) return false;
  FUpdateSettingsPage.Schedule = IsChecked(Host.Page(IDD_UPDATESETTINGS), Id);
  FUpdateSettingsPage.ScheduleClicked();
  EnableUpdateSettingsPage();
  return true;
}

// ---- Customize page ----

void TSettingsViews::ShowScanSettingsPage() {
  // Guards against the EN_CHANGE that filling the size edit raises. Without it, merely showing the
  // page would mark it as edited and enable Save and Cancel.
  FShowingSettings = true;
  ShowScope(Host.Page(IDD_CUSTOMIZE), IDC_CUSTOMIZEBASE, FScanSettingsPage.Scope);
  FShowingSettings = false;
  EnableScanSettingsPage();
}

void TSettingsViews::EnableScanSettingsPage() {
  const bool Region = FScanSettingsPage.RegionEnabled();
  // The scope controls of this page are always enabled, hence the constant true. The region's
  // group box and buttons share a single condition here, unlike on the schedule page.
  EnableScope(Host.Page(IDD_CUSTOMIZE), IDC_CUSTOMIZEBASE, true, Region, Region, FScanSettingsPage.Edited);
}

void TSettingsViews::LoadScanScanSettingsToControls() {
  // Reads the stored options into the model, which drops whatever was changed but not saved.
  // Edited is cleared before the page is shown because the enabling at the end of that call sets
  // Save and Cancel from it.
  FScanSettingsPage.Load(TOptions());
  FScanSettingsPage.Edited = false;
  ShowScanSettingsPage();
}

void TSettingsViews::SaveScanScanSettingsFromControls() {
  TOptions Options;
  // The size text is judged before Save, and Save runs whatever the answer, so an unacceptable
  // size does not hold up the other settings. The user is told only after the rest has been
  // stored.
  const bool SizeTaken = FScanSettingsPage.Scope.MaxFileSizeTaken();
  FScanSettingsPage.Save(Options);
  if (!SizeTaken) RefuseMaxFileSize(IDD_CUSTOMIZE, IDC_CUSTOMIZEBASE, FScanSettingsPage.Scope, Options, L"");
}

void TSettingsViews::RefuseMaxFileSize(int Page, int Base, TScanScope& Scope, const TOptions& Options,
                                       const std::wstring& Prefix) {
  // The message has to come before the reload below, because it quotes the refused text that
  // Scope.MaxFileSize still holds.
  Host.AskUser(Format(LangText(txtMaxFileSizeOutOfRange), Scope.MaxFileSize, TScanScope::kMinMaxFileSize,
                      TScanScope::kMaxMaxFileSize),
               MB_OK | MB_ICONWARNING);
  Scope.LoadMaxFileSize(Options, Prefix);
  // Putting the stored size back raises EN_CHANGE like typing does; the flag keeps that from
  // counting as a new edit.
  FShowingSettings = true;
  SetDlgItemTextW(Host.Page(Page), Base + SCOPE_MAXFILESIZEEDIT, Scope.MaxFileSize.c_str());
  FShowingSettings = false;
}

void TSettingsViews::ScanSaveButtonClick() {
  SaveScanScanSettingsFromControls();
  // Cleared even after a refused size, because the edit then shows the stored value again and
  // nothing is left to save.
  FScanSettingsPage.Edited = false;
  EnableScanSettingsPage();
}

void TSettingsViews::ScanCancelButtonClick() { LoadScanScanSettingsToControls(); }

// Following the link chooses the custom area region first, as if its button had been clicked, and
// redraws the page before the dialog opens. That choice and the Edited mark stay if Execute
// returns false. If it returns true, all of the page's settings are saved at once, not just the
// area.
void TSettingsViews::SelectCustomScanLabelClick() {
  TScanScope& Scope = FScanSettingsPage.Scope;
  if (Scope.Region != kRegionCustomArea) {
    Scope.Region = kRegionCustomArea;
    FScanSettingsPage.Edited = true;
    ShowScanSettingsPage();
  }
  if (FSelectAreaForm->Execute(Host.Handle(), Scope.CustomArea)) SaveScanScanSettingsFromControls();
}

// ---- scan schedule page ----

void TSettingsViews::ShowScanSchedulePage() {
  HWND Page = Host.Page(IDD_SCANSCHEDULE);
  // Covers the plan lists as well as the scope, though only the size edit in ShowScope notifies of
  // a change made by code. The enabling follows once the flag is down.
  FShowingSettings = true;
  SetChecked(Page, IDC_SCANSCHEDULECHECKBOX, FScanSchedulePage.Schedule);
  ShowPlan(Page, kScanPlan, FScanSchedulePage.Plan);
  ShowScope(Page, IDC_SCANSCHEDULEBASE, FScanSchedulePage.Scope);
  FShowingSettings = false;
  EnableScanSchedulePage();
}

void TSettingsViews::EnableScanSchedulePage() {
  HWND Page = Host.Page(IDD_SCANSCHEDULE);
  const TScanSchedulePage& Model = FScanSchedulePage;
  const bool On = Model.ControlsEnabled();
  for (int Id : {IDC_SCANSCHEDULEGROUPBOX, IDC_SCANPERIODCOMBOBOX, IDC_SCANTIMECOMBOBOX})
    EnableWindow(GetDlgItem(Page, Id), On);
  // The day list has a flag of its own in the plan, apart from the switch for the other schedule
  // controls, so it can be disabled while period and time remain usable.
  EnableWindow(GetDlgItem(Page, IDC_SCANDAYCOMBOBOX), Model.Plan.DayEnabled);
  EnableScope(Page, IDC_SCANSCHEDULEBASE, On, Model.RegionGroupEnabled, Model.RegionButtonsEnabled(), Model.Edited);
}

// Loading before the page is shown makes it open with the stored settings and disabled Save and
// Cancel buttons, even if an earlier visit left changes unsaved.
void TSettingsViews::ConfigureSchedulerLabelClick() {
  LoadScanScheduleSettingsToControls();
  Host.ShowPage(IDD_SCANSCHEDULE);
}

void TSettingsViews::LoadScanScheduleSettingsToControls() {
  FScanSchedulePage.Load(TOptions());
  FScanSchedulePage.Edited = false;
  ShowScanSchedulePage();
}

void TSettingsViews::SaveScanScheduleSettingsFromControls() {
  TOptions Options;
  // Follows the Customize save step by step; the "Schedule" prefix passed on a refusal makes
  // LoadMaxFileSize read back this page's size.
  const bool SizeTaken = FScanSchedulePage.Scope.MaxFileSizeTaken();
  FScanSchedulePage.Save(Options);
  if (!SizeTaken)
    RefuseMaxFileSize(IDD_SCANSCHEDULE, IDC_SCANSCHEDULEBASE, FScanSchedulePage.Scope, Options, L"Schedule");
}

void TSettingsViews::ScanScheduleSaveButtonClick() {
  SaveScanScheduleSettingsFromControls();
  FScanSchedulePage.Edited = false;
  EnableScanSchedulePage();
}

// Cancelling is a reload: the stored options replace the model, and the page is redrawn from it
// without leaving the page.
void TSettingsViews::ScanScheduleCancelButtonClick() { LoadScanScheduleSettingsToControls(); }

// Works like the link on the Customize page, but on the schedule's own scope, so the two pages can
// hold different custom areas.
void TSettingsViews::ScanScheduleSelectAreaLabelClick() {
  TScanScope& Scope = FScanSchedulePage.Scope;
  if (Scope.Region != kRegionCustomArea) {
    Scope.Region = kRegionCustomArea;
    FScanSchedulePage.Edited = true;
    ShowScanSchedulePage();
  }
  if (FSelectAreaForm->Execute(Host.Handle(), Scope.CustomArea)) SaveScanScheduleSettingsFromControls();
}

// ---- database update settings page ----

void TSettingsViews::ShowUpdateSettingsPage() {
  HWND Page = Host.Page(IDD_UPDATESETTINGS);
  FShowingSettings = true;
  // With no text in the model, as may be the case before the first load, the label keeps the text
  // it has.
  if (!FUpdateSettingsPage.LastUpdate.empty())
    SetDlgItemTextW(Page, IDC_CUSTOMIZELASTUPDATELABEL, FUpdateSettingsPage.LastUpdate.c_str());
  ComboBox_SetCurSel(GetDlgItem(Page, IDC_UPDATEREMINDPERIODCOMBOBOX), FUpdateSettingsPage.RemindPeriod);
  SetChecked(Page, IDC_UPDATESCHEDULECHECKBOX, FUpdateSettingsPage.Schedule);
  ShowPlan(Page, kUpdatePlan, FUpdateSettingsPage.Plan);
  FShowingSettings = false;
  EnableUpdateSettingsPage();
}

// Reminder and schedule lists have separate conditions in the model, and the day list again
// follows the plan. This must run after every change of the model, since it is also what switches
// Save and Cancel.
void TSettingsViews::EnableUpdateSettingsPage() {
  HWND Page = Host.Page(IDD_UPDATESETTINGS);
  const TUpdateSettingsPage& Model = FUpdateSettingsPage;
  EnableWindow(GetDlgItem(Page, IDC_UPDATEREMINDPERIODCOMBOBOX), Model.RemindEnabled());
  for (int Id : {IDC_UPDATEPERIODCOMBOBOX, IDC_UPDATETIMECOMBOBOX})
    EnableWindow(GetDlgItem(Page, Id), Model.ScheduleListsEnabled());
  EnableWindow(GetDlgItem(Page, IDC_UPDATEDAYCOMBOBOX), Model.Plan.DayEnabled);
  for (int Id : {IDC_UPDATESAVESETTINGSBUTTON, IDC_UPDATECANCELSETTINGSBUTTON})
    EnableWindow(GetDlgItem(Page, Id), Model.Edited);
}

// Reached from the link on the update page. As with the scan schedule, the stored options are
// loaded before the page appears, so unsaved changes do not survive a new visit.
void TSettingsViews::ChangeUpdateSettingsLabelClick() {
  LoadUpdateSettingsToControls();
  Host.ShowPage(IDD_UPDATESETTINGS);
}

void TSettingsViews::LoadUpdateSettingsToControls() {
  FUpdateSettingsPage.Load(TOptions(), LangText(txtNever));
  FUpdateSettingsPage.Edited = false;
  ShowUpdateSettingsPage();
}

// There is no size edit on this page, so unlike the two scan pages a save has nothing to refuse.
void TSettingsViews::SaveUpdateSettingsFromControls() {
  TOptions Options;
  FUpdateSettingsPage.Save(Options);
}

void TSettingsViews::UpdateSaveSettingsButtonClick() {
  SaveUpdateSettingsFromControls();
  FUpdateSettingsPage.Edited = false;
  EnableUpdateSettingsPage();
}

void TSettingsViews::UpdateCancelSettingsButtonClick() { LoadUpdateSettingsToControls(); }
