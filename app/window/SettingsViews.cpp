// The main window's settings pages (Customize, scan schedule, database update settings)
// as views over their models, and the custom scan area dialog they open.
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include "app/common/AppTexts.h"
#include "WindowText.h"
#include "app/common/CommandLine.h"
#include "LinkLabel.h"
#include "MainForm.h"
#include "SettingsResource.h"
#include "base/LangTable.h"
#include "base/Options.h"
#include "resource.h"

namespace {

// The components of the pages whose captions a language file can give, in the section
// "TVarnokelMainForm" as "Component.Caption".
struct TComponent {
  int Page;
  int Id;
  const wchar_t* Name;
};

const TComponent kComponents[] = {
    {kPageCustomize, IDC_CUSTOMIZEDESCLABEL, L"CustomizeDescLabel"},
    {kPageCustomize, IDC_SEARCHGROUPBOX, L"SearchGroupBox"},
    {kPageCustomize, IDC_FILESCHECKBOX, L"FilesCheckBox"},
    {kPageCustomize, IDC_REGCHECKBOX, L"RegCheckBox"},
    {kPageCustomize, IDC_PROCSCHECKBOX, L"ProcsCheckBox"},
    {kPageCustomize, IDC_COOKIESCHECKBOX, L"CookiesCheckBox"},
    {kPageCustomize, IDC_FOLDERSCHECKBOX, L"FoldersCheckBox"},
    {kPageCustomize, IDC_NONMALICIOUSCHECKBOX, L"NonMaliciousCheckBox"},
    {kPageCustomize, IDC_HOSTSCHECKBOX, L"HostsCheckBox"},
    {kPageCustomize, IDC_IGNOREFILESLABEL, L"IgnoreFilesLabel"},
    {kPageCustomize, IDC_MBLABEL, L"MbLabel"},
    {kPageCustomize, IDC_CONFIGURESCHEDULERLABEL, L"ConfigureSchedulerLabel"},
    {kPageCustomize, IDC_SCANMODEGROUPBOX, L"ScanModeGroupBox"},
    {kPageCustomize, IDC_EXPRESSRADIOBUTTON, L"ExpressRadioButton"},
    {kPageCustomize, IDC_DEEPRADIOBUTTON, L"DeepRadioButton"},
    {kPageCustomize, IDC_SCANREGIONGROUPBOX, L"ScanRegionGroupBox"},
    {kPageCustomize, IDC_WHOLECOMPUTERRADIOBUTTON, L"WholeComputerRadioButton"},
    {kPageCustomize, IDC_CDRIVERADIOBUTTON, L"CDriveRadioButton"},
    {kPageCustomize, IDC_CUSTOMAREARADIOBUTTON, L"CustomAreaRadioButton"},
    {kPageCustomize, IDC_SELECTAREALABEL, L"SelectAreaLabel"},
    {kPageCustomize, IDC_SCANSAVEBUTTON, L"ScanSaveButton"},
    {kPageCustomize, IDC_SCANCANCELBUTTON, L"ScanCancelButton"},
    {kPageScanSchedule, IDC_SCANSCHEDULECHECKBOX, L"ScanScheduleCheckBox"},
    {kPageScanSchedule, IDC_SCANPERIODLABEL, L"ScanPeriodLabel"},
    {kPageScanSchedule, IDC_SCANDAYLABEL, L"ScanDayLabel"},
    {kPageScanSchedule, IDC_SCANTIMELABEL, L"ScanTimeLabel"},
    {kPageScanSchedule, IDC_GROUPBOX2, L"GroupBox2"},
    {kPageScanSchedule, IDC_SCANSCHEDULEFILESCHECKBOX, L"ScanScheduleFilesCheckBox"},
    {kPageScanSchedule, IDC_SCANSCHEDULEREGCHECKBOX, L"ScanScheduleRegCheckBox"},
    {kPageScanSchedule, IDC_SCANSCHEDULEPROCESSESCHECKBOX, L"ScanScheduleProcessesCheckBox"},
    {kPageScanSchedule, IDC_SCANSCHEDULECOOKIESCHECKBOX, L"ScanScheduleCookiesCheckBox"},
    {kPageScanSchedule, IDC_SCANSCHEDULEFOLDERSCHECKBOX, L"ScanScheduleFoldersCheckBox"},
    {kPageScanSchedule, IDC_SCANSCHEDULENONMALICIOUSCHECKBOX, L"ScanScheduleNonMaliciousCheckBox"},
    {kPageScanSchedule, IDC_SCANSCHEDULEHOSTSCHECKBOX, L"ScanScheduleHostsCheckBox"},
    {kPageScanSchedule, IDC_SCANSCHEDULEIGNORELABEL, L"ScanScheduleIgnoreLabel"},
    {kPageScanSchedule, IDC_SCANSCHEDULEMBLABEL, L"ScanScheduleMbLabel"},
    {kPageScanSchedule, IDC_GROUPBOX3, L"GroupBox3"},
    {kPageScanSchedule, IDC_SCANSCHEDULEEXPRESSRADIOBUTTON, L"ScanScheduleExpressRadioButton"},
    {kPageScanSchedule, IDC_SCANSCHEDULEDEEPRADIOBUTTON, L"ScanScheduleDeepRadioButton"},
    {kPageScanSchedule, IDC_SCANSCHEDULEREGIONGROUPBOX, L"ScanScheduleRegionGroupBox"},
    {kPageScanSchedule, IDC_SCANSCHEDULEWHOLECOMPRADIOBUTTON, L"ScanScheduleWholeCompRadioButton"},
    {kPageScanSchedule, IDC_SCANSCHEDULECDRIVERADIOBUTTON, L"ScanScheduleCDriveRadioButton"},
    {kPageScanSchedule, IDC_SCANSCHEDULECUSTOMAREARADIOBUTTON, L"ScanScheduleCustomAreaRadioButton"},
    {kPageScanSchedule, IDC_SCANSCHEDULESELECTAREALABEL, L"ScanScheduleSelectAreaLabel"},
    {kPageScanSchedule, IDC_SCANSCHEDULESAVEBUTTON, L"ScanScheduleSaveButton"},
    {kPageScanSchedule, IDC_SCANSCHEDULECANCELBUTTON, L"ScanScheduleCancelButton"},
    {kPageUpdateSettings, IDC_DBUPDATESGROUPBOX, L"DBUpdatesGroupBox"},
    {kPageUpdateSettings, IDC_REMINDLABEL, L"RemindLabel"},
    {kPageUpdateSettings, IDC_LASTUPDATECAPTIONLABEL, L"LastUpdateCaptionLabel"},
    {kPageUpdateSettings, IDC_UPDATESCHEDULECHECKBOX, L"UpdateScheduleCheckBox"},
    {kPageUpdateSettings, IDC_UPDATEPERIODLABEL, L"UpdatePeriodLabel"},
    {kPageUpdateSettings, IDC_UPDATEDAYLABEL, L"UpdateDayLabel"},
    {kPageUpdateSettings, IDC_UPDATETIMELABEL, L"UpdateTimeLabel"},
    {kPageUpdateSettings, IDC_UPDATESAVESETTINGSBUTTON, L"UpdateSaveSettingsButton"},
    {kPageUpdateSettings, IDC_UPDATECANCELSETTINGSBUTTON, L"UpdateCancelSettingsButton"},
};

// The fixed items of the lists, by component name; a language file gives them as
// "Component.Items.Text" with the items on lines of their own.
struct TListItems {
  int Page;
  int Id;
  const wchar_t* Name;
  const wchar_t* Items;
};

const TListItems kLists[] = {
    {kPageScanSchedule, IDC_SCANPERIODCOMBOBOX, L"ScanPeriodComboBox", L"Daily\nWeekly\nMonthly"},
    {kPageUpdateSettings, IDC_UPDATEPERIODCOMBOBOX, L"UpdatePeriodComboBox", L"Daily\nWeekly\nMonthly"},
    {kPageUpdateSettings, IDC_UPDATEREMINDPERIODCOMBOBOX, L"UpdateRemindPeriodComboBox",
     L"3 days\n1 week\n2 weeks\n3 weeks\n1 month\n2 month\n3 month\n6 month\n1 year\nNever"},
};

void FillList(HWND List, const std::vector<std::wstring>& Items) {
  ComboBox_ResetContent(List);
  for (const std::wstring& Item : Items) ComboBox_AddString(List, Item.c_str());
}

std::vector<std::wstring> Lines(const std::wstring& Text) {
  std::vector<std::wstring> Result;
  size_t Start = 0;
  for (;;) {
    const size_t End = Text.find(L'\n', Start);
    std::wstring Line = Text.substr(Start, End == std::wstring::npos ? std::wstring::npos : End - Start);
    if (!Line.empty() && Line.back() == L'\r') Line.pop_back();
    Result.push_back(Line);
    if (End == std::wstring::npos) return Result;
    Start = End + 1;
  }
}

// A click into a size edit selects its whole text, so a new size replaces the old.
LRESULT CALLBACK SizeEditProc(HWND Edit, UINT Msg, WPARAM W, LPARAM L, UINT_PTR, DWORD_PTR) {
  const LRESULT Result = DefSubclassProc(Edit, Msg, W, L);
  if (Msg == WM_LBUTTONUP) Edit_SetSel(Edit, 0, -1);
  return Result;
}

// ---- the scan scope controls, alike on both pages from their base ----

void SetChecked(HWND Page, int Id, bool Checked) { CheckDlgButton(Page, Id, Checked ? BST_CHECKED : BST_UNCHECKED); }
bool IsChecked(HWND Page, int Id) { return IsDlgButtonChecked(Page, Id) == BST_CHECKED; }

void ShowScope(HWND Page, int Base, const TScanScope& Scope) {
  for (int i = 0; i < kScopeAreaCount; ++i) SetChecked(Page, Base + SCOPE_FILESCHECKBOX + i, Scope.Areas[i]);
  SetDlgItemTextW(Page, Base + SCOPE_MAXFILESIZEEDIT, Scope.MaxFileSize.c_str());
  SetChecked(Page, Base + SCOPE_EXPRESSRADIOBUTTON, Scope.Mode == kModeExpress);
  SetChecked(Page, Base + SCOPE_DEEPRADIOBUTTON, Scope.Mode == kModeDeep);
  for (int Region = kRegionWholeComputer; Region <= kRegionCustomArea; ++Region)
    SetChecked(Page, Base + SCOPE_WHOLECOMPUTERRADIOBUTTON + Region - 1, Scope.Region == Region);
}

enum class TScopeChange { None, Value, Mode };

// Takes a change of a scope control into Scope.
TScopeChange ReadScopeControl(HWND Page, int Base, int Id, int Code, TScanScope& Scope) {
  const int Offset = Id - Base;
  if (Offset == SCOPE_MAXFILESIZEEDIT) {
    if (Code != EN_CHANGE) return TScopeChange::None;
    Scope.MaxFileSize = WindowText(GetDlgItem(Page, Id));
    return TScopeChange::Value;
  }
  if (Code != BN_CLICKED) return TScopeChange::None;
  if (Offset >= SCOPE_FILESCHECKBOX && Offset < SCOPE_FILESCHECKBOX + kScopeAreaCount) {
    Scope.Areas[Offset - SCOPE_FILESCHECKBOX] = IsChecked(Page, Id);
    return TScopeChange::Value;
  }
  if (Offset == SCOPE_EXPRESSRADIOBUTTON || Offset == SCOPE_DEEPRADIOBUTTON) {
    Scope.Mode = IsChecked(Page, Base + SCOPE_EXPRESSRADIOBUTTON) ? kModeExpress
                 : IsChecked(Page, Base + SCOPE_DEEPRADIOBUTTON)  ? kModeDeep
                                                                  : kModeNone;
    return TScopeChange::Mode;
  }
  if (Offset >= SCOPE_WHOLECOMPUTERRADIOBUTTON && Offset <= SCOPE_WHOLECOMPUTERRADIOBUTTON + 2) {
    Scope.Region = kRegionNone;
    for (int Region = kRegionWholeComputer; Region <= kRegionCustomArea; ++Region)
      if (IsChecked(Page, Base + SCOPE_WHOLECOMPUTERRADIOBUTTON + Region - 1)) Scope.Region = static_cast<TScanRegion>(Region);
    return TScopeChange::Value;
  }
  return TScopeChange::None;
}

void EnableScope(HWND Page, int Base, bool Controls, bool RegionGroup, bool RegionButtons, bool Edited) {
  for (int i = 0; i < kScopeAreaCount; ++i) EnableWindow(GetDlgItem(Page, Base + SCOPE_FILESCHECKBOX + i), Controls);
  for (int Offset : {SCOPE_MAXFILESIZEEDIT, SCOPE_EXPRESSRADIOBUTTON, SCOPE_DEEPRADIOBUTTON})
    EnableWindow(GetDlgItem(Page, Base + Offset), Controls);
  EnableWindow(GetDlgItem(Page, Base + SCOPE_REGIONGROUPBOX), RegionGroup);
  for (int Offset = SCOPE_WHOLECOMPUTERRADIOBUTTON; Offset <= SCOPE_SELECTAREALABEL; ++Offset)
    EnableWindow(GetDlgItem(Page, Base + Offset), RegionButtons);
  EnableWindow(GetDlgItem(Page, Base + SCOPE_SAVEBUTTON), Edited);
  EnableWindow(GetDlgItem(Page, Base + SCOPE_CANCELBUTTON), Edited);
}

// ---- the schedule lists ----

struct TPlanIds {
  int Period, Day, Time;
};
const TPlanIds kScanPlan{IDC_SCANPERIODCOMBOBOX, IDC_SCANDAYCOMBOBOX, IDC_SCANTIMECOMBOBOX};
const TPlanIds kUpdatePlan{IDC_UPDATEPERIODCOMBOBOX, IDC_UPDATEDAYCOMBOBOX, IDC_UPDATETIMECOMBOBOX};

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

void TVarnokelMainForm::CreateSettingsPages() {
  for (const TComponent& C : kComponents) {
    TranslateCaption(PageControl(C.Page, C.Id), kMainWindowClass, C.Name);
  }
  for (const TListItems& List : kLists)
    FillList(PageControl(List.Page, List.Id),
             Lines(LangCaption(kMainWindowClass, List.Name + std::wstring(L".Items.Text"), List.Items)));
  const std::vector<std::wstring> Hours = HourItems(LOCALE_USER_DEFAULT);
  FillList(PageControl(kPageScanSchedule, IDC_SCANTIMECOMBOBOX), Hours);
  FillList(PageControl(kPageUpdateSettings, IDC_UPDATETIMECOMBOBOX), Hours);
  for (HWND Edit : {PageControl(kPageCustomize, IDC_MAXFILESIZEEDIT),
                    PageControl(kPageScanSchedule, IDC_SCANSCHEDULEMAXFILESIZEEDIT)}) {
    Edit_LimitText(Edit, 3);  // at most three digits
    SetWindowSubclass(Edit, SizeEditProc, 0, 0);
  }
  for (int Id : {IDC_CONFIGURESCHEDULERLABEL, IDC_SELECTAREALABEL})
    SetLinkFamily(PageControl(kPageCustomize, Id), TLinkFamily::InPage);
  SetLinkFamily(PageControl(kPageScanSchedule, IDC_SCANSCHEDULESELECTAREALABEL), TLinkFamily::InPage);
  FSelectAreaForm = std::make_unique<TSelectAreaForm>(FInstance);
  ShowScanSettingsPage();
  ShowScanSchedulePage();
  ShowUpdateSettingsPage();
}

void TVarnokelMainForm::NotifyScheduleUpdated() {
  if (OnScheduleUpdated) OnScheduleUpdated();
}

bool TVarnokelMainForm::OnSettingsCommand(int Id, int Code) {
  // Customize page.
  HWND Page = FPages[kPageCustomize];
  switch (ReadScopeControl(Page, IDC_CUSTOMIZEBASE, Id, Code, FScanSettingsPage.Scope)) {
    case TScopeChange::None:
      break;
    case TScopeChange::Value:
    case TScopeChange::Mode:
      if (FShowingSettings) return true;
      FScanSettingsPage.Edited = true;
      EnableScanSettingsPage();
      return true;
  }
  if (Code == BN_CLICKED || Code == STN_CLICKED) {
    switch (Id) {
      case IDC_SCANSAVEBUTTON: ScanSaveButtonClick(); return true;
      case IDC_SCANCANCELBUTTON: ScanCancelButtonClick(); return true;
      case IDC_SELECTAREALABEL: SelectCustomScanLabelClick(); return true;
      case IDC_CONFIGURESCHEDULERLABEL: ConfigureSchedulerLabelClick(); return true;
      case IDC_SCANSCHEDULESAVEBUTTON: ScanScheduleSaveButtonClick(); return true;
      case IDC_SCANSCHEDULECANCELBUTTON: ScanScheduleCancelButtonClick(); return true;
      case IDC_SCANSCHEDULESELECTAREALABEL: ScanScheduleSelectAreaLabelClick(); return true;
      case IDC_UPDATESAVESETTINGSBUTTON: UpdateSaveSettingsButtonClick(); return true;
      case IDC_UPDATECANCELSETTINGSBUTTON: UpdateCancelSettingsButtonClick(); return true;
    }
  }

  // Scan schedule page.
  Page = FPages[kPageScanSchedule];
  const TScopeChange Change = ReadScopeControl(Page, IDC_SCANSCHEDULEBASE, Id, Code, FScanSchedulePage.Scope);
  if (Change != TScopeChange::None) {
    if (FShowingSettings) return true;
    if (Change == TScopeChange::Mode)
      FScanSchedulePage.ModeClicked();
    else
      FScanSchedulePage.Edited = true;
    EnableScanSchedulePage();
    return true;
  }
  if (Id == IDC_SCANSCHEDULECHECKBOX && Code == BN_CLICKED) {
    FScanSchedulePage.Schedule = IsChecked(Page, Id);
    FScanSchedulePage.ScheduleClicked();
    EnableScanSchedulePage();
    return true;
  }
  if (Code == CBN_SELCHANGE) {
    HWND List = nullptr;
    for (int Of : {kPageScanSchedule, kPageUpdateSettings})
      if (!List) List = GetDlgItem(FPages[Of], Id);
    const int Selected = ComboBox_GetCurSel(List);
    switch (Id) {
      case IDC_SCANPERIODCOMBOBOX:
        FScanSchedulePage.Plan.Period = Selected;
        FScanSchedulePage.PeriodChanged();
        ShowDays(Page, kScanPlan, FScanSchedulePage.Plan);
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
        FUpdateSettingsPage.PeriodChanged();
        ShowDays(FPages[kPageUpdateSettings], kUpdatePlan, FUpdateSettingsPage.Plan);
        EnableUpdateSettingsPage();
        return true;
      case IDC_UPDATEDAYCOMBOBOX:
      case IDC_UPDATETIMECOMBOBOX:
      case IDC_UPDATEREMINDPERIODCOMBOBOX:
        (Id == IDC_UPDATEDAYCOMBOBOX    ? FUpdateSettingsPage.Plan.Day
         : Id == IDC_UPDATETIMECOMBOBOX ? FUpdateSettingsPage.Plan.Time
                                        : FUpdateSettingsPage.RemindPeriod) = Selected;
        FUpdateSettingsPage.Edited = true;
        EnableUpdateSettingsPage();
        return true;
    }
  }

  // Database update settings page.
  if (Id == IDC_UPDATESCHEDULECHECKBOX && Code == BN_CLICKED) {
    FUpdateSettingsPage.Schedule = IsChecked(FPages[kPageUpdateSettings], Id);
    FUpdateSettingsPage.ScheduleClicked();
    EnableUpdateSettingsPage();
    return true;
  }
  return false;
}

// ---- Customize page ----

void TVarnokelMainForm::ShowScanSettingsPage() {
  FShowingSettings = true;
  ShowScope(FPages[kPageCustomize], IDC_CUSTOMIZEBASE, FScanSettingsPage.Scope);
  FShowingSettings = false;
  EnableScanSettingsPage();
}

void TVarnokelMainForm::EnableScanSettingsPage() {
  const bool Region = FScanSettingsPage.RegionEnabled();
  EnableScope(FPages[kPageCustomize], IDC_CUSTOMIZEBASE, true, Region, Region, FScanSettingsPage.Edited);
}

void TVarnokelMainForm::LoadScanScanSettingsToControls() {
  FScanSettingsPage.Load(TOptions());
  FScanSettingsPage.Edited = false;
  ShowScanSettingsPage();
}

void TVarnokelMainForm::SaveScanScanSettingsFromControls() {
  TOptions Options;
  FScanSettingsPage.Save(Options);
}

void TVarnokelMainForm::ScanSaveButtonClick() {
  SaveScanScanSettingsFromControls();
  FScanSettingsPage.Edited = false;
  EnableScanSettingsPage();
}

void TVarnokelMainForm::ScanCancelButtonClick() { LoadScanScanSettingsToControls(); }

void TVarnokelMainForm::SelectCustomScanLabelClick() {
  TScanScope& Scope = FScanSettingsPage.Scope;
  if (Scope.Region != kRegionCustomArea) {
    Scope.Region = kRegionCustomArea;
    FScanSettingsPage.Edited = true;
    ShowScanSettingsPage();
  }
  if (FSelectAreaForm->Execute(FHandle, Scope.CustomArea)) SaveScanScanSettingsFromControls();
}

// ---- scan schedule page ----

void TVarnokelMainForm::ShowScanSchedulePage() {
  HWND Page = FPages[kPageScanSchedule];
  FShowingSettings = true;
  SetChecked(Page, IDC_SCANSCHEDULECHECKBOX, FScanSchedulePage.Schedule);
  ShowPlan(Page, kScanPlan, FScanSchedulePage.Plan);
  ShowScope(Page, IDC_SCANSCHEDULEBASE, FScanSchedulePage.Scope);
  FShowingSettings = false;
  EnableScanSchedulePage();
}

void TVarnokelMainForm::EnableScanSchedulePage() {
  HWND Page = FPages[kPageScanSchedule];
  const TScanSchedulePage& Model = FScanSchedulePage;
  const bool On = Model.ControlsEnabled();
  for (int Id : {IDC_SCANSCHEDULEGROUPBOX, IDC_SCANPERIODCOMBOBOX, IDC_SCANTIMECOMBOBOX})
    EnableWindow(GetDlgItem(Page, Id), On);
  EnableWindow(GetDlgItem(Page, IDC_SCANDAYCOMBOBOX), Model.Plan.DayEnabled);
  EnableScope(Page, IDC_SCANSCHEDULEBASE, On, Model.RegionGroupEnabled, Model.RegionButtonsEnabled(), Model.Edited);
}

void TVarnokelMainForm::ConfigureSchedulerLabelClick() {
  LoadScanScheduleSettingsToControls();
  ShowPage(kPageScanSchedule);
}

void TVarnokelMainForm::LoadScanScheduleSettingsToControls() {
  FScanSchedulePage.Load(TOptions());
  FScanSchedulePage.Edited = false;
  ShowScanSchedulePage();
}

void TVarnokelMainForm::SaveScanScheduleSettingsFromControls() {
  TOptions Options;
  FScanSchedulePage.Save(Options);
}

void TVarnokelMainForm::ScanScheduleSaveButtonClick() {
  SaveScanScheduleSettingsFromControls();
  FScanSchedulePage.Edited = false;
  EnableScanSchedulePage();
}

void TVarnokelMainForm::ScanScheduleCancelButtonClick() { LoadScanScheduleSettingsToControls(); }

void TVarnokelMainForm::ScanScheduleSelectAreaLabelClick() {
  TScanScope& Scope = FScanSchedulePage.Scope;
  if (Scope.Region != kRegionCustomArea) {
    Scope.Region = kRegionCustomArea;
    FScanSchedulePage.Edited = true;
    ShowScanSchedulePage();
  }
  if (FSelectAreaForm->Execute(FHandle, Scope.CustomArea)) SaveScanScheduleSettingsFromControls();
}

// ---- database update settings page ----

void TVarnokelMainForm::ShowUpdateSettingsPage() {
  HWND Page = FPages[kPageUpdateSettings];
  FShowingSettings = true;
  if (!FUpdateSettingsPage.LastUpdate.empty())
    SetDlgItemTextW(Page, IDC_CUSTOMIZELASTUPDATELABEL, FUpdateSettingsPage.LastUpdate.c_str());
  ComboBox_SetCurSel(GetDlgItem(Page, IDC_UPDATEREMINDPERIODCOMBOBOX), FUpdateSettingsPage.RemindPeriod);
  SetChecked(Page, IDC_UPDATESCHEDULECHECKBOX, FUpdateSettingsPage.Schedule);
  ShowPlan(Page, kUpdatePlan, FUpdateSettingsPage.Plan);
  FShowingSettings = false;
  EnableUpdateSettingsPage();
}

void TVarnokelMainForm::EnableUpdateSettingsPage() {
  HWND Page = FPages[kPageUpdateSettings];
  const TUpdateSettingsPage& Model = FUpdateSettingsPage;
  EnableWindow(GetDlgItem(Page, IDC_UPDATEREMINDPERIODCOMBOBOX), Model.RemindEnabled());
  for (int Id : {IDC_UPDATEPERIODCOMBOBOX, IDC_UPDATETIMECOMBOBOX})
    EnableWindow(GetDlgItem(Page, Id), Model.ScheduleListsEnabled());
  EnableWindow(GetDlgItem(Page, IDC_UPDATEDAYCOMBOBOX), Model.Plan.DayEnabled);
  for (int Id : {IDC_UPDATESAVESETTINGSBUTTON, IDC_UPDATECANCELSETTINGSBUTTON})
    EnableWindow(GetDlgItem(Page, Id), Model.Edited);
}

void TVarnokelMainForm::ChangeUpdateSettingsLabelClick() {
  LoadUpdateSettingsToControls();
  ShowPage(kPageUpdateSettings);
}

void TVarnokelMainForm::LoadUpdateSettingsToControls() {
  FUpdateSettingsPage.Load(TOptions(), LangText(txtNever));
  FUpdateSettingsPage.Edited = false;
  ShowUpdateSettingsPage();
}

void TVarnokelMainForm::SaveUpdateSettingsFromControls() {
  TOptions Options;
  FUpdateSettingsPage.Save(Options);
}

void TVarnokelMainForm::UpdateSaveSettingsButtonClick() {
  SaveUpdateSettingsFromControls();
  FUpdateSettingsPage.Edited = false;
  EnableUpdateSettingsPage();
}

void TVarnokelMainForm::UpdateCancelSettingsButtonClick() { LoadUpdateSettingsToControls(); }
