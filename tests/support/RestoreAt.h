#pragma once
// The restore pass's way with one backup entry, for the items' tests: by its code, as its
// record vouches for it, through the class its type names.
#include "backup/BackupsManager.h"
#include "items/BackupEntryRestore.h"
#include "items/ItemClasses.h"

namespace vnktest {

// The outcome of restoring the entry at Index of the store as Store lists it (its own
// entries whose run is not written yet included).
inline TRestoreOutcome RestoreOutcomeAt(TBackupsManager& Store, int Index) {
  RegisterScanProductClasses();
  int Code = -1;
  if (!Store.GetEntryCode(Index, Code)) return RestoreFailed(TFailReason::Gone);
  return RestoreBackupEntry(Store, Code);
}

// True when the item is back (and its entry gone).
inline bool RestoreAt(TBackupsManager& Store, int Index) { return IsBack(RestoreOutcomeAt(Store, Index)); }

// The folder of the entry at Index, with its final backslash.
inline bool BackupFolderAt(TBackupsManager& Store, int Index, std::wstring& Folder) {
  int Code = -1;
  if (!Store.GetEntryCode(Index, Code)) return false;
  Folder = TBackupsManager::BackupRoot() + std::to_wstring(Code) + L"\\";
  return true;
}

}  // namespace vnktest
