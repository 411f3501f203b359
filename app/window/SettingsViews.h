#pragma once
// The three settings pages (Customize, scan schedule, database update settings) as
// views over their models, and the custom scan area dialog they open.
#include <windows.h>

#include <memory>

#include "PageView.h"
#include "SelectAreaForm.h"
#include "app/settings/ScanSettingsPage.h"
#include "app/settings/SchedulePages.h"

class TSettingsViews : public TPageView {
public:
  explicit TSettingsViews(TPageHost& Host) : TPageView(Host) {}
  void Create() override;
  bool OnCommand(int Id, int Code) override;

  // Customize page.
  void LoadScanScanSettingsToControls();
  void SaveScanScanSettingsFromControls();
  void ScanSaveButtonClick();
  void ScanCancelButtonClick();
  void SelectCustomScanLabelClick();
  // Scan schedule page.
  void ConfigureSchedulerLabelClick();
  void LoadScanScheduleSettingsToControls();
  void SaveScanScheduleSettingsFromControls();
  void ScanScheduleSaveButtonClick();
  void ScanScheduleCancelButtonClick();
  void ScanScheduleSelectAreaLabelClick();
  // Database update settings page.
  void ChangeUpdateSettingsLabelClick();
  void LoadUpdateSettingsToControls();
  void SaveUpdateSettingsFromControls();
  void UpdateSaveSettingsButtonClick();
  void UpdateCancelSettingsButtonClick();

  const TScanSettingsPage& ScanSettingsPage() const { return FScanSettingsPage; }
  TSelectAreaForm& SelectAreaForm() { return *FSelectAreaForm; }

private:
  // A control of one page told a change; False for another control.
  bool OnCustomizeCommand(int Id, int Code);
  bool OnButtonClick(int Id, int Code);
  bool OnScanScheduleCommand(int Id, int Code);
  bool OnListChange(int Id, int Code);
  bool OnUpdateSettingsCommand(int Id, int Code);
  // A page's controls from its model: everything, or only what is enabled.
  void ShowScanSettingsPage();
  void EnableScanSettingsPage();
  void ShowScanSchedulePage();
  void EnableScanSchedulePage();
  void ShowUpdateSettingsPage();
  void EnableUpdateSettingsPage();
  // After a save that did not take the size edit's text (ScanScope.h): the user is told,
  // and the edit shows the stored size again, which stays.
  void RefuseMaxFileSize(int Page, int Base, TScanScope& Scope, const TOptions& Options, const std::wstring& Prefix);

  TScanSettingsPage FScanSettingsPage;
  TScanSchedulePage FScanSchedulePage{[this] { Host.NotifyScheduleUpdated(); },
                                      TWeekDays::OfLocale(GetThreadLocale())};
  TUpdateSettingsPage FUpdateSettingsPage{[this] { Host.NotifyScheduleUpdated(); },
                                          TWeekDays::OfLocale(GetThreadLocale())};
  std::unique_ptr<TSelectAreaForm> FSelectAreaForm;
  // Set while a page's controls are filled from its model: their notifications then
  // are no edits of the user.
  bool FShowingSettings = false;
};
