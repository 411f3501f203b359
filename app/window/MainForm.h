#pragma once
// The scanner's main window "TVarnokelMainForm": the left strip with its links, the
// banner, the notebook of fourteen pages, the tray icon, and the scan, results,
// details, solve and restore parts of the pages. Everything runs on the main thread.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/passes/PassReport.h"
#include "ResultsListView.h"
#include "app/settings/ScanSettingsPage.h"
#include "app/settings/SchedulePages.h"
#include "SelectAreaForm.h"
#include "app/passes/SolveList.h"
#include "base/DateTime.h"
#include "system/Restart.h"
#include "win/Handle.h"

class TScanManager;
class TScanProduct;
class TSpyware;
class TTrayIcon;
class TProcessWatch;
class TAdd2ResultsListStrategy;
class TPipeClient;
class TWebUpdate;
struct TScanOutcome;

// The notebook's pages, in page order.
enum TPage {
  kPageWelcome,
  kPageScan,
  kPageCustomize,
  kPageRestore,
  kPageUpdateMain,
  kPageUpdateProgress,
  kPageUpdateSuccess,
  kPageUpdateFailed,
  kPageTools,
  kPageGetSupport,
  kPageDetectionDetails,
  kPageScanSchedule,
  kPageUpdateSettings,
  kPageHelp,
  kPageCount
};

// The manager of the running scan; none when no scan runs. The window never frees a
// manager: each frees itself when its thread ends and the window has let go.
extern std::shared_ptr<TScanManager> gScanManager;
extern std::unique_ptr<TAdd2ResultsListStrategy> gAdd2ResultsListStrategy;

class TVarnokelMainForm {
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

  HWND Handle() const { return FHandle; }
  HWND Page(int Index) const { return FPages[Index]; }
  HWND PageControl(int Index, int Id) const { return GetDlgItem(FPages[Index], Id); }
  HWND LeftLink(int Id) const { return GetDlgItem(FHandle, Id); }
  // Keyboard navigation inside the shown page; True when the message was taken.
  bool PreTranslateMessage(MSG& Msg);

  // Message boxes of the window (a question or a notice) go through this, so tests can
  // answer them; nullptr puts the system's back.
  static void SetMessageBoxFunc(TMessageBoxFunc Func);

  // ---- shell: navigation, showing, tray ----
  int ActivePage() const { return FActivePage; }
  void ShowPage(int Index);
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
  void StartScan();
  void StartScheduleScan();
  void WMScheduleScan() { StartScheduleScan(); }
  void ShowProgressTimerTimer();
  void ToggleScan();
  void StopScan();
  void FinishScan();
  void CloseApp();
  bool SafeGetScanActive() const;
  void ScanLabelClick();
  void StartScanMenuItemClick();
  void BackToResultsLabelClick();
  void ShowFoundItems();
  void UpdateCheckedCountLabel();

  // ---- results tree and details ----
  void CheckAll();
  void UncheckAll();
  void ShowThreatDetails(TSpyware* Spyware);
  // The report of the last scan into FileName; False when it could not be written.
  bool ExportResultsToFile(const std::wstring& FileName);
  void ExportResults();
  TResultsListView& ResultsView() { return FResultsView; }
  // The tree's link was clicked for this threat: its details page.
  void ShowDetailsPage(TSpyware* Spyware);

  // ---- help, links and about box ----
  void ActionHelpContentExecute();
  void ActionHowTosTutorialVideosExecute();
  void ActionHomePageExecute();
  void ActionMoreFreeToolsExecute();
  void ActionCheckforUpdatesExecute();
  void ActionContactTechnicalSupportExecute();
  void ActionAboutExecute();

  // ---- online database update ----
  void StartInetUpdateLabelClick();
  void UpdateCancelButtonClick();
  TWebUpdate& WebUpdate() { return *clWebUpdate; }

  // ---- solve and undo ----
  void SolveLabelClick();
  void SolveCheckedItems();
  void RestoreLabelClick();
  void UndoButtonClick();
  void DeleteButtonClick();
  // Whether an elevated copy started by this window still runs.
  bool ElevatedCopyRunning() const { return FElevated != nullptr; }

  // ---- settings pages and the custom scan area ----
  // Tells the scheduler service that a schedule page was saved, so that it reads the
  // schedules again: the window sets it to its pipe client's notification when it is
  // created. A failed send is dropped; the service reads the schedules at its start.
  std::function<void()> OnScheduleUpdated;
  void NotifyScheduleUpdated();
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
  // The window's own messages and timers.
  static constexpr UINT WM_VNK_TRAY = WM_APP + 1;
  static constexpr UINT WM_VNK_PASS_ENDED = WM_APP + 2;
  static constexpr UINT_PTR kShowProgressTimer = 1;

  TVarnokelMainForm(HINSTANCE Instance, std::vector<std::wstring> Args);
  static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
  static INT_PTR CALLBACK PageProc(HWND Page, UINT Msg, WPARAM W, LPARAM L);
  LRESULT HandleMessage(UINT Msg, WPARAM W, LPARAM L);
  INT_PTR HandlePageMessage(HWND Page, UINT Msg, WPARAM W, LPARAM L);

  void FormCreate();
  void CreateControls();
  void CreateLeftLinks();
  void LocalizeCaptions();
  void FormShow();
  void NoteBookPageChanged();
  void Paint();
  void DrawWelcomePicture(const DRAWITEMSTRUCT& Draw);
  void DrawSeverityImage(const DRAWITEMSTRUCT& Draw);
  void OnCommand(int Id, int Code);
  // The settings pages' controls; False for another control.
  bool OnSettingsCommand(int Id, int Code);
  void CreateSettingsPages();
  // A page's controls from its model: everything, or only what is enabled.
  void ShowScanSettingsPage();
  void EnableScanSettingsPage();
  void ShowScanSchedulePage();
  void EnableScanSchedulePage();
  void ShowUpdateSettingsPage();
  void EnableUpdateSettingsPage();
  void OnTrayMessage(LPARAM L);
  void OnPassEnded(TProcessWatch* Watch);
  int AskUser(const std::wstring& Text, UINT Flags);
  void SetCaption(const std::wstring& Caption);
  void SetText(int PageIndex, int Id, const std::wstring& Text);
  void SetScanLabel(const std::wstring& Caption);
  void ShowScanNotebookPage(int Index);

  // Scan control.
  void StartScanWithPrefix(const std::wstring& Prefix);
  void PrepareScanPage(const std::wstring& Prefix);
  void ScanManagerStarted();
  void ScanManagerFound(std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware);
  void ScanManagerCompleted();
  void ShowScanProgress();
  bool IsCurrentManager(const TScanManager* Manager) const { return gScanManager.get() == Manager; }

  // Help, links and the update.
  void CreateHelpPages();
  void CreateUpdatePages();
  void CreateWebUpdate();
  void DrawHelpPicture(const DRAWITEMSTRUCT& Draw);
  bool OnHelpCommand(int Id);
  bool OnUpdateCommand(int Id);
  void ClearUpdateProgress();
  void clWebUpdateDownloadProgress(int64_t Downloaded, int64_t Total);
  void clWebUpdateRunUpdate();
  void clWebUpdateNoUpdatesFound();
  void clWebUpdateError();

  // Solve and undo.
  void UpdateSolveProgress();
  void FillBackupsList();
  void WatchElevatedCopy(NWindows::CHandle Process, bool Restore);
  // Solve, Undo and Delete while no elevated copy runs; Undo and Delete not at all
  // once a restore copy ran unwatched.
  void EnableElevatedActions();
  // The codes of the checked rows, last row first.
  std::vector<int> CheckedBackups() const;
  // Undo or Delete: the checked rows' entries go to the elevated copy in restore.dat.
  void StartRestoreCopy(TRestoreAction Action);
  // Rows of the solve list's items that the copy left, shown again with the reason.
  void ShowItemsLeft(DWORD ExitCode, bool CodeKnown);
  // The reasons of the entries the restore copy kept.
  void NoteEntriesKept(DWORD ExitCode, bool CodeKnown);

  HINSTANCE FInstance;
  HWND FHandle = nullptr;
  HWND FPages[kPageCount] = {};
  int FActivePage = -1;
  std::vector<std::wstring> FCommandLineParams;

  HFONT FFont = nullptr;
  HFONT FBoldFont = nullptr;
  HFONT FHeadingFont = nullptr;
  HFONT FTitleFont = nullptr;      // the product name over the banner
  HFONT FStripNameFont = nullptr;  // the line under it at the top of the strip
  HBITMAP FStrip = nullptr;
  HBITMAP FBanner = nullptr;
  HBRUSH FStripBrush = nullptr;
  HBRUSH FWhiteBrush = nullptr;
  HIMAGELIST FWelcomeImages = nullptr;
  HIMAGELIST FHelpImages = nullptr;
  HICON FIcon = nullptr;
  HICON FSmallIcon = nullptr;

  // The scheduler service's pipe: connects in the background for the life of the
  // window; the schedule pages tell the service through it.
  std::unique_ptr<TPipeClient> FPipeClient;
  std::unique_ptr<TTrayIcon> FTray;
  HMENU FTrayMenu = nullptr;
  bool FApplicationVisible = true;
  bool FFormShown = false;

  TDateTime FScanStartTime = 0;
  std::wstring FProgressScanMode;
  std::wstring FScanDescText;  // the line under the Scan page's title as created
  int FDetailsSeverity = -1;   // the lamp of the details page; -1 for none
  TResultsListView FResultsView;

  // The one elevated copy that runs, and whether it restores backups (else it solves).
  std::unique_ptr<TProcessWatch> FElevated;
  bool FElevatedRestores = false;
  // A restore copy ran that could not be watched: when it has changed the store is
  // unknown, so the Restore page no longer knows which entries it lists.
  bool FBackupsUnknown = false;
  // How the elevated copy did each item or entry of the list this window wrote, by list
  // position: the items of a solve list and the codes of a restore list.
  TPassReport FPassReport;
  struct TListedItem {
    TScanProduct* Product;
    TSpyware* Spyware;
  };
  std::vector<TListedItem> FSolving;
  std::vector<int> FRestoring;
  TRestoreAction FRestoreAction = TRestoreAction::Restore;
  // Why an entry the last restore copy kept was kept, by its code; shown on its row.
  std::map<int, std::wstring> FKeptReasons;

  TScanSettingsPage FScanSettingsPage;
  TScanSchedulePage FScanSchedulePage{[this] { NotifyScheduleUpdated(); }, TWeekDays::OfLocale(GetThreadLocale())};
  TUpdateSettingsPage FUpdateSettingsPage{[this] { NotifyScheduleUpdated(); }, TWeekDays::OfLocale(GetThreadLocale())};
  std::unique_ptr<TSelectAreaForm> FSelectAreaForm;
  // Set while a page's controls are filled from its model: their notifications then
  // are no edits of the user.
  bool FShowingSettings = false;

  // The web-update component; its events come to this window's handlers.
  std::unique_ptr<TWebUpdate> clWebUpdate;
};
