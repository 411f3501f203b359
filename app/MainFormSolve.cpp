// The main window's side of solving and undo: the checked rows go into solve.dat, the
// chosen backups into restore.dat, and an elevated copy carries the list out.
#include <windows.h>
#include <commctrl.h>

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
  if (ElevatedCopyRunning()) return;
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
  // One elevated copy at a time: each takes the list files in the same order, so a
  // second copy could carry out the first one's list, and a restore copy still moving
  // the store's entries would make the Restore page's positions name other entries.
  std::unique_ptr<TProcessWatch> Watch;
  if (Process) Watch = std::make_unique<TProcessWatch>(std::move(Process), Handle(), WM_VNK_PASS_ENDED);
  if (Watch && Watch->Watching()) {
    FElevated = std::move(Watch);
    FElevatedRestores = Restore;
  } else if (Restore) {
    FBackupsUnknown = true;
  }
  EnableElevatedActions();
}

void TVarnokelMainForm::EnableElevatedActions() {
  const bool Free = !ElevatedCopyRunning();
  EnableWindow(PageControl(kPageScan, IDC_SOLVELABEL), Free);
  const bool Backups = Free && !FBackupsUnknown;
  EnableWindow(PageControl(kPageRestore, IDC_UNDOBUTTON), Backups);
  EnableWindow(PageControl(kPageRestore, IDC_DELETEBUTTON), Backups);
}

void TVarnokelMainForm::OnPassEnded(TProcessWatch* Watch) {
  if (!FElevated || FElevated.get() != Watch) return;
  DWORD Code = 0;
  if (FElevated->GetExitCode(Code) && (Code & kPassNeedRestart)) SetNeedRestart();
  FElevated.reset();
  // The store's entries have moved: the page shows them afresh before it acts again.
  if (FElevatedRestores) FillBackupsList();
  EnableElevatedActions();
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
  // While a restore copy runs, the rows it takes out stay away.
  if (!(ElevatedCopyRunning() && FElevatedRestores)) FillBackupsList();
  ShowPage(kPageRestore);
}

std::vector<int> TVarnokelMainForm::CheckedBackups() const {
  std::vector<int> Checked;
  HWND List = PageControl(kPageRestore, IDC_BACKUPSLISTBOX);
  for (int I = ListView_GetItemCount(List); I-- > 0;)
    if (ListView_GetCheckState(List, I)) Checked.push_back(I);
  return Checked;
}

void TVarnokelMainForm::UndoButtonClick() {
  if (ElevatedCopyRunning() || FBackupsUnknown) return;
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
  if (ElevatedCopyRunning() || FBackupsUnknown) return;
  HWND List = PageControl(kPageRestore, IDC_BACKUPSLISTBOX);
  TBackupsManager Store;
  for (int Index : CheckedBackups()) {
    Store.DeleteEntry(Index);
    ListView_DeleteItem(List, Index);
  }
}
