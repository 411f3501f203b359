#pragma once
// The Restore page: the backup store's entries, and Undo and Delete, which the elevated
// copy carries out for the checked entries. The store is read on a thread of its own;
// meanwhile the page says so and offers no Undo or Delete. The list asks the page for
// the rows it shows (owner data), so thousands of entries cost no more than a few.
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PageView.h"
#include "app/passes/BackupsListing.h"
#include "app/passes/SolveList.h"

class TRestoreView : public TPageView {
public:
  // The end of a read of the store, on the shell's window: the shell hands it to
  // BackupsListed.
  static constexpr UINT kBackupsListedMessage = WM_APP + 3;

  explicit TRestoreView(TPageHost& Host) : TPageView(Host) {}
  void Create() override;
  bool OnCommand(int Id, int Code) override;
  bool OnNotify(NMHDR* Header, LRESULT& Result) override;

  // The page, with the store's entries as they are now once they are read.
  void RestoreLabelClick();
  void UndoButtonClick();
  void DeleteButtonClick();
  // Undo and Delete while no elevated copy runs and the rows are the store's, and not
  // at all once a restore copy ran unwatched.
  void EnableElevatedActions();
  // The elevated copy is being started, started or ended.
  void ElevatedCopyChanged();
  // A read of the store has ended (its number).
  void BackupsListed(WPARAM Read);

private:
  struct TRow {
    TBackupRows::TRow Entry;
    bool Checked;
  };

  HWND List() const;
  // Reads the store afresh; the rows follow when it is read.
  void FillBackupsList();
  // The list shows FRows as they are now.
  void ShowRows();
  void GetDispInfo(NMLVDISPINFOW& Info);
  // A click or Space on a row's check box.
  void ToggleCheck(int Row);
  // The line under the title: the reading, else that a solve copy runs, else what the
  // last restore copy left, else the page's own description.
  void ShowDescription();
  // Undo or Delete: the checked rows' entries go to the elevated copy in restore.dat.
  void StartRestoreCopy(TRestoreAction Action);
  // The copy has started: the rows of the entries it carries out go.
  void TakeOutRows(const std::vector<int32_t>& Codes);
  void ShowRestoreProgress(uint32_t Done);
  // The reasons of the entries the restore copy kept.
  void NoteEntriesKept(DWORD ExitCode, bool CodeKnown);

  std::unique_ptr<TBackupsListing> FListing;
  TBackupRows FListed;  // the store as last read: the descriptions of the rows
  std::vector<TRow> FRows;
  std::wstring FTextBuffer;  // keeps the text handed to the list alive
  std::wstring FDescText;  // the line under the title as created
  std::wstring FNotice;    // how the last restore copy went, when it left entries
  bool FReadDuringSolve = false;  // the rows were read while a solve copy ran
  std::vector<int> FRestoring;
  TRestoreAction FRestoreAction = TRestoreAction::Restore;
  // Why an entry the last restore copy kept was kept, by its code; shown on its row.
  std::map<int, std::wstring> FKeptReasons;
};
