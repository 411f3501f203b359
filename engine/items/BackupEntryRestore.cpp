/*
 * Restores or deletes one backup entry and reports the result as a TRestoreOutcome. A restore
 * passes three steps in order: the store opens and checks the entry, the entry's type selects an
 * item class, and that class puts the data back. The delete is both a request of its own and the
 * last step of a successful restore.
 */
#include "items/BackupEntryRestore.h"

#include "backup/BackupsManager.h"
#include "base/ExceptionText.h"
#include "base/Logger.h"
#include "items/ScanProductsList.h"

TRestoreOutcome RestoreBackupEntry(TBackupsManager& Store, int Code) {
  TBackupEntry Entry;
  std::wstring Why;
  switch (Store.OpenEntry(Code, Entry, Why)) {
    case TBackupsManager::TEntryCheck::NotListed: return RestoreFailed(TFailReason::Gone);
    case TBackupsManager::TEntryCheck::NotRecorded: return RestoreFailed(TFailReason::NotRecorded);
    case TBackupsManager::TEntryCheck::Untrusted: return RestoreFailed(TFailReason::Untrusted);
    case TBackupsManager::TEntryCheck::Trusted: break;
  }
  const TScanProductClass* Class = FindScanProductClass(Entry.Type);
  if (!Class) {
    Log(L"Backup entry " + std::to_wstring(Code) + L" names no item class (" + Entry.Type + L")");
    return RestoreFailed(TFailReason::Untrusted);
  }
  TRestoreOutcome Outcome;
  // Whatever the class throws ends here as Raised, and the return comes before the delete below,
  // so the entry is kept.
  try {
    Outcome = Class->RestoreBackup(Entry);
  } catch (...) {
    Log(L"Restore of backup entry " + std::to_wstring(Code) + L" failed: " + CurrentExceptionText());
    return RestoreFailed(TFailReason::Raised);
  }
  // The entry may go only once the item is back. A delete that fails is logged and leaves Outcome
  // unchanged.
  if (!IsBack(Outcome)) return Outcome;
  // One that stays is found in place by the next restore.
  if (!IsCarriedOut(DeleteBackupEntry(Store, Code)))
    Log(L"Backup entry " + std::to_wstring(Code) + L" is restored but stays listed until the next restore");
  return Outcome;
}

TRestoreOutcome DeleteBackupEntry(TBackupsManager& Store, int Code) {
  using TDelete = TBackupsManager::TEntryDelete;
  try {
    switch (Store.DeleteEntry(Code)) {
      case TDelete::Deleted: return EntryDeleted();
      case TDelete::NotFound: return RestoreFailed(TFailReason::Gone);
      case TDelete::Refused: return RestoreFailed(TFailReason::Untrusted);
    }
  } catch (const EBackupStoreError&) {
    // backups.ini or the record could not be read or written; logged by the store.
  }
  // Reached once an EBackupStoreError was caught; other exception types pass through to the
  // caller.
  return RestoreFailed(TFailReason::Refused);
}
