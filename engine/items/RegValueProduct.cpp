/*
 * Removes one registry value after dumping its type and bytes, and can write it back from that
 * dump. Backup and Solve both work through FHeldKey, opened once by Hold, and pass an empty
 * subkey, so the key's path is not resolved again between them. Once the value is gone, its key
 * may go too if nothing is left in it. A restore has no held key and starts from the root and path
 * saved in the entry.
 */
#include "items/RegValueProduct.h"

#include "base/Format.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "items/ValueDump.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"

std::wstring ValueDisplayName(const std::wstring& Value) { return Value.empty() ? L"(Default)" : Value; }

TRegValueProduct::TRegValueProduct(HKEY RootKey, const std::wstring& Key, const std::wstring& Value, bool Compromised)
    : FRootKey(RootKey), FKey(Key), FValue(Value), FCompromised(Compromised) {}

TRegValueProduct::TRegValueProduct(TStreamedTag) : TScanProduct(Streamed) {}

const TScanProductClass& TRegValueProduct::Class() {
  // The held key is not a property, so an item read back from a stream opens its key on its first
  // Hold.
  static const TScanProductClass Record{L"TRegValueProduct",
                                        StreamedFactory<TRegValueProduct>(),
                                        &TRegValueProduct::RestoreBackup,
                                        {PublishRootKey<TRegValueProduct>(L"RootKey", &TRegValueProduct::FRootKey),
                                         PublishString<TRegValueProduct>(L"Key", &TRegValueProduct::FKey),
                                         PublishString<TRegValueProduct>(L"Value", &TRegValueProduct::FValue),
                                         PublishString<TRegValueProduct>(L"Data", &TRegValueProduct::FData),
                                         PublishBoolean<TRegValueProduct>(L"Compromised", &TRegValueProduct::FCompromised)}};
  return Record;
}

std::wstring TRegValueProduct::GetBackupDescription() const {
  return Format(L"%s %s %s %s\\%s", LangText(txtRegistryValueAtKey1), ValueDisplayName(FValue),
                LangText(txtRegistryValueAtKey2), RootKeyToName(FRootKey), FKey);
}

std::wstring TRegValueProduct::GetDescription() const {
  // The flag changes only the wording; DoBackup and DoSolve treat both cases alike.
  if (FCompromised)
    return Format(L"%s %s %s %s\\%s", LangText(txtCompromisedValue), ValueDisplayName(FValue), LangText(txtAtKey),
                  RootKeyToName(FRootKey), FKey);
  return Format(L"%s %s %s\\%s", ValueDisplayName(FValue), LangText(txtRegistryValueAtKey2), RootKeyToName(FRootKey),
                FKey);
}

TBackupOutcome TRegValueProduct::DoBackup(TBackupsManager& BackupsManager) {
  // FHeldKey may be used only after this check. If the item was held earlier, that same result and
  // key are used again.
  const THold& Held = Hold();
  if (!Held.Held()) return BackupFailed(Held.Reason, Held.Error);
  DWORD Type = 0;
  std::vector<BYTE> Data;
  // What gets saved is this fresh type and data, not FData, which is only the text the item
  // carries.
  const LONG Read = ReadLiveValue(FHeldKey, L"", FValue, Type, Data);
  if (Read != ERROR_SUCCESS)
    return BackupFailed(IsNotFoundError(Read) ? TFailReason::Gone : TFailReason::BackupNotWritten, Read);
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  BackupsManager.BackupInteger(L"RootKey", RootKeyToInt(FRootKey));
  BackupsManager.BackupString(L"Key", FKey);
  BackupsManager.BackupString(L"Value", FValue);
  TEntryFile Dump;
  DWORD Error;
  // A return here leaves the entry uncommitted with its folder already made; TScanProduct::Backup
  // discards it.
  if (!SaveValueDump(BackupPath, Type, Data, Dump, Error)) return BackupFailed(ProductFiles::StoreFailure(Error), Error);
  BackupsManager.CommitEntry({Dump});
  return BackupKept();
}

TSolveOutcome TRegValueProduct::DoSolve() {
  bool Loosened = false;
  // The key is opened inside the lambda because Windows checks access when a handle is opened: a
  // handle from before the access list was loosened would not gain the right to delete.
  // REG_OPTION_OPEN_LINK opens a link key itself instead of following it.
  const LONG Result = WithKeyAccess(
      FHeldKey, L"",
      [this] {
        NWindows::CKey K;
        LONG R = K.Open(FHeldKey, L"", KEY_SET_VALUE | KEY_QUERY_VALUE, REG_OPTION_OPEN_LINK);
        return R == ERROR_SUCCESS ? K.DeleteValue(FValue) : R;
      },
      &Loosened);
  // Returning here also keeps the key: it is considered for removal only once the value's deletion
  // has succeeded.
  if (Result != ERROR_SUCCESS) return RemovalFailed(static_cast<DWORD>(Result));
  // A key left empty goes too, unless its access list had to be loosened: such a key
  // was locked on purpose, and a restore writes into it with its own access again
  // where a key made anew would have lost it.
  if (!Loosened && IsKeyEmpty(FHeldKey, L"")) {
    NWindows::CKey Emptied;
    // The value is already gone, so removing the key is an extra: if it cannot be opened for
    // DELETE or deleted, it stays and the outcome is still Solved.
    if (Emptied.Open(FHeldKey, L"", DELETE, REG_OPTION_OPEN_LINK) == ERROR_SUCCESS) Emptied.DeleteSelf();
  }
  return Solved();
}

TRestoreOutcome TRegValueProduct::RestoreBackup(const TBackupEntry& Entry) {
  std::wstring Key;
  HKEY RootKey = nullptr;
  if (!Entry.HasOwnFolder() || !Entry.ReadRootKey(L"RootKey", RootKey) || !Entry.ReadKeyPath(L"Key", Key))
    return RestoreFailed(TFailReason::Untrusted);
  // An empty name is valid here, as it stands for the key's default value.
  return RestoreValueDump(Entry, RootKey, Key, Entry.Get(L"Value"));
}
