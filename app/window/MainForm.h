#pragma once
// The scanner's main window "TVarnokelMainForm", the shell of its pages: the left strip
// with its links, the banner, the notebook, the tray icon and the elevated copy. Each
// group of pages is a view of its own (PageView.h), made from the page table; the
// window routes each page's messages to its view. The handlers keep their names as
// thin entry points, so a test or a tool can call what a click would. Everything runs
// on the main thread.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HelpViews.h"
#include "PageView.h"
#include "RestoreView.h"
#include "ScanView.h"
#include "SettingsViews.h"
#include "StatusView.h"
#include "UpdateViews.h"
#include "app/passes/ElevatedCopy.h"
#include "system/Restart.h"

class TTrayIcon;
class TPipeClient;

class TVarnokelMainForm : public TPageHost {
public:
  static constexpr int kClientWidth = 731;
  static constexpr int kClientHeight = 579;
  static constexpr int kStripWidth = 190;
  static constexpr int kBannerHeight = 72;

  // Creates the window with the program's arguments; it is shown unless one of
  // "-scan", "-scan_schedule" and "-update" asks for a start in the tray.
  static std::unique_ptr<TVarnokelMainForm> Create(HINSTANCE Instance, std::vector<std::wstring> Args);
  ~TVarnokelMainForm();
  TVarnokelMainForm(const TVarnokelMainForm&) = delete;
  TVarnokelMainForm& operator=(const TVarnokelMainForm&) = delete;

  // Every page's template id, in the order of the page table. As a child of the window
  // a page has its template's id as its control id.
  static std::vector<int> PageTemplates();

  HWND Handle() const override { return FHandle; }
  HINSTANCE Instance() const override { return FInstance; }
  HWND Page(int Template) const override;
  HWND LeftLink(int Id) const { return GetDlgItem(FHandle, Id); }
  // Keyboard navigation inside the shown page; True when the message was taken.
  bool PreTranslateMessage(MSG& Msg);

  // Message boxes of the window (a question or a notice) go through this, so tests can
  // answer them; nullptr puts the system's back.
  static void SetMessageBoxFunc(TMessageBoxFunc Func);

  // ---- shell: navigation, showing, tray ----
  int ActivePage() const override { return FActivePage; }
  void ShowPage(int Template) override;
  void LabelStatusClick();
  void LabelToolsClick();
  void LabelOptionsClick();
  void GetSupportLabelClick();
  void CustomizeLabelClick();
  void UpdateOnlineLabelClick();
  void WMUpdate();
  // The key preview: F1 shows the local help's introduction.
  void FormKeyDown(WORD Key);
  void ShowApplication();
  void HideApplication();
  // A notice for the user, in a message box once the window shows (at once when it is
  // shown, else when it is first shown from the tray).
  void ShowNotice(std::wstring Text);
  bool ApplicationVisible() const { return FApplicationVisible; }
  void TrayIconMouseDown();
  void OpenMenuItemClick() { TrayIconMouseDown(); }
  // Sets the captions the tray menu shows when it opens.
  void TrayPopupMenuPopup();
  HMENU TrayMenu() const { return FTrayMenu; }
  void Options1Click();
  void Website1Click();
  void Exit1Click() { CloseApp(); }
  TTrayIcon* TrayIcon() const { return FTray.get(); }

  // ---- scan control and progress ----
  void StartScan() { FScan->StartScan(); }
  void StartScheduleScan() { FScan->StartScheduleScan(); }
  void WMScheduleScan() { StartScheduleScan(); }
  void ShowProgressTimerTimer() { FScan->ShowProgressTimerTimer(); }
  void ToggleScan() { FScan->ToggleScan(); }
  void StopScan() { FScan->StopScan(); }
  void FinishScan() { FScan->FinishScan(); }
  void CloseApp() override;
  bool SafeGetScanActive() const { return ::SafeGetScanActive(); }
  void ScanLabelClick();
  void StartScanMenuItemClick();
  void BackToResultsLabelClick() { FScan->BackToResultsLabelClick(); }
  void ShowFoundItems() { FScan->ShowFoundItems(); }
  void UpdateCheckedCountLabel() { FScan->UpdateCheckedCountLabel(); }

  // ---- results tree and details ----
  void CheckAll() { FScan->CheckAll(); }
  void UncheckAll() { FScan->UncheckAll(); }
  void ShowThreatDetails(TSpyware* Spyware) { FScan->ShowThreatDetails(Spyware); }
  // The report of the last scan into FileName; False when it could not be written.
  bool ExportResultsToFile(const std::wstring& FileName) { return FScan->ExportResultsToFile(FileName); }
  void ExportResults() { FScan->ExportResults(); }
  TResultsListView& ResultsView() { return FScan->ResultsView(); }
  // The tree's link was clicked for this threat: its details page.
  void ShowDetailsPage(TSpyware* Spyware) { FScan->ShowDetailsPage(Spyware); }

  // ---- help, links and about box ----
  void ActionHelpContentExecute() { FHelp->ActionHelpContentExecute(); }
  void ActionHowTosTutorialVideosExecute() { FHelp->ActionHowTosTutorialVideosExecute(); }
  void ActionHomePageExecute() { FHelp->ActionHomePageExecute(); }
  void ActionMoreFreeToolsExecute() { FHelp->ActionMoreFreeToolsExecute(); }
  void ActionCheckforUpdatesExecute() { FHelp->ActionCheckforUpdatesExecute(); }
  void ActionContactTechnicalSupportExecute() { FHelp->ActionContactTechnicalSupportExecute(); }
  void ActionAboutExecute() { FHelp->ActionAboutExecute(); }

  // ---- online database update ----
  void StartInetUpdateLabelClick() { FUpdate->StartInetUpdateLabelClick(); }
  void UpdateCancelButtonClick() { FUpdate->UpdateCancelButtonClick(); }
  TWebUpdate& WebUpdate() { return FUpdate->WebUpdate(); }

  // ---- solve and undo ----
  void SolveLabelClick() { FScan->SolveLabelClick(); }
  void SolveCheckedItems() { FScan->SolveCheckedItems(); }
  void RestoreLabelClick();
  void UndoButtonClick() { FRestore->UndoButtonClick(); }
  void DeleteButtonClick() { FRestore->DeleteButtonClick(); }
  // Whether an elevated copy started by this window still runs (or is being started).
  bool ElevatedCopyRunning() const { return FElevated->Running(); }
  // Whether the system is still asked to start it.
  bool ElevatedCopyStarting() const { return FElevated->Starting(); }

  // ---- settings pages and the custom scan area ----
  // Tells the scheduler service that a schedule page was saved, so that it reads the
  // schedules again: the window sets it to its pipe client's notification when it is
  // created. A failed send is dropped; the service reads the schedules at its start.
  std::function<void()> OnScheduleUpdated;
  void NotifyScheduleUpdated() override;
  // Customize page.
  void LoadScanScanSettingsToControls() { FSettings->LoadScanScanSettingsToControls(); }
  void SaveScanScanSettingsFromControls() { FSettings->SaveScanScanSettingsFromControls(); }
  void ScanSaveButtonClick() { FSettings->ScanSaveButtonClick(); }
  void ScanCancelButtonClick() { FSettings->ScanCancelButtonClick(); }
  void SelectCustomScanLabelClick() { FSettings->SelectCustomScanLabelClick(); }
  // Scan schedule page.
  void ConfigureSchedulerLabelClick() { FSettings->ConfigureSchedulerLabelClick(); }
  void LoadScanScheduleSettingsToControls() { FSettings->LoadScanScheduleSettingsToControls(); }
  void SaveScanScheduleSettingsFromControls() { FSettings->SaveScanScheduleSettingsFromControls(); }
  void ScanScheduleSaveButtonClick() { FSettings->ScanScheduleSaveButtonClick(); }
  void ScanScheduleCancelButtonClick() { FSettings->ScanScheduleCancelButtonClick(); }
  void ScanScheduleSelectAreaLabelClick() { FSettings->ScanScheduleSelectAreaLabelClick(); }
  // Database update settings page.
  void ChangeUpdateSettingsLabelClick() { FSettings->ChangeUpdateSettingsLabelClick(); }
  void LoadUpdateSettingsToControls() { FSettings->LoadUpdateSettingsToControls(); }
  void SaveUpdateSettingsFromControls() { FSettings->SaveUpdateSettingsFromControls(); }
  void UpdateSaveSettingsButtonClick() { FSettings->UpdateSaveSettingsButtonClick(); }
  void UpdateCancelSettingsButtonClick() { FSettings->UpdateCancelSettingsButtonClick(); }
  const TScanSettingsPage& ScanSettingsPage() const { return FSettings->ScanSettingsPage(); }
  TSelectAreaForm& SelectAreaForm() { return FSettings->SelectAreaForm(); }

private:
  // The window's own messages (and TRestoreView::kBackupsListedMessage, WM_APP + 3).
  static constexpr UINT WM_VNK_TRAY = WM_APP + 1;
  static constexpr UINT WM_VNK_PASS_ENDED = WM_APP + 2;
  static constexpr UINT WM_VNK_PASS_STARTED = WM_APP + 4;
  static constexpr UINT WM_VNK_NOTICE = WM_APP + 5;

  TVarnokelMainForm(HINSTANCE Instance, std::vector<std::wstring> Args);
  static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
  static INT_PTR CALLBACK PageProc(HWND Page, UINT Msg, WPARAM W, LPARAM L);
  LRESULT HandleMessage(UINT Msg, WPARAM W, LPARAM L);
  INT_PTR HandlePageMessage(HWND Page, UINT Msg, WPARAM W, LPARAM L);

  // ---- TPageHost ----
  const TPageLook& Look() const override { return FLook; }
  const std::vector<std::wstring>& Args() const override { return FCommandLineParams; }
  int AskUser(const std::wstring& Text, UINT Flags) override;
  void SetCaption(const std::wstring& Caption) override;
  void SetScanLabel(const std::wstring& Caption) override;
  std::wstring ScanLabel() const override;
  void Command(int Id) override { OnCommand(Id, 0); }
  TElevatedCopy& ElevatedCopy() override { return *FElevated; }

  // A page shown while a scan may run: the scan link then leads back to the results.
  void ShowPageBesideScan(int Template);
  // The strip's and the welcome page's scan links, on while no elevated copy runs.
  void EnableScanLinks();
  void FormCreate();
  void CreateControls();
  void CreatePages();
  void CreateLeftLinks();
  void CreateTrayMenu();
  void FormShow();
  void Paint();
  // A command of the strip, the tray menu or a page; the views are asked in the page
  // table's order for what the shell does not carry out itself.
  void OnCommand(int Id, int Code);
  void OnTrayMessage(LPARAM L);
  // The view of a page; nullptr for a window that is no page.
  TPageView* ViewOf(HWND Page) const;
  template <class TView>
  TView* FindView() const;

  HINSTANCE FInstance;
  HWND FHandle = nullptr;
  int FActivePage = 0;
  std::vector<std::wstring> FCommandLineParams;

  TPageLook FLook;
  HFONT FHeadingFont = nullptr;
  HFONT FTitleFont = nullptr;      // the product name over the banner
  HFONT FStripNameFont = nullptr;  // the line under it at the top of the strip
  HBITMAP FStrip = nullptr;
  HBITMAP FBanner = nullptr;
  HBRUSH FStripBrush = nullptr;
  HICON FIcon = nullptr;
  HICON FSmallIcon = nullptr;

  // The pages: each page's window and view by its template id, the views in the order
  // of the page table.
  std::map<int, HWND> FPages;
  std::map<HWND, TPageView*> FPageViews;
  std::vector<std::unique_ptr<TPageView>> FViews;
  // The views whose handlers the shell's entry points call.
  TStatusView* FStatus = nullptr;
  TScanView* FScan = nullptr;
  TRestoreView* FRestore = nullptr;
  TSettingsViews* FSettings = nullptr;
  TUpdateViews* FUpdate = nullptr;
  THelpViews* FHelp = nullptr;

  // The scheduler service's pipe: connects in the background for the life of the
  // window; the schedule pages tell the service through it.
  std::unique_ptr<TPipeClient> FPipeClient;
  std::unique_ptr<TTrayIcon> FTray;
  HMENU FTrayMenu = nullptr;
  bool FApplicationVisible = true;
  bool FFormShown = false;
  std::wstring FNotice;  // waits for the window to show
  std::unique_ptr<TElevatedCopy> FElevated;
};
