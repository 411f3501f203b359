// The main window's side of solving and undo: the checked rows go into solve.dat, the
// chosen backups into restore.dat, and an elevated copy carries the list out.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "AppTexts.h"
#include "MainForm.h"
#include "Passes.h"
#include "ProcessWatch.h"
#include "ResultsController.h"
#include "ListFile.h"
#include "SolveList.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/Logger.h"
#include "resource.h"
#include "system/Elevation.h"
#include "system/Restart.h"

namespace {

constexpr UINT WM_VNK_PASS_ENDED = WM_APP + 2;

using TNode = TResultsTree::TNode;

// The checked item rows of one threat row, in order.
std::vector<TNode*> CheckedItems(TNode* Threat) {
  std::vector<TNode*> Items;
  for (const auto& Child : Threat->Children)
    if (Child->CheckState == TCheckState::Checked) Items.push_back(Child.get());
  return Items;
}

}  // namespace

void TVarnokelMainForm::SolveLabelClick() {
  HCURSOR Old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  UpdateWindow(Handle());
  try {
    SolveCheckedItems();
  } catch (...) {
    SetCursor(Old);
    throw;
  }
  SetCursor(Old);
}

void TVarnokelMainForm::SolveCheckedItems() {
  if (SolveRunning()) return;
  TResultsController& Results = *gResultsController;
  TResultsTree& Tree = Results.Tree();
  ShowScanNotebookPage(0);
  ShowWindow(PageControl(kPageScan, IDC_SCANNINGTIMELABEL), SW_HIDE);
  SetText(kPageScan, IDC_CURRENTITEMLABEL, LangText(txtSolvingIssues));

  // The rows are taken out only once the elevated copy has started: when the user
  // declines elevation or the start fails, the list file goes and every row stays,
  // so nothing is removed later without being asked again.
  struct TThreatPlan {
    size_t NodeIndex;
    std::vector<TNode*> Items;
  };
  std::vector<TThreatPlan> Plan;
  std::string List;
  std::vector<TNode*>& Nodes = Results.SpywareNodes();
  for (size_t I = Nodes.size(); I-- > 0;) {
    TNode* Threat = Nodes[I];
    if (Threat->CheckState == TCheckState::Unchecked) continue;
    TThreatPlan Entry{I, CheckedItems(Threat)};
    for (TNode* Item : Entry.Items) WriteItemImage(List, *Item->Data.Product);
    Plan.push_back(std::move(Entry));
  }

  const std::wstring FileName = GetDataFolder() + kSolveListName;
  NWindows::CHandle Elevated;
  bool Started = false;
  if (!List.empty() && WriteListFile(FileName, List)) {
    Started = RunElevated(GetModuleFileNameString(), &Elevated);
    if (!Started) DeleteFileW(FileName.c_str());
  }
  if (Started) {
    Results.StartFixing();
    for (TThreatPlan& Entry : Plan) {
      TNode* Threat = Nodes[Entry.NodeIndex];
      Threat->Data.Spyware->BeforeSolve();
      for (TNode* Item : Entry.Items) Results.ItemFixed(Item);
      Threat->Data.Spyware->AfterSolve();
      Threat->CheckState = TCheckState::Unchecked;
      if (Threat->Children.empty()) {
        Tree.DeleteNode(Threat);
        Nodes.erase(Nodes.begin() + static_cast<std::ptrdiff_t>(Entry.NodeIndex));
      }
      UpdateSolveProgress();
    }
    WatchElevatedCopy(std::move(Elevated), false);
  }
  ShowScanNotebookPage(1);
  ShowWindow(PageControl(kPageScan, IDC_CURRENTITEMLABEL), SW_HIDE);
  ShowWindow(PageControl(kPageScan, IDC_PROGRESSBAR), SW_HIDE);
  if (!Started) UpdateCheckedCountLabel();
  FResultsView.Refresh();
}

void TVarnokelMainForm::UpdateSolveProgress() {
  const TResultsController& Results = *gResultsController;
  const int Total = Results.FixedCount() + Results.ResultsCount();
  const int Percent = Results.ResultsCount() == 0 || Total == 0 ? 0 : Results.FixedCount() * 100 / Total;
  SendDlgItemMessageW(Page(kPageScan), IDC_PROGRESSBAR, PBM_SETPOS, static_cast<WPARAM>(Percent), 0);
  ShowFoundItems();
  FResultsView.Refresh();
  UpdateWindow(Page(kPageScan));
}

void TVarnokelMainForm::WatchElevatedCopy(NWindows::CHandle Process, bool Restore) {
  if (!Process) return;
  auto Watch = std::make_unique<TProcessWatch>(std::move(Process), Handle(), WM_VNK_PASS_ENDED);
  if (!Watch->Watching()) return;
  FWatches.push_back({std::move(Watch), Restore});
  // One list at a time: a new list written before the running copy has taken its
  // own would replace it.
  if (!Restore) EnableWindow(PageControl(kPageScan, IDC_SOLVELABEL), FALSE);
  if (Restore) {
    FRestoreRunning = true;
    EnableWindow(PageControl(kPageRestore, IDC_UNDOBUTTON), FALSE);
    EnableWindow(PageControl(kPageRestore, IDC_DELETEBUTTON), FALSE);
  }
}

void TVarnokelMainForm::OnPassEnded(TProcessWatch* Watch) {
  auto It = std::find_if(FWatches.begin(), FWatches.end(),
                         [Watch](const TWatch& W) { return W.Process.get() == Watch; });
  if (It == FWatches.end()) return;
  DWORD Code = 0;
  if (It->Process->GetExitCode(Code) && (Code & kPassNeedRestart)) SetNeedRestart();
  const bool Restore = It->Restore;
  FWatches.erase(It);
  if (!Restore) {
    EnableWindow(PageControl(kPageScan, IDC_SOLVELABEL), !SolveRunning());
    return;
  }
  // The store's entries have moved: the page shows them afresh before it acts again.
  FRestoreRunning = std::any_of(FWatches.begin(), FWatches.end(), [](const TWatch& W) { return W.Restore; });
  if (FRestoreRunning) return;
  FillBackupsList();
  EnableWindow(PageControl(kPageRestore, IDC_UNDOBUTTON), TRUE);
  EnableWindow(PageControl(kPageRestore, IDC_DELETEBUTTON), TRUE);
}

void TVarnokelMainForm::FillBackupsList() {
  HWND List = PageControl(kPageRestore, IDC_BACKUPSLISTBOX);
  ListView_DeleteAllItems(List);
  TBackupsManager Store;
  for (int I = 0; I < Store.BackupsCount(); ++I) {
    std::wstring Desc = Store.GetBackupedString(I, L"Desc");
    LVITEMW Item{};
    Item.mask = LVIF_TEXT;
    Item.iItem = I;
    Item.pszText = &Desc[0];
    ListView_InsertItem(List, &Item);
  }
}

void TVarnokelMainForm::RestoreLabelClick() {
  if (SafeGetScanActive()) return;
  if (!FRestoreRunning) FillBackupsList();
  ShowPage(kPageRestore);
}

bool TVarnokelMainForm::SolveRunning() const {
  return std::any_of(FWatches.begin(), FWatches.end(), [](const TWatch& W) { return !W.Restore; });
}

std::vector<int> TVarnokelMainForm::CheckedBackups() const {
  std::vector<int> Checked;
  HWND List = PageControl(kPageRestore, IDC_BACKUPSLISTBOX);
  for (int I = ListView_GetItemCount(List); I-- > 0;)
    if (ListView_GetCheckState(List, I)) Checked.push_back(I);
  return Checked;
}

void TVarnokelMainForm::UndoButtonClick() {
  if (FRestoreRunning) return;
  const std::vector<int> Checked = CheckedBackups();
  if (Checked.empty()) return;
  const std::wstring FileName = GetDataFolder() + kRestoreListName;
  if (!WriteListFile(FileName, EncodeRestoreList(std::vector<int32_t>(Checked.begin(), Checked.end())))) return;
  NWindows::CHandle Elevated;
  if (!RunElevated(GetModuleFileNameString(), &Elevated)) {
    DeleteFileW(FileName.c_str());
    return;
  }
  HWND List = PageControl(kPageRestore, IDC_BACKUPSLISTBOX);
  for (int Index : Checked) ListView_DeleteItem(List, Index);
  WatchElevatedCopy(std::move(Elevated), true);
}

void TVarnokelMainForm::DeleteButtonClick() {
  if (FRestoreRunning) return;
  HWND List = PageControl(kPageRestore, IDC_BACKUPSLISTBOX);
  TBackupsManager Store;
  for (int Index : CheckedBackups()) {
    Store.DeleteEntry(Index);
    ListView_DeleteItem(List, Index);
  }
}
