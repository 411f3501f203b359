#pragma once
// The Scan page and the detection details page: starting, following, stopping and
// ending a scan, the results tree with its actions (check all, export, solve), and the
// details of one threat.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DetailsPage.h"
#include "PageView.h"
#include "ResultsListView.h"
#include "app/results/ResultsController.h"
#include "base/DateTime.h"

class TScanManager;
class TScanProduct;
class TSpyware;

// The manager of the running scan; none when no scan runs. The window never frees a
// manager: each frees itself when its thread ends and the window has let go.
extern std::shared_ptr<TScanManager> gScanManager;
extern std::unique_ptr<TAdd2ResultsListStrategy> gAdd2ResultsListStrategy;

// Whether a scan runs.
bool SafeGetScanActive();

class TScanView : public TPageView {
public:
  // The timer of the progress, on the shell's window.
  static constexpr UINT_PTR kShowProgressTimer = 1;

  explicit TScanView(TPageHost& Host);
  void Create() override;
  bool OnCommand(int Id, int Code) override;
  bool OnNotify(NMHDR* Header, LRESULT& Result) override;
  bool OnDrawItem(const DRAWITEMSTRUCT& Draw) override;

  // ---- scan control and progress ----
  void StartScan();
  void StartScheduleScan();
  void ShowProgressTimerTimer();
  void StopScan();
  // The Scan page shows the results; with a FailReason it says the scan failed and why,
  // so a failed scan never passes for a clean one.
  void FinishScan(const std::wstring& FailReason = L"");
  // Starts a scan, or stops the running one.
  void ToggleScan();
  // The strip's scan link: back to the results, or a scan started or stopped.
  void ScanLabelClick();
  void BackToResultsLabelClick();
  void ShowFoundItems();
  void UpdateCheckedCountLabel();
  // The scan has finished: the status page shows when.
  std::function<void()> OnScanFinished;

  // ---- results and details ----
  void CheckAll();
  void UncheckAll();
  void ShowThreatDetails(TSpyware* Spyware);
  void ShowDetailsPage(TSpyware* Spyware);
  bool ExportResultsToFile(const std::wstring& FileName);
  void ExportResults();
  TResultsListView& ResultsView() { return FResultsView; }

  // ---- solve ----
  void SolveLabelClick();
  void SolveCheckedItems();
  // Solve while no elevated copy runs.
  void EnableElevatedActions();

private:
  void StartScanWithPrefix(const std::wstring& Prefix);
  void PrepareScanPage(const std::wstring& Prefix);
  // The two pages under the results tree: 0 the progress, 1 the result actions.
  void ShowScanNotebookPage(int Index);
  void ScanManagerStarted();
  void ScanManagerFound(std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware);
  // The scan has ended, or could not start (FailReason): the program closes when asked
  // to at the end of a scan, else the page shows how it ended.
  void ScanManagerCompleted(const std::wstring& FailReason);
  // Only a scan that ran is the last scan: its start is stored once it has started,
  // and its end once it completed or was stopped (Ran). A scan that failed leaves what
  // was stored before it.
  void StoreLastScan(bool Ran);
  void ShowScanProgress();
  bool IsCurrentManager(const TScanManager* Manager) const { return gScanManager.get() == Manager; }
  // The copy has started: the rows of the plan's items go.
  void CommitSolve(const TResultsController::TSolvePlan& Plan);
  // How far the running copy has come with the solve list.
  void ShowSolveProgress(uint32_t Done);
  // Rows of the solve list's items that the copy left, shown again with the reason.
  void ShowItemsLeft(DWORD ExitCode, bool CodeKnown);

  TResultsListView FResultsView;
  TDetailsPage FDetails{Host, FResultsView};
  TDateTime FScanStartTime = 0;
  std::wstring FProgressScanMode;
  std::wstring FScanDescText;  // the line under the page's title as created
  // The option "LastScan" as it was before the running scan stored its start.
  std::optional<std::wstring> FLastScanBefore;
  // The plan of the solve list whose copy is being started.
  std::shared_ptr<const TResultsController::TSolvePlan> FPlanned;
  // The items of the solve list the running copy carries out, by list position.
  std::vector<TResultsController::TListedItem> FSolving;
  std::wstring FDescBeforeSolve;  // the line under the title when the copy started
};
