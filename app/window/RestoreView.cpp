// The main window's side of solving and undo: the checked rows go into solve.dat, the
// chosen backups into restore.dat, and an elevated copy carries the list out.
#include <windows.h>
#include <commctrl.h>

#include "app/common/AppTexts.h"
#include "MainForm.h"
#include "app/passes/Passes.h"
#include "app/passes/ProcessWatch.h"
#include "app/results/ResultsController.h"
#include "app/passes/ListFile.h"
#include "app/passes/SolveList.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/Format.h"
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
  std::vector<TListedItem> Listed;
  std::vector<TNode*>& Nodes = Results.SpywareNodes();
  for (size_t I = Nodes.size(); I-- > 0;) {
    TNode* Threat = Nodes[I];
    if (Threat->CheckState == TCheckState::Unchecked) continue;
    TThreatPlan Entry{I, CheckedItems(Threat)};
    for (TNode* Item : Entry.Items) {
      WriteItemImage(List, *Item->Data.Product);
      Listed.push_back({Item->Data.Product, Item->Data.Spyware});
    }
    Plan.push_back(std::move(Entry));
  }

  const std::wstring FileName = GetDataFolder() + kSolveListName;
  NWindows::CHandle Elevated;
  bool Started = false;
  if (!List.empty() && WriteListFile(FileName, List)) {
    FPassReport.Create(static_cast<uint32_t>(Listed.size()));
    Started = RunElevated(GetModuleFileNameString(), &Elevated);
    if (!Started) DeleteFileW(FileName.c_str());
  }
  if (Started) FSolving = std::move(Listed);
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
  const bool Known = FElevated->GetExitCode(Code);
  if (Known && (Code & kPassNeedRestart)) SetNeedRestart();
  FElevated.reset();
  if (FElevatedRestores) {
    NoteEntriesKept(Code, Known);
    // The store has changed: the page shows it afresh before it acts again.
    FillBackupsList();
  } else {
    ShowItemsLeft(Code, Known);
  }
  FPassReport.Close();
  EnableElevatedActions();
}

namespace {

// Whether the copy may have left any of its list: its exit code says so, or is unknown.
bool MayHaveLeft(DWORD ExitCode, bool CodeKnown) {
  return !CodeKnown || (ExitCode & ~kPassNeedRestart) != 0;
}

std::wstring WhyText(const TPassSlot& Slot) {
  // A slot the copy never reached: it ended first, and the list waits for the next start.
  if (Slot.State == 0) return FailReasonText(TFailReason::Stopped);
  return FailReasonText(static_cast<TFailReason>(Slot.Reason));
}

}  // namespace

void TVarnokelMainForm::ShowItemsLeft(DWORD ExitCode, bool CodeKnown) {
  std::vector<TListedItem> Listed = std::move(FSolving);
  FSolving.clear();
  if (!MayHaveLeft(ExitCode, CodeKnown)) return;
  int Left = 0;
  for (uint32_t I = 0; I < Listed.size(); ++I) {
    const TPassSlot Slot = FPassReport.Slot(I);
    const auto State = static_cast<TSolveState>(Slot.State);
    if (State == TSolveState::Solved || State == TSolveState::AtRestart) continue;
    gResultsController->ItemLeft(Listed[I].Product, Listed[I].Spyware, WhyText(Slot));
    ++Left;
  }
  if (Left == 0) return;
  SetText(kPageScan, IDC_SCANDESCLABEL, Format(LangText(txtItemsNotSolved), Left));
  ShowFoundItems();
  UpdateCheckedCountLabel();
  FResultsView.Refresh();
}

void TVarnokelMainForm::NoteEntriesKept(DWORD ExitCode, bool CodeKnown) {
  std::vector<int> Codes = std::move(FRestoring);
  FRestoring.clear();
  FKeptReasons.clear();
  if (!MayHaveLeft(ExitCode, CodeKnown)) return;
  for (uint32_t I = 0; I < Codes.size(); ++I) {
    const TPassSlot Slot = FPassReport.Slot(I);
    const TRestoreOutcome Outcome{static_cast<TRestoreState>(Slot.State), static_cast<TFailReason>(Slot.Reason),
                                  Slot.Error};
    if (!IsCarriedOut(Outcome)) FKeptReasons[Codes[I]] = WhyText(Slot);
  }
  const TLangConstant& Text = FRestoreAction == TRestoreAction::Delete ? txtBackupsNotDeleted : txtChangesNotUndone;
  if (!FKeptReasons.empty())
    SetText(kPageRestore, IDC_RESTOREDESCLABEL, Format(LangText(Text), static_cast<int>(FKeptReasons.size())));
}

void TVarnokelMainForm::FillBackupsList() {
  HWND List = PageControl(kPageRestore, IDC_BACKUPSLISTBOX);
  ListView_DeleteAllItems(List);
  TBackupsManager Store;
  int Row = 0;
  for (int Code : Store.EntryCodes()) {
    std::wstring Desc = Store.GetEntryString(Code, L"Desc");
    const auto Kept = FKeptReasons.find(Code);
    if (Kept != FKeptReasons.end()) Desc += L" (" + Kept->second + L")";
    LVITEMW Item{};
    Item.mask = LVIF_TEXT | LVIF_PARAM;
    Item.iItem = Row++;
    Item.pszText = &Desc[0];
    Item.lParam = Code;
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
  for (int I = ListView_GetItemCount(List); I-- > 0;) {
    if (!ListView_GetCheckState(List, I)) continue;
    LVITEMW Item{};
    Item.mask = LVIF_PARAM;
    Item.iItem = I;
    if (ListView_GetItem(List, &Item)) Checked.push_back(static_cast<int>(Item.lParam));
  }
  return Checked;
}

namespace {

// The row that stands for the entry with this code; -1 when none.
int RowOfCode(HWND List, int Code) {
  LVFINDINFOW Find{};
  Find.flags = LVFI_PARAM;
  Find.lParam = Code;
  return ListView_FindItem(List, -1, &Find);
}

}  // namespace

void TVarnokelMainForm::UndoButtonClick() { StartRestoreCopy(TRestoreAction::Restore); }

// The store lets only administrators write: a delete is carried out by the elevated
// copy, as an undo is.
void TVarnokelMainForm::DeleteButtonClick() { StartRestoreCopy(TRestoreAction::Delete); }

void TVarnokelMainForm::StartRestoreCopy(TRestoreAction Action) {
  if (ElevatedCopyRunning() || FBackupsUnknown) return;
  const std::vector<int> Checked = CheckedBackups();
  if (Checked.empty()) return;
  const std::wstring FileName = GetDataFolder() + kRestoreListName;
  if (!WriteListFile(FileName, EncodeRestoreList(std::vector<int32_t>(Checked.begin(), Checked.end()), Action))) return;
  FPassReport.Create(static_cast<uint32_t>(Checked.size()));
  NWindows::CHandle Elevated;
  if (!RunElevated(GetModuleFileNameString(), &Elevated)) {
    DeleteFileW(FileName.c_str());
    return;
  }
  FRestoring = Checked;
  FRestoreAction = Action;
  HWND List = PageControl(kPageRestore, IDC_BACKUPSLISTBOX);
  for (int Code : Checked) ListView_DeleteItem(List, RowOfCode(List, Code));
  WatchElevatedCopy(std::move(Elevated), true);
}
