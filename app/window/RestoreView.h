#pragma once
// The Restore page: the backup store's entries, and Undo and Delete, which the elevated
// copy carries out for the checked entries.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "PageView.h"
#include "app/passes/SolveList.h"

class TRestoreView : public TPageView {
public:
  explicit TRestoreView(TPageHost& Host) : TPageView(Host) {}
  void Create() override;
  bool OnCommand(int Id, int Code) override;

  // The page with the store's entries as they are now.
  void RestoreLabelClick();
  void UndoButtonClick();
  void DeleteButtonClick();
  // Undo and Delete while no elevated copy runs, and not at all once a restore copy
  // ran unwatched.
  void EnableElevatedActions();

private:
  void FillBackupsList();
  // The codes of the checked rows, last row first.
  std::vector<int> CheckedBackups() const;
  // Undo or Delete: the checked rows' entries go to the elevated copy in restore.dat.
  void StartRestoreCopy(TRestoreAction Action);
  // The reasons of the entries the restore copy kept.
  void NoteEntriesKept(DWORD ExitCode, bool CodeKnown);

  std::vector<int> FRestoring;
  TRestoreAction FRestoreAction = TRestoreAction::Restore;
  // Why an entry the last restore copy kept was kept, by its code; shown on its row.
  std::map<int, std::wstring> FKeptReasons;
};
