// The Scan page and the detection details page: the scan control, the results with
// their actions, and the solve of the checked rows by the elevated copy.
#include "ScanView.h"

#include <commctrl.h>
#include <commdlg.h>

#include "WindowText.h"
#include "app/common/AppTexts.h"
#include "app/common/AppTitle.h"
#include "app/common/CommandLine.h"
#include "app/common/CoreIni.h"
#include "app/common/Links.h"
#include "app/passes/ElevatedCopy.h"
#include "app/passes/Passes.h"
#include "app/passes/SolveList.h"
#include "app/results/Report.h"
#include "app/results/ScanControl.h"
#include "areas/ScanAreas.h"
#include "base/Format.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "items/Spyware.h"
#include "resource.h"
#include "scan/ScanManager.h"
#include "system/FileUtils.h"

std::shared_ptr<TScanManager> gScanManager;
std::unique_ptr<TAdd2ResultsListStrategy> gAdd2ResultsListStrategy;

bool SafeGetScanActive() { return gScanManager && gScanManager->Active(); }

namespace {

constexpr UINT kShowProgressIntervalMs = 1000;

const TCaptionRow kCaptions[] = {
    {IDD_SCAN, {IDC_PAGEHEADING, L"ScanStatusLabel"}},
    {IDD_SCAN, {IDC_SCANDESCLABEL, L"ScanDescLabel"}},
    {IDD_SCAN, {IDC_CHECKALLLABEL, L"CheckAllLabel"}},
    {IDD_SCAN, {IDC_UNCHECKALLLABEL, L"UncheckAllLabel"}},
    {IDD_SCAN, {IDC_SOLVELABEL, L"SolveLabel"}},
    {IDD_SCAN, {IDC_EXPORTRESULTSLABEL, L"ExportResultsLabel"}},
    {IDD_SCAN, {IDC_NOTLISTEDLABEL, L"NotListedLabel"}},
    {IDD_SCAN, {IDC_REPORTFPLABEL, L"ReportFPLabel"}},
    {IDD_DETECTIONDETAILS, {IDC_PAGEHEADING, L"DetectionDetailsLabel"}},
    {IDD_DETECTIONDETAILS, {IDC_THREATNAMECAPTION, L"ThreatNameCaptionLabel"}},
    {IDD_DETECTIONDETAILS, {IDC_THREATTYPECAPTION, L"ThreatTypeCaptionLabel"}},
    {IDD_DETECTIONDETAILS, {IDC_SEVERITYCAPTION, L"SeverityCaptionLabel"}},
    {IDD_DETECTIONDETAILS, {IDC_DESCRIPTIONCAPTION, L"DescriptionCaptionLabel"}},
    {IDD_DETECTIONDETAILS, {IDC_RECOMMENDATIONSCAPTION, L"RecommendationsCaptionLabel"}},
    {IDD_DETECTIONDETAILS, {IDC_SCANNINGINPROGRESSLABEL, L"ScanningInProgressLabel"}},
    {IDD_DETECTIONDETAILS, {IDC_BACKTORESULTSLABEL, L"BackToResultsLabel"}},
};

const TPlaceRow kPlaces[] = {
    {IDD_SCAN, IDC_SCANDESCLABEL, 28, 42, 490, 16},
    {IDD_SCAN, IDC_RESULTSTREEVIEW, 28, 64, 482, 265},
    {IDD_SCAN, IDC_PROGRESSBAR, 28, 340, 482, 16},
    {IDD_SCAN, IDC_CURRENTITEMLABEL, 28, 362, 482, 16},
    {IDD_SCAN, IDC_SCANNINGTIMELABEL, 28, 384, 482, 16},
    {IDD_SCAN, IDC_CHECKALLLABEL, 28, 340, 70, 16},
    {IDD_SCAN, IDC_UNCHECKALLLABEL, 104, 340, 80, 16},
    {IDD_SCAN, IDC_FOUNDITEMSLABEL, 250, 340, 260, 16},
    {IDD_SCAN, IDC_SOLVELABEL, 28, 366, 200, 16},
    {IDD_SCAN, IDC_EXPORTRESULTSLABEL, 28, 392, 220, 16},
    {IDD_SCAN, IDC_DONESCANTIMELABEL, 250, 392, 260, 16},
    {IDD_SCAN, IDC_NOTLISTEDLABEL, 28, 418, 300, 16},
    {IDD_SCAN, IDC_REPORTFPLABEL, 330, 418, 180, 16},
    {IDD_DETECTIONDETAILS, IDC_THREATNAMECAPTION, 28, 50, 110, 16},
    {IDD_DETECTIONDETAILS, IDC_THREATNAMELABEL, 140, 50, 370, 16},
    {IDD_DETECTIONDETAILS, IDC_THREATTYPECAPTION, 28, 72, 110, 16},
    {IDD_DETECTIONDETAILS, IDC_THREATTYPELABEL, 140, 72, 370, 16},
    {IDD_DETECTIONDETAILS, IDC_SEVERITYCAPTION, 28, 94, 110, 16},
    {IDD_DETECTIONDETAILS, IDC_SEVERITYIMAGE, 140, 94, 16, 16},
    {IDD_DETECTIONDETAILS, IDC_SEVERITYDESCLABEL, 162, 94, 200, 16},
    {IDD_DETECTIONDETAILS, IDC_DESCRIPTIONCAPTION, 28, 118, 110, 16},
    {IDD_DETECTIONDETAILS, IDC_DESCRIPTIONLABEL, 140, 118, 370, 48},
    {IDD_DETECTIONDETAILS, IDC_RECOMMENDATIONSCAPTION, 28, 170, 110, 16},
    {IDD_DETECTIONDETAILS, IDC_RECOMMENDATIONSLABEL, 140, 170, 370, 48},
    {IDD_DETECTIONDETAILS, IDC_DETAILSRICHEDIT, 28, 224, 482, 220},
    {IDD_DETECTIONDETAILS, IDC_SCANNINGINPROGRESSLABEL, 28, 450, 482, 16},
    {IDD_DETECTIONDETAILS, IDC_BACKTORESULTSLABEL, 28, 474, 120, 16},
};

}  // namespace

TScanView::TScanView(TPageHost& Host) : TPageView(Host) {}

void TScanView::Create() {
  PlaceControls(kPlaces);
  FResultsView.Attach(Host.PageControl(IDD_SCAN, IDC_RESULTSTREEVIEW), gResultsController->Tree(), Host.Instance());
  const std::wstring Captions[4] = {LangText(txtLocation), LangText(txtSeverity), LangText(txtType),
                                    LangText(txtDetails)};
  FResultsView.SetColumnCaptions(Captions);
  FResultsView.OnChecked = [this] { UpdateCheckedCountLabel(); };
  FResultsView.OnLinkClick = [this](TSpyware* Spyware) { ShowDetailsPage(Spyware); };
  SendMessageW(Host.PageControl(IDD_SCAN, IDC_PROGRESSBAR), PBM_SETRANGE32, 0, 100);
  SetFont(IDD_SCAN, IDC_SOLVELABEL, Host.Look().BoldFont);
  TranslateCaptions(kCaptions);
  FDetails.Create();
  FScanDescText = WindowText(Host.PageControl(IDD_SCAN, IDC_SCANDESCLABEL));
  ShowScanNotebookPage(0);
}

bool TScanView::OnCommand(int Id, int Code) {
  if (Code != 0) return false;
  switch (Id) {
    case IDC_CHECKALLLABEL: CheckAll(); return true;
    case IDC_UNCHECKALLLABEL: UncheckAll(); return true;
    case IDC_SOLVELABEL: SolveLabelClick(); return true;
    case IDC_EXPORTRESULTSLABEL: ExportResults(); return true;
    case IDC_BACKTORESULTSLABEL: BackToResultsLabelClick(); return true;
    case IDC_NOTLISTEDLABEL: OpenLink(Host.Handle(), GlobalVars.HelpNotListedLink); return true;
    case IDC_REPORTFPLABEL: OpenLink(Host.Handle(), GlobalVars.HelpReportFPLink); return true;
  }
  return false;
}

bool TScanView::OnNotify(NMHDR* Header, LRESULT& Result) { return FResultsView.OnNotify(Header, Result); }

bool TScanView::OnDrawItem(const DRAWITEMSTRUCT& Draw) {
  if (Draw.CtlID != IDC_SEVERITYIMAGE) return false;
  FDetails.DrawSeverityImage(Draw);
  return true;
}

// ---- scan control ----

void TScanView::StartScan() { StartScanWithPrefix(L""); }

void TScanView::StartScheduleScan() { StartScanWithPrefix(L"Schedule"); }

void TScanView::StartScanWithPrefix(const std::wstring& Prefix) {
  if (SafeGetScanActive()) return;
  // While the elevated copy carries out a list of this window, a scan would list what
  // the copy is taking away or putting back, and take the page that shows how it went.
  // The user's scan controls are off meanwhile; a scheduled scan is not started, as
  // while a scan runs, and runs at its next time.
  if (Host.ElevatedCopy().Running()) {
    Log(L"Scan not started: the elevated copy is carrying out this window's list; a scheduled scan runs at its "
        L"next time");
    return;
  }
  PrepareScanPage(Prefix);
  // The items of a solve list whose copy could not be watched go with the results: its
  // end never comes to bring any of them back.
  FPlanned.reset();
  FSolving.clear();
  gResultsController->ClearAll();
  FResultsView.Refresh();
  // Without its signature database a scan can find nothing at all.
  const std::wstring NoDatabase = DatabaseProblem();
  if (!NoDatabase.empty()) {
    ScanManagerCompleted(NoDatabase);
    return;
  }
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
  Manager->SetOnCompleted([this, Self](TFilesForReport&, const TScanOutcome& Outcome) {
    if (IsCurrentManager(Self))
      ScanManagerCompleted(Outcome.Failed ? Format(LangText(txtScanStoppedByError), Outcome.FailReason) : L"");
  });
  std::unique_ptr<TScanSettings> Settings;
  {
    TOptions Options;
    Settings = LoadScanSettings(Options, Prefix, ScanAreas());
  }
  if (!Manager->Start(std::move(Settings)))
    ScanManagerCompleted(Format(LangText(txtScanStoppedByError), FormatErrorCode(GetLastError())));
}

void TScanView::PrepareScanPage(const std::wstring& Prefix) {
  TOptions Options;
  switch (Options.GetOption(Prefix + L"ScanMode", 1)) {
    case 1: FProgressScanMode = LangText(txtExpressScanning); break;
    case 2: FProgressScanMode = LangText(txtDeepScanning); break;
  }
  Host.SetText(IDD_SCAN, IDC_PAGEHEADING, FProgressScanMode);
  Host.SetText(IDD_SCAN, IDC_SCANDESCLABEL, FScanDescText);
  Host.SetScanLabel(LangText(txtStopScan));
  Host.SetText(IDD_SCAN, IDC_CURRENTITEMLABEL, LangText(txtPreparingForScan));
  Host.SetText(IDD_SCAN, IDC_DONESCANTIMELABEL, LangText(txtScanTime) + L" 00:00:00");
  ShowScanNotebookPage(0);
  SendMessageW(Host.PageControl(IDD_SCAN, IDC_PROGRESSBAR), PBM_SETPOS, 0, 0);
  ShowWindow(Host.PageControl(IDD_SCAN, IDC_PROGRESSBAR), SW_SHOW);
  ShowWindow(Host.PageControl(IDD_SCAN, IDC_CURRENTITEMLABEL), SW_SHOW);
  Host.ShowPage(IDD_SCAN);
}

void TScanView::ShowScanNotebookPage(int Index) {
  for (int Id : {IDC_PROGRESSBAR, IDC_CURRENTITEMLABEL, IDC_SCANNINGTIMELABEL})
    ShowWindow(Host.PageControl(IDD_SCAN, Id), Index == 0 ? SW_SHOW : SW_HIDE);
  for (int Id : {IDC_CHECKALLLABEL, IDC_UNCHECKALLLABEL, IDC_SOLVELABEL, IDC_EXPORTRESULTSLABEL, IDC_FOUNDITEMSLABEL,
                 IDC_DONESCANTIMELABEL, IDC_NOTLISTEDLABEL, IDC_REPORTFPLABEL})
    ShowWindow(Host.PageControl(IDD_SCAN, Id), Index == 1 ? SW_SHOW : SW_HIDE);
}

void TScanView::ScanManagerStarted() {
  FScanStartTime = Now();
  {
    TOptions Options;
    FLastScanBefore = Options.GetOption(L"LastScan", L"");
    Options.SetOption(L"LastScan", FScanStartTime);
  }
  ShowProgressTimerTimer();
  SetTimer(Host.Handle(), kShowProgressTimer, kShowProgressIntervalMs, nullptr);
}

void TScanView::ScanManagerFound(std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware) {
  gAdd2ResultsListStrategy->ProcessElement(std::move(Product), std::move(Spyware));
}

void TScanView::ScanManagerCompleted(const std::wstring& FailReason) {
  if (!FailReason.empty()) Log(L"Scan failed: " + FailReason);
  if (HasSwitch(Host.Args(), L"-scan_exit")) {
    if (!FailReason.empty()) StoreLastScan(false);
    Host.CloseApp();
  } else {
    FinishScan(FailReason);
  }
}

void TScanView::StoreLastScan(bool Ran) {
  TOptions Options;
  if (Ran) {
    Options.SetOption(L"LastScan", Now());
  } else if (FLastScanBefore) {
    if (FLastScanBefore->empty())
      Options.DeleteKey(L"LastScan");
    else
      Options.SetOption(L"LastScan", *FLastScanBefore);
  }
  FLastScanBefore.reset();
}

void TScanView::ShowProgressTimerTimer() {
  if (gScanManager) ShowScanProgress();
}

void TScanView::ShowScanProgress() {
  std::wstring Title, Path;
  int64_t Position = 0;
  gScanManager->GetProgress(Title, Path, Position);
  // Until the scan reports what it works on, the page keeps saying it prepares.
  if (!Title.empty() || !Path.empty()) Host.SetText(IDD_SCAN, IDC_CURRENTITEMLABEL, Title + MinimizePath(Path, 71));
  // The bar and the caption show one number.
  const int Percent = ShownPercent(Position);
  SendMessageW(Host.PageControl(IDD_SCAN, IDC_PROGRESSBAR), PBM_SETPOS, static_cast<WPARAM>(Percent), 0);
  Host.SetCaption(Format(L"%d%% %s", Percent, LangText(txtCompletedPercent)));
  Host.SetText(IDD_SCAN, IDC_PAGEHEADING, FProgressScanMode);
  const std::wstring Time = LangText(txtScanTime) + L" " + ElapsedTimeText(Now() - FScanStartTime);
  Host.SetText(IDD_SCAN, IDC_SCANNINGTIMELABEL, Time);
  Host.SetText(IDD_SCAN, IDC_DONESCANTIMELABEL, Time);
}

void TScanView::FinishScan(const std::wstring& FailReason) {
  KillTimer(Host.Handle(), kShowProgressTimer);
  StoreLastScan(FailReason.empty());
  if (OnScanFinished) OnScanFinished();
  Host.SetText(IDD_SCAN, IDC_PAGEHEADING, LangText(FailReason.empty() ? txtScanCompleted : txtScanFailed));
  Host.SetScanLabel(LangText(txtScanYourComputer));
  Host.SetCaption(kApplicationTitle);
  Host.SetText(IDD_SCAN, IDC_SCANDESCLABEL, FailReason.empty() ? LangText(txtExamineResults) : FailReason);
  CheckAll();
  ShowScanNotebookPage(1);
  // Let go of the manager; it frees itself when its thread ends. Its events stay
  // bound to it and reach nothing any more, since it is no longer the current one.
  gScanManager.reset();
}

void TScanView::StopScan() {
  if (!gScanManager) return;
  gScanManager->Abort();
  KeepUntilShutdown(gScanManager);
  FinishScan();
}

void TScanView::ToggleScan() {
  // A scan that has ended on its thread, its end not yet through to the window: the
  // press was meant for "Stop scan", and a new scan would throw its results away.
  if (gScanManager && gScanManager->Completed()) {
    StopScan();
    return;
  }
  switch (ScanStateOf(gScanManager.get())) {
    case TScanState::Scanning: StopScan(); break;
    case TScanState::Idle: StartScan(); break;
    case TScanState::Stopping: Host.AskUser(LangText(txtScanningProcessIsBeingAborted), MB_OK); break;
  }
}

void TScanView::ScanLabelClick() {
  const bool BackToResults = Host.ScanLabel() == LangText(txtBackToResults);
  switch (ScanLinkAction(BackToResults, ScanStateOf(gScanManager.get()))) {
    case TScanLinkAction::BackToResults:
      Host.ShowPage(IDD_SCAN);
      Host.SetScanLabel(LangText(SafeGetScanActive() ? txtStopScan : txtScanYourComputer));
      break;
    default:
      ToggleScan();
  }
}

void TScanView::BackToResultsLabelClick() { Host.ShowPage(IDD_SCAN); }

void TScanView::ShowFoundItems() {
  Host.SetText(IDD_SCAN, IDC_FOUNDITEMSLABEL,
               Format(LangText(txtDMaliciousItemsFound), gResultsController->ResultsCount()));
}

void TScanView::UpdateCheckedCountLabel() {
  Host.SetText(IDD_SCAN, IDC_FOUNDITEMSLABEL,
               Format(LangText(txtSelectedDOfDItems), gResultsController->Tree().GetFoundItemsCount(),
                      gResultsController->ResultsCount()));
}

// ---- results and details ----

void TScanView::CheckAll() {
  gResultsController->Tree().SetChildrenCheckState(nullptr, TCheckState::Checked);
  UpdateCheckedCountLabel();
  FResultsView.Refresh();
}

void TScanView::UncheckAll() {
  gResultsController->Tree().SetChildrenCheckState(nullptr, TCheckState::Unchecked);
  UpdateCheckedCountLabel();
  FResultsView.Refresh();
}

void TScanView::ShowThreatDetails(TSpyware* Spyware) { FDetails.ShowThreatDetails(Spyware); }

void TScanView::ShowDetailsPage(TSpyware* Spyware) {
  ShowThreatDetails(Spyware);
  ShowWindow(Host.PageControl(IDD_DETECTIONDETAILS, IDC_SCANNINGINPROGRESSLABEL),
             SafeGetScanActive() ? SW_SHOW : SW_HIDE);
  Host.ShowPage(IDD_DETECTIONDETAILS);
}

bool TScanView::ExportResultsToFile(const std::wstring& FileName) {
  std::vector<std::wstring> Report;
  gResultsController->ExportResultsList(Report);
  return SaveReport(FileName, Report);
}

void TScanView::ExportResults() {
  const std::wstring Title = LangText(txtReportDialogTitle);
  std::wstring Filter = LangText(txtReportDialogFilter);
  for (wchar_t& C : Filter)
    if (C == L'|') C = L'\0';
  Filter += L'\0';
  wchar_t FileName[MAX_PATH] = L"";
  OPENFILENAMEW Dialog{};
  Dialog.lStructSize = sizeof(Dialog);
  Dialog.hwndOwner = Host.Handle();
  Dialog.lpstrFilter = Filter.c_str();
  Dialog.lpstrFile = FileName;
  Dialog.nMaxFile = MAX_PATH;
  Dialog.lpstrTitle = Title.c_str();
  Dialog.lpstrDefExt = L"txt";
  Dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_HIDEREADONLY;
  if (GetSaveFileNameW(&Dialog)) ExportResultsToFile(FileName);
}

// ---- solve ----

// Nothing here waits: the list is written at once and the elevated copy started on a
// thread of its own, so the window needs no hourglass and no repaint first.
void TScanView::SolveLabelClick() { SolveCheckedItems(); }

void TScanView::SolveCheckedItems() {
  TElevatedCopy& Copy = Host.ElevatedCopy();
  if (Copy.Running()) return;
  // The rows are taken out only once the elevated copy has started: when the user
  // declines elevation or the start fails, the list file goes and every row stays,
  // so nothing is removed later without being asked again.
  auto Plan = std::make_shared<const TResultsController::TSolvePlan>(gResultsController->PlanSolve());
  std::string List;
  for (const TResultsController::TListedItem& Item : Plan->Items) WriteItemImage(List, *Item.Product);
  if (List.empty()) return;
  TElevatedCopy::TEvents Events;
  Events.OnStarted = [this, Plan] { CommitSolve(*Plan); };
  Events.OnProgress = [this](uint32_t Done) { ShowSolveProgress(Done); };
  Events.OnEnded = [this](DWORD Code, bool Known) { ShowItemsLeft(Code, Known); };
  if (!Copy.Start(kSolveListName, List, static_cast<uint32_t>(Plan->Items.size()), false, std::move(Events))) {
    TellWhyNotStarted();
    return;
  }
  FPlanned = Plan;
}

void TScanView::CommitSolve(const TResultsController::TSolvePlan& Plan) {
  // A scan started since has replaced the rows the plan names.
  if (FPlanned.get() != &Plan) return;
  FPlanned.reset();
  FSolving = Plan.Items;
  FDescBeforeSolve = WindowText(Host.PageControl(IDD_SCAN, IDC_SCANDESCLABEL));
  gResultsController->CommitSolve(Plan);
  ShowSolveProgress(0);
  ShowFoundItems();
  FResultsView.Refresh();
}

void TScanView::ShowSolveProgress(uint32_t Done) {
  // A scan started since has the page; the copy's items are no longer listed.
  if (FSolving.empty()) return;
  const std::wstring Progress =
      Done == 0 ? LangText(txtSolvingIssues)
                : Format(LangText(txtSolvingDOfD), static_cast<int>(Done), static_cast<int>(FSolving.size()));
  Host.SetText(IDD_SCAN, IDC_SCANDESCLABEL, Progress + L" " + LangText(txtScansWaitForPass));
}

void TScanView::EnableElevatedActions() {
  EnableWindow(Host.PageControl(IDD_SCAN, IDC_SOLVELABEL), !Host.ElevatedCopy().Running());
}

void TScanView::ShowItemsLeft(DWORD ExitCode, bool CodeKnown) {
  std::vector<TResultsController::TListedItem> Listed = std::move(FSolving);
  FSolving.clear();
  // A scan started since: its results have replaced the items of the list.
  if (Listed.empty()) return;
  Host.SetText(IDD_SCAN, IDC_SCANDESCLABEL, FDescBeforeSolve);
  if (!MayHaveLeft(ExitCode, CodeKnown)) return;
  std::vector<TResultsController::TLeftItem> Left;
  const TPassReport& Report = Host.ElevatedCopy().Report();
  for (uint32_t I = 0; I < Listed.size(); ++I) {
    const TPassSlot Slot = Report.Slot(I);
    const auto State = static_cast<TSolveState>(Slot.State);
    if (State == TSolveState::Solved || State == TSolveState::AtRestart) continue;
    Left.push_back({Listed[I].Product, Listed[I].Spyware, WhyText(Slot)});
  }
  if (Left.empty()) return;
  gResultsController->ItemsLeft(Left);
  Host.SetText(IDD_SCAN, IDC_SCANDESCLABEL, Format(LangText(txtItemsNotSolved), static_cast<int>(Left.size())));
  ShowFoundItems();
  UpdateCheckedCountLabel();
  FResultsView.Refresh();
}
