/*
 * Frames the hold, backup and solve steps of an item, while each kind supplies the steps
 * themselves. Backup records its result and remembers the store and entry code; Solve relies on
 * all three, removes nothing without a kept backup, and takes the entry out again when a failed
 * solve put nothing into it. The object id counter, the conversion of root key handles and the
 * key-opening helpers of the registry kinds are here too.
 */
#include "items/ScanProduct.h"

#include <atomic>

#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "system/FolderChain.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"

namespace {
std::atomic<uint32_t> GObjectIdCounter{0};
}

// fetch_add returns the value before the addition, so the first id is 0. Items read back from a
// stream have Id 0 as well, so 0 alone does not tell the two apart.
uint32_t NextObjectId() { return GObjectIdCounter.fetch_add(1); }

int32_t RootKeyToInt(HKEY Root) {
  // On 64-bit Windows HKEY_LOCAL_MACHINE is 0xFFFFFFFF80000002; the upper half is cut off and
  // 0x80000002 is left, which is -2147483646 when signed.
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(Root)));
}

HKEY IntToRootKey(int32_t Value) {
  // The signed LONG_PTR is what copies the sign bit into the upper half. Going through an unsigned
  // type would give 0x0000000080000002, which is not the predefined handle.
  return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(Value));
}

const TPublishedProperty* TScanProductClass::FindProperty(const std::wstring& PropName) const {
  // The pointer returned leads into Properties, so it holds only as long as that vector is not
  // changed.
  for (const TPublishedProperty& P : Properties)
    if (P.Name == PropName) return &P;
  return nullptr;
}

TScanProduct::TScanProduct() : FId(NextObjectId()) {}

TScanProduct::TScanProduct(TStreamedTag) : FId(0) {}

TScanProduct::~TScanProduct() = default;

THold HoldFailed(DWORD Error) {
  if (IsNotFoundError(Error)) return {TFailReason::Gone, Error};
  if (Error == kErrorLinkInPath) return {TFailReason::Unsafe, Error};
  return {TFailReason::Refused, Error};
}

THold HoldKey(HKEY RootKey, const std::wstring& SubKey, NWindows::CKey& Key) {
  const LONG Error = OpenKeyAsItself(RootKey, SubKey, Key);
  return Error == ERROR_SUCCESS ? THold() : HoldFailed(static_cast<DWORD>(Error));
}

bool OpenKeyToRestore(HKEY RootKey, const std::wstring& SubKey, NWindows::CKey& Key, TRestoreOutcome& Failure) {
  const LONG Opened = OpenKeyAsItself(RootKey, SubKey, Key, true);
  if (Opened == ERROR_SUCCESS) return true;
  Log(L"Not restored, the key is or lies behind a symbolic link, or cannot be made: " + RootKeyToName(RootKey) + L"\\" +
      SubKey + L" " + FormatErrorCode(static_cast<DWORD>(Opened)));
  // The same link error that HoldFailed reports as Unsafe is Occupied for a restore. Failure is
  // written only on this path, so callers may read it only after false.
  Failure = RestoreFailed(Opened == kErrorLinkInPath ? TFailReason::Occupied : TFailReason::Refused,
                          static_cast<DWORD>(Opened));
  return false;
}

const THold& TScanProduct::Hold() {
  // A failure is kept just as a success is: an item found Gone stays so for this object, even if
  // its trace turns up later.
  if (!FHoldTried) {
    FHoldTried = true;
    FHold = DoHold();
    if (FHold.Reason == TFailReason::Unsafe || FHold.Reason == TFailReason::Refused)
      Log(ClassName() + L": cannot be opened as itself (" + FailReasonText(FHold.Reason) + L", " +
          FormatErrorCode(FHold.Error) + L"): " + GetDescription());
  }
  return FHold;
}

bool TScanProduct::Backup(TBackupsManager& BackupsManager) {
  FOutcome = TItemOutcome();
  try {
    FOutcome.Backup = DoBackup(BackupsManager);
  } catch (const EBackupStoreError&) {
    // The entry is discarded before the error is passed on, so the caller's handler finds no
    // half-made entry in the store.
    BackupsManager.DiscardEntry();
    FOutcome.Backup = BackupFailed(TFailReason::BackupNotWritten);
    throw;
  } catch (...) {
    BackupsManager.DiscardEntry();
    FOutcome.Backup = BackupFailed(TFailReason::Raised);
    throw;
  }
  // Whatever the kind started and did not commit never reaches the store.
  BackupsManager.DiscardEntry();
  // Store and code are set together, so a kept backup has both. The pointer does not own the
  // store.
  FStore = FOutcome.BackedUp() ? &BackupsManager : nullptr;
  FEntryCode = FOutcome.BackedUp() ? BackupsManager.CommittedCode() : -1;
  return FOutcome.BackedUp();
}

void TScanProduct::DropEntry() {
  Log(ClassName() + L": nothing of it went into its backup entry " + std::to_wstring(FEntryCode) +
      L", which goes: " + GetDescription());
  try {
    // FStore is not null here: Solve calls this only after a kept backup, which set it.
    if (FStore->DeleteEntry(FEntryCode) != TBackupsManager::TEntryDelete::Deleted)
      Log(ClassName() + L": the empty backup entry " + std::to_wstring(FEntryCode) + L" stays");
  } catch (const EBackupStoreError&) {
    // Logged by the store. The entry stays; its undo finds the item in place.
  }
}

void TScanProduct::Solve() {
  if (!FOutcome.BackedUp()) {
    // A trace that is gone or unsafe to touch keeps that reason; any other stays
    // because nothing could undo its removal.
    const TFailReason Why = FOutcome.Backup.Reason;
    FOutcome.Solve = SolveFailed(Why == TFailReason::Gone || Why == TFailReason::Unsafe ? Why : TFailReason::NoBackup);
    Log(ClassName() + L".Solve: no backup kept, nothing removed: " + GetDescription());
    return;
  }
  try {
    FOutcome.Solve = DoSolve();
  } catch (...) {
    // An error raised leaves this method before EntryLeftEmpty is asked, so the kept entry stays
    // in the store, however far DoSolve got.
    FOutcome.Solve = SolveFailed(TFailReason::Raised);
    throw;
  }
  // A failed solve normally leaves its entry in place, since EntryLeftEmpty is false unless a kind
  // overrides it.
  if (FOutcome.Solve.State == TSolveState::Failed && EntryLeftEmpty()) DropEntry();
}
