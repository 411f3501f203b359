#pragma once
// The restore pass's way with one backup entry, for the items' tests: by its code, as its
// record vouches for it, through the class its type names.
#include "backup/BackupsManager.h"
#include "items/BackupEntryRestore.h"
#include "items/CookieProduct.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/HostsScanProduct.h"
#include "items/NStartupScanProduct.h"
#include "items/RegIntDataProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegMultiStrDataProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/RegValueProduct.h"
#include "items/ScanProductsList.h"

namespace vnktest {

// The outcome of restoring the entry at Index of the store as it is now.
inline TRestoreOutcome RestoreOutcomeAt(TBackupsManager& Store, int Index) {
  CreateScanProductClasses();
  for (const TScanProductClass* Class :
       {&TFileProduct::Class(), &THostsScanProduct::Class(), &TNStartupScanProduct::Class(), &TFolderProduct::Class(),
        &TRegKeyProduct::Class(), &TRegValueProduct::Class(), &TRegIntDataProduct::Class(),
        &TRegStrDataProduct::Class(), &TRegMultiStrDataProduct::Class(), &TCookieProduct::Class()})
    RegisterScanProductClass(*Class);
  int Code = -1;
  if (!TBackupsManager().GetEntryCode(Index, Code)) return RestoreFailed(TFailReason::Gone);
  return RestoreBackupEntry(Store, Code);
}

// True when the item is back (and its entry gone).
inline bool RestoreAt(TBackupsManager& Store, int Index) { return IsBack(RestoreOutcomeAt(Store, Index)); }

// The folder of the entry at Index, with its final backslash.
inline bool BackupFolderAt(TBackupsManager& Store, int Index, std::wstring& Folder) {
  int Code = -1;
  if (!TBackupsManager().GetEntryCode(Index, Code)) return false;
  Folder = TBackupsManager::BackupRoot() + std::to_wstring(Code) + L"\\";
  return true;
}

}  // namespace vnktest
