// The Restore page: the chosen backups go into restore.dat, and an elevated copy
// carries the list out.
#include "RestoreView.h"

#include <commctrl.h>

#include "app/common/AppTexts.h"
#include "app/passes/ElevatedCopy.h"
#include "backup/BackupsManager.h"
#include "base/Format.h"
#include "resource.h"

namespace {

const TCaptionRow kCaptions[] = {
    {IDD_RESTORE, {IDC_PAGEHEADING, L"RestoreTitleLabel"}},
    {IDD_RESTORE, {IDC_RESTOREDESCLABEL, L"RestoreDescLabel"}},
    {IDD_RESTORE, {IDC_UNDOBUTTON, L"UndoButton"}},
    {IDD_RESTORE, {IDC_DELETEBUTTON, L"DeleteButton"}},
};

const TPlaceRow kPlaces[] = {
    {IDD_RESTORE, IDC_RESTOREDESCLABEL, 28, 42, 482, 30},
    {IDD_RESTORE, IDC_BACKUPSLISTBOX, 28, 78, 472, 292},
    {IDD_RESTORE, IDC_UNDOBUTTON, 28, 380, 90, 26},
    {IDD_RESTORE, IDC_DELETEBUTTON, 410, 380, 90, 26},
};

// The row that stands for the entry with this code; -1 when none.
int RowOfCode(HWND List, int Code) {
  LVFINDINFOW Find{};
  Find.flags = LVFI_PARAM;
  Find.lParam = Code;
  return ListView_FindItem(List, -1, &Find);
}

}  // namespace

void TRestoreView::Create() {
  PlaceControls(kPlaces);
  TranslateCaptions(kCaptions);
  // A list with check boxes. A kept entry's row ends in the reason, often past the
  // list's edge: the tip shows it whole.
  HWND Backups = Host.PageControl(IDD_RESTORE, IDC_BACKUPSLISTBOX);
  ListView_SetExtendedListViewStyle(Backups, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  LVCOLUMNW Column{};
  Column.mask = LVCF_WIDTH;
  Column.cx = 472 - GetSystemMetrics(SM_CXVSCROLL) - 4;
  ListView_InsertColumn(Backups, 0, &Column);
}

bool TRestoreView::OnCommand(int Id, int Code) {
  if (Code != 0) return false;
  switch (Id) {
    case IDC_UNDOBUTTON: UndoButtonClick(); return true;
    case IDC_DELETEBUTTON: DeleteButtonClick(); return true;
  }
  return false;
}

void TRestoreView::EnableElevatedActions() {
  const TElevatedCopy& Copy = Host.ElevatedCopy();
  const bool Backups = !Copy.Running() && !Copy.BackupsUnknown();
  EnableWindow(Host.PageControl(IDD_RESTORE, IDC_UNDOBUTTON), Backups);
  EnableWindow(Host.PageControl(IDD_RESTORE, IDC_DELETEBUTTON), Backups);
}

void TRestoreView::NoteEntriesKept(DWORD ExitCode, bool CodeKnown) {
  std::vector<int> Codes = std::move(FRestoring);
  FRestoring.clear();
  FKeptReasons.clear();
  if (MayHaveLeft(ExitCode, CodeKnown)) {
    const TPassReport& Report = Host.ElevatedCopy().Report();
    for (uint32_t I = 0; I < Codes.size(); ++I) {
      const TPassSlot Slot = Report.Slot(I);
      const TRestoreOutcome Outcome{static_cast<TRestoreState>(Slot.State), static_cast<TFailReason>(Slot.Reason),
                                    Slot.Error};
      if (!IsCarriedOut(Outcome)) FKeptReasons[Codes[I]] = WhyText(Slot);
    }
    const TLangConstant& Text = FRestoreAction == TRestoreAction::Delete ? txtBackupsNotDeleted : txtChangesNotUndone;
    if (!FKeptReasons.empty())
      Host.SetText(IDD_RESTORE, IDC_RESTOREDESCLABEL, Format(LangText(Text), static_cast<int>(FKeptReasons.size())));
  }
  // The store has changed: the page shows it afresh before it acts again.
  FillBackupsList();
}

void TRestoreView::FillBackupsList() {
  HWND List = Host.PageControl(IDD_RESTORE, IDC_BACKUPSLISTBOX);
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

void TRestoreView::RestoreLabelClick() {
  // While a restore copy runs, the rows it takes out stay away.
  const TElevatedCopy& Copy = Host.ElevatedCopy();
  if (!(Copy.Running() && Copy.Restores())) FillBackupsList();
  Host.ShowPage(IDD_RESTORE);
}

std::vector<int> TRestoreView::CheckedBackups() const {
  std::vector<int> Checked;
  HWND List = Host.PageControl(IDD_RESTORE, IDC_BACKUPSLISTBOX);
  for (int I = ListView_GetItemCount(List); I-- > 0;) {
    if (!ListView_GetCheckState(List, I)) continue;
    LVITEMW Item{};
    Item.mask = LVIF_PARAM;
    Item.iItem = I;
    if (ListView_GetItem(List, &Item)) Checked.push_back(static_cast<int>(Item.lParam));
  }
  return Checked;
}

void TRestoreView::UndoButtonClick() { StartRestoreCopy(TRestoreAction::Restore); }

// The store lets only administrators write: a delete is carried out by the elevated
// copy, as an undo is.
void TRestoreView::DeleteButtonClick() { StartRestoreCopy(TRestoreAction::Delete); }

void TRestoreView::StartRestoreCopy(TRestoreAction Action) {
  TElevatedCopy& Copy = Host.ElevatedCopy();
  if (Copy.Running() || Copy.BackupsUnknown()) return;
  const std::vector<int> Checked = CheckedBackups();
  if (Checked.empty()) return;
  const std::string List = EncodeRestoreList(std::vector<int32_t>(Checked.begin(), Checked.end()), Action);
  if (!Copy.Start(kRestoreListName, List, static_cast<uint32_t>(Checked.size()), true,
                  [this](DWORD Code, bool Known) { NoteEntriesKept(Code, Known); }))
    return;
  FRestoring = Checked;
  FRestoreAction = Action;
  HWND Rows = Host.PageControl(IDD_RESTORE, IDC_BACKUPSLISTBOX);
  for (int Code : Checked) ListView_DeleteItem(Rows, RowOfCode(Rows, Code));
}
