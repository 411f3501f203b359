// The Restore page: the chosen backups go into restore.dat, and an elevated copy
// carries the list out.
#include "RestoreView.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "WindowText.h"
#include "app/common/AppTexts.h"
#include "app/passes/ElevatedCopy.h"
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

}  // namespace

HWND TRestoreView::List() const { return Host.PageControl(IDD_RESTORE, IDC_BACKUPSLISTBOX); }

void TRestoreView::Create() {
  PlaceControls(kPlaces);
  TranslateCaptions(kCaptions);
  // Read after the translation, so that ShowDescription can put the translated text back once a
  // progress line or a notice has replaced it.
  FDescText = WindowText(Host.PageControl(IDD_RESTORE, IDC_RESTOREDESCLABEL));
  FListing = std::make_unique<TBackupsListing>(Host.Handle(), kBackupsListedMessage);
  // A list with check boxes, whose states the page keeps. A row longer than the list (a
  // long path) shows whole in a tip, where the system gives one.
  ListView_SetExtendedListViewStyle(List(), LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  // Makes the list ask for the check image through LVN_GETDISPINFO, so that FRows alone holds the
  // checks.
  ListView_SetCallbackMask(List(), LVIS_STATEIMAGEMASK);
  LVCOLUMNW Column{};
  Column.mask = LVCF_WIDTH;
  // The list's width from kPlaces, less a vertical scroll bar and a small margin, so that the
  // column needs no sideways scrolling. With a bar of 17 pixels it is 451.
  Column.cx = 472 - GetSystemMetrics(SM_CXVSCROLL) - 4;
  ListView_InsertColumn(List(), 0, &Column);
}

bool TRestoreView::OnCommand(int Id, int Code) {
  // A button's click arrives with code 0 (BN_CLICKED); its other notifications are left alone.
  if (Code != 0) return false;
  switch (Id) {
    case IDC_UNDOBUTTON: UndoButtonClick(); return true;
    case IDC_DELETEBUTTON: DeleteButtonClick(); return true;
  }
  return false;
}

bool TRestoreView::OnNotify(NMHDR* Header, LRESULT& Result) {
  if (Header->hwndFrom != List()) return false;
  switch (Header->code) {
    case LVN_GETDISPINFOW:
      GetDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(Header));
      Result = 0;
      return true;
    case NM_CLICK: {
      // A list of owner data leaves its check boxes to its owner.
      LVHITTESTINFO Hit{};
      Hit.pt = reinterpret_cast<NMITEMACTIVATE*>(Header)->ptAction;
      // Only a hit on the check box toggles; a click on the text just selects the row.
      if (ListView_SubItemHitTest(List(), &Hit) >= 0 && (Hit.flags & LVHT_ONITEMSTATEICON)) ToggleCheck(Hit.iItem);
      Result = 0;
      return true;
    }
    case LVN_KEYDOWN:
      if (reinterpret_cast<NMLVKEYDOWN*>(Header)->wVKey != VK_SPACE) return false;
      // Without a focused row this passes -1, which ToggleCheck ignores.
      ToggleCheck(ListView_GetNextItem(List(), -1, LVNI_FOCUSED));
      Result = 0;
      return true;
    case LVN_ODFINDITEMW:
      // Answers "no match" when the user types to find a row, since the list holds no texts to
      // search itself.
      Result = -1;
      return true;
  }
  return false;
}

void TRestoreView::GetDispInfo(NMLVDISPINFOW& Info) {
  LVITEMW& Item = Info.item;
  if (Item.iItem < 0 || static_cast<size_t>(Item.iItem) >= FRows.size()) return;
  const TRow& Row = FRows[static_cast<size_t>(Item.iItem)];
  if ((Item.mask & LVIF_TEXT) && Item.pszText && Item.cchTextMax > 0) {
    // A kept entry's row begins with the reason, so that it reads whole however long the
    // description is.
    FTextBuffer = FListed.Desc(Row.Entry);
    const auto Kept = FKeptReasons.find(Row.Entry.Code);
    if (Kept != FKeptReasons.end()) FTextBuffer = Kept->second + L" \u2014 " + FTextBuffer;
    // wcsncpy adds no terminator when the text fills the buffer, so the next line sets one. With
    // room for 260 characters, at most 259 are copied and index 259 ends the text.
    wcsncpy(Item.pszText, FTextBuffer.c_str(), static_cast<size_t>(Item.cchTextMax) - 1);
    Item.pszText[Item.cchTextMax - 1] = L'\0';
  }
  if (Item.mask & LVIF_STATE) {
    // State images count from 1: the first is the empty box, the second the checked one. Image 0
    // would draw no box.
    Item.state = (Item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(Row.Checked ? 2 : 1);
    Item.stateMask |= LVIS_STATEIMAGEMASK;
  }
}

void TRestoreView::ToggleCheck(int Row) {
  if (Row < 0 || static_cast<size_t>(Row) >= FRows.size()) return;
  FRows[static_cast<size_t>(Row)].Checked = !FRows[static_cast<size_t>(Row)].Checked;
  ListView_RedrawItems(List(), Row, Row);
}

// Tests the same three conditions as StartRestoreCopy, so a change to one belongs in both.
void TRestoreView::EnableElevatedActions() {
  const TElevatedCopy& Copy = Host.ElevatedCopy();
  const bool Backups = !Copy.Running() && !Copy.BackupsUnknown() && !FListing->Reading();
  EnableWindow(Host.PageControl(IDD_RESTORE, IDC_UNDOBUTTON), Backups);
  EnableWindow(Host.PageControl(IDD_RESTORE, IDC_DELETEBUTTON), Backups);
}

void TRestoreView::ElevatedCopyChanged() {
  // Rows read while a solve copy ran lack the entries it made: its end reads them again.
  if (FReadDuringSolve && !Host.ElevatedCopy().Running())
    FillBackupsList();
  else
    EnableElevatedActions();
}

// The first state that holds wins: a read under way, then rows read during a solve, then the
// notice of kept entries, and last the page's own description.
void TRestoreView::ShowDescription() {
  Host.SetText(IDD_RESTORE, IDC_RESTOREDESCLABEL,
               FListing->Reading() ? LangText(txtReadingChanges)
               : FReadDuringSolve  ? LangText(txtChangesWaitForSolve)
               : FNotice.empty()   ? FDescText
                                   : FNotice);
}

void TRestoreView::ShowRestoreProgress(uint32_t Done) {
  const TLangConstant& Text = FRestoreAction == TRestoreAction::Delete ? txtDeletingDOfD : txtUndoingDOfD;
  Host.SetText(IDD_RESTORE, IDC_RESTOREDESCLABEL,
               Format(LangText(Text), static_cast<int>(Done), static_cast<int>(FRestoring.size())) + L" " +
                   LangText(txtScansWaitForPass));
}

void TRestoreView::NoteEntriesKept(DWORD ExitCode, bool CodeKnown) {
  std::vector<int> Codes = std::move(FRestoring);
  FRestoring.clear();
  FKeptReasons.clear();
  FNotice.clear();
  if (MayHaveLeft(ExitCode, CodeKnown)) {
    const TPassReport& Report = Host.ElevatedCopy().Report();
    for (uint32_t I = 0; I < Codes.size(); ++I) {
      const TPassSlot Slot = Report.Slot(I);
      const TRestoreOutcome Outcome{static_cast<TRestoreState>(Slot.State), static_cast<TFailReason>(Slot.Reason),
                                    Slot.Error};
      if (!IsCarriedOut(Outcome)) FKeptReasons[Codes[I]] = WhyText(Slot);
    }
    const TLangConstant& Text = FRestoreAction == TRestoreAction::Delete ? txtBackupsNotDeleted : txtChangesNotUndone;
    // Set before the list is filled again: the description shows the notice once that read has
    // ended.
    if (!FKeptReasons.empty()) FNotice = Format(LangText(Text), static_cast<int>(FKeptReasons.size()));
  }
  // The store has changed: the page shows it afresh before it acts again.
  FillBackupsList();
}

void TRestoreView::FillBackupsList() {
  const TElevatedCopy& Copy = Host.ElevatedCopy();
  // Noted when the read starts, because the copy may have ended by the time the rows arrive. A
  // running copy that does not restore counts as a solve.
  FReadDuringSolve = Copy.Running() && !Copy.Restores();
  // Started before the texts and buttons are set, as both ask whether a read is under way.
  FListing->Start();
  FRows.clear();
  ShowRows();
  ShowDescription();
  EnableElevatedActions();
}

void TRestoreView::BackupsListed(WPARAM Read) {
  // A result that the listing does not take leaves the page as it is.
  if (!FListing->Take(Read, FListed)) return;
  FRows.clear();
  FRows.reserve(FListed.Rows.size());
  // New rows start unchecked; checks made before the read are not carried over.
  for (const TBackupRows::TRow& Entry : FListed.Rows) FRows.push_back({Entry, false});
  ShowRows();
  ShowDescription();
  EnableElevatedActions();
}

void TRestoreView::ShowRows() {
  // The list is given only a count and fetches texts and checks through GetDispInfo as it paints.
  // The whole list is redrawn, since the rows can differ while the count stays the same.
  ListView_SetItemCountEx(List(), static_cast<int>(FRows.size()), 0);
  InvalidateRect(List(), nullptr, TRUE);
}

void TRestoreView::RestoreLabelClick() {
  // While a restore copy runs, the rows it takes out stay away.
  const TElevatedCopy& Copy = Host.ElevatedCopy();
  if (!(Copy.Running() && Copy.Restores())) FillBackupsList();
  Host.ShowPage(IDD_RESTORE);
}

void TRestoreView::UndoButtonClick() { StartRestoreCopy(TRestoreAction::Restore); }

// The store lets only administrators write: a delete is carried out by the elevated
// copy, as an undo is.
void TRestoreView::DeleteButtonClick() { StartRestoreCopy(TRestoreAction::Delete); }

void TRestoreView::StartRestoreCopy(TRestoreAction Action) {
  TElevatedCopy& Copy = Host.ElevatedCopy();
  // Checked here as well as on the buttons, because the window's entry points reach this without a
  // click.
  if (Copy.Running() || Copy.BackupsUnknown() || FListing->Reading()) return;
  // From the last row up, as the list was always written.
  std::vector<int32_t> Codes;
  for (auto Row = FRows.rbegin(); Row != FRows.rend(); ++Row)
    if (Row->Checked) Codes.push_back(Row->Entry.Code);
  if (Codes.empty()) return;
  // Set before the start, since the progress text and the final notice choose their wording by it.
  FRestoreAction = Action;
  TElevatedCopy::TEvents Events;
  // Codes is captured by value, as the events can run after this function has returned. The rows
  // go only once the copy has started, so a failed start leaves them in place with their checks.
  Events.OnStarted = [this, Codes] { TakeOutRows(Codes); };
  Events.OnProgress = [this](uint32_t Done) { ShowRestoreProgress(Done); };
  Events.OnEnded = [this](DWORD Code, bool Known) { NoteEntriesKept(Code, Known); };
  if (!Copy.Start(kRestoreListName, EncodeRestoreList(Codes, Action), static_cast<uint32_t>(Codes.size()), true,
                  std::move(Events)))
    TellWhyNotStarted();
}

void TRestoreView::TakeOutRows(const std::vector<int32_t>& Codes) {
  // Keeps the order of the sent list, which NoteEntriesKept relies on; only the copy made for the
  // binary search is sorted. For codes sent as 8, 5, 3, slot 0 is entry 8, while the sorted copy
  // begins with 3.
  FRestoring.assign(Codes.begin(), Codes.end());
  std::vector<int32_t> Gone = Codes;
  std::sort(Gone.begin(), Gone.end());
  FRows.erase(std::remove_if(FRows.begin(), FRows.end(),
                             [&](const TRow& Row) { return std::binary_search(Gone.begin(), Gone.end(), Row.Entry.Code); }),
              FRows.end());
  ShowRows();
  ShowRestoreProgress(0);
}
