// The main window's scan control: starting, following, stopping and ending a scan.
#include <windows.h>
#include <commctrl.h>

#include "app/common/AppTexts.h"
#include "app/common/AppTitle.h"
#include "WindowText.h"
#include "app/common/CommandLine.h"
#include "MainForm.h"
#include "app/results/ResultsController.h"
#include "app/results/ScanControl.h"
#include "areas/ScanAreas.h"
#include "base/Format.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "resource.h"
#include "scan/ScanManager.h"
#include "system/FileUtils.h"

namespace {

constexpr UINT kShowProgressIntervalMs = 1000;

}  // namespace

bool TVarnokelMainForm::SafeGetScanActive() const { return gScanManager && gScanManager->Active(); }

void TVarnokelMainForm::StartScan() { StartScanWithPrefix(L""); }

void TVarnokelMainForm::StartScheduleScan() { StartScanWithPrefix(L"Schedule"); }

void TVarnokelMainForm::StartScanWithPrefix(const std::wstring& Prefix) {
  if (SafeGetScanActive()) return;
  PrepareScanPage(Prefix);
  gResultsController->ClearAll();
  FResultsView.Refresh();
  std::shared_ptr<TScanManager> Manager = TScanManager::Create(ScanAreas());
  gScanManager = Manager;
  // The events name their manager: one that the window has let go of changes nothing.
  TScanManager* Self = Manager.get();
  Manager->SetOnFound([this, Self](std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware) {
    if (IsCurrentManager(Self)) ScanManagerFound(std::move(Product), std::move(Spyware));
  });
  Manager->SetOnStarted([this, Self] {
    if (IsCurrentManager(Self)) ScanManagerStarted();
  });
  Manager->SetOnCompleted([this, Self](TFilesForReport&, const TScanOutcome&) {
    if (IsCurrentManager(Self)) ScanManagerCompleted();
  });
  std::unique_ptr<TScanSettings> Settings;
  {
    TOptions Options;
    Settings = LoadScanSettings(Options, Prefix);
  }
  if (!Manager->Start(std::move(Settings))) {
    Log(L"The scan could not be started");
    FinishScan();
  }
}

void TVarnokelMainForm::PrepareScanPage(const std::wstring& Prefix) {
  TOptions Options;
  Options.SetOption(L"LastScan", Now());
  switch (Options.GetOption(Prefix + L"ScanMode", 1)) {
    case 1: FProgressScanMode = LangText(txtExpressScanning); break;
    case 2: FProgressScanMode = LangText(txtDeepScanning); break;
  }
  SetText(kPageScan, IDC_PAGEHEADING, FProgressScanMode);
  SetText(kPageScan, IDC_SCANDESCLABEL, FScanDescText);
  SetScanLabel(LangText(txtStopScan));
  SetText(kPageScan, IDC_CURRENTITEMLABEL, LangText(txtPreparingForScan));
  SetText(kPageScan, IDC_DONESCANTIMELABEL, LangText(txtScanTime) + L" 00:00:00");
  ShowScanNotebookPage(0);
  SendDlgItemMessageW(Page(kPageScan), IDC_PROGRESSBAR, PBM_SETPOS, 0, 0);
  ShowWindow(PageControl(kPageScan, IDC_PROGRESSBAR), SW_SHOW);
  ShowWindow(PageControl(kPageScan, IDC_CURRENTITEMLABEL), SW_SHOW);
  ShowPage(kPageScan);
}

// The two pages under the results tree: 0 the progress, 1 the result actions.
void TVarnokelMainForm::ShowScanNotebookPage(int Index) {
  for (int Id : {IDC_PROGRESSBAR, IDC_CURRENTITEMLABEL, IDC_SCANNINGTIMELABEL})
    ShowWindow(PageControl(kPageScan, Id), Index == 0 ? SW_SHOW : SW_HIDE);
  for (int Id : {IDC_CHECKALLLABEL, IDC_UNCHECKALLLABEL, IDC_SOLVELABEL, IDC_EXPORTRESULTSLABEL, IDC_FOUNDITEMSLABEL,
                 IDC_DONESCANTIMELABEL, IDC_NOTLISTEDLABEL, IDC_REPORTFPLABEL})
    ShowWindow(PageControl(kPageScan, Id), Index == 1 ? SW_SHOW : SW_HIDE);
}

void TVarnokelMainForm::ScanManagerStarted() {
  FScanStartTime = Now();
  ShowProgressTimerTimer();
  SetTimer(Handle(), kShowProgressTimer, kShowProgressIntervalMs, nullptr);
}

void TVarnokelMainForm::ScanManagerFound(std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware) {
  gAdd2ResultsListStrategy->ProcessElement(std::move(Product), std::move(Spyware));
}

void TVarnokelMainForm::ScanManagerCompleted() {
  if (HasSwitch(FCommandLineParams, L"-scan_exit"))
    CloseApp();
  else
    FinishScan();
}

void TVarnokelMainForm::ShowProgressTimerTimer() {
  if (gScanManager) ShowScanProgress();
}

void TVarnokelMainForm::ShowScanProgress() {
  std::wstring Title, Path;
  int64_t Position = 0;
  gScanManager->GetProgress(Title, Path, Position);
  // Until the scan reports what it works on, the page keeps saying it prepares.
  if (!Title.empty() || !Path.empty()) SetText(kPageScan, IDC_CURRENTITEMLABEL, Title + MinimizePath(Path, 71));
  // The bar and the caption show one number.
  const int Percent = ShownPercent(Position);
  SendDlgItemMessageW(Page(kPageScan), IDC_PROGRESSBAR, PBM_SETPOS, static_cast<WPARAM>(Percent), 0);
  SetCaption(Format(L"%d%% %s", Percent, LangText(txtCompletedPercent)));
  SetText(kPageScan, IDC_PAGEHEADING, FProgressScanMode);
  const std::wstring Time = LangText(txtScanTime) + L" " + ElapsedTimeText(Now() - FScanStartTime);
  SetText(kPageScan, IDC_SCANNINGTIMELABEL, Time);
  SetText(kPageScan, IDC_DONESCANTIMELABEL, Time);
}

void TVarnokelMainForm::FinishScan() {
  KillTimer(Handle(), kShowProgressTimer);
  TOptions Options;
  Options.SetOption(L"LastScan", Now());
  SetText(kPageWelcome, IDC_LASTSCANLABEL, Options.GetDateTimeStr(L"LastScan", LangText(txtNever)));
  SetText(kPageScan, IDC_PAGEHEADING, LangText(txtScanCompleted));
  SetScanLabel(LangText(txtScanYourComputer));
  SetCaption(kApplicationTitle);
  SetText(kPageScan, IDC_SCANDESCLABEL, LangText(txtExamineResults));
  CheckAll();
  ShowScanNotebookPage(1);
  // Let go of the manager; it frees itself when its thread ends. Its events stay
  // bound to it and reach nothing any more, since it is no longer the current one.
  gScanManager.reset();
}

void TVarnokelMainForm::StopScan() {
  if (!gScanManager) return;
  gScanManager->Abort();
  KeepUntilShutdown(gScanManager);
  FinishScan();
}

void TVarnokelMainForm::ToggleScan() {
  // A scan that has ended on its thread, its end not yet through to the window: the
  // press was meant for "Stop scan", and a new scan would throw its results away.
  if (gScanManager && gScanManager->Completed()) {
    StopScan();
    return;
  }
  switch (ScanStateOf(gScanManager.get())) {
    case TScanState::Scanning: StopScan(); break;
    case TScanState::Idle: StartScan(); break;
    case TScanState::Stopping: AskUser(LangText(txtScanningProcessIsBeingAborted), MB_OK); break;
  }
}

void TVarnokelMainForm::ScanLabelClick() {
  // What the Customize page shows is what the user's scan covers, saved or not.
  SaveScanScanSettingsFromControls();
  const bool BackToResults = WindowText(LeftLink(IDC_SCANLABEL)) == LangText(txtBackToResults);
  switch (ScanLinkAction(BackToResults, ScanStateOf(gScanManager.get()))) {
    case TScanLinkAction::BackToResults:
      ShowPage(kPageScan);
      SetScanLabel(LangText(SafeGetScanActive() ? txtStopScan : txtScanYourComputer));
      break;
    default:
      ToggleScan();
  }
}

void TVarnokelMainForm::StartScanMenuItemClick() {
  ShowApplication();
  ScanLabelClick();
}

void TVarnokelMainForm::BackToResultsLabelClick() { ShowPage(kPageScan); }

void TVarnokelMainForm::CloseApp() {
  if (SafeGetScanActive()) {
    gScanManager->SetOnFound(nullptr);
    gScanManager->SetOnCompleted(nullptr);
    gScanManager->Abort();
    KeepUntilShutdown(gScanManager);
    gScanManager.reset();
  }
  AskForRestart();
  PostQuitMessage(0);
}

void TVarnokelMainForm::ShowFoundItems() {
  SetText(kPageScan, IDC_FOUNDITEMSLABEL, Format(LangText(txtDMaliciousItemsFound), gResultsController->ResultsCount()));
}

void TVarnokelMainForm::UpdateCheckedCountLabel() {
  SetText(kPageScan, IDC_FOUNDITEMSLABEL,
          Format(LangText(txtSelectedDOfDItems), gResultsController->Tree().GetFoundItemsCount(),
                 gResultsController->ResultsCount()));
}
