/*
 * Backs up, deletes and restores one autostart value in the registry. DoBackup takes the hold on
 * the key, reads the live value through it and commits an entry once the raw bytes are dumped;
 * DoSolve then deletes the value through the same held key. RestoreBackup is static and works from
 * the stored entry alone, without the item that made it.
 */
#include "items/NStartupScanProduct.h"

#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "items/ValueDump.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"

TNStartupScanProduct::TNStartupScanProduct(HKEY ARootKey, const std::wstring& ASubKey,
                                           const std::wstring& AParameter, const std::wstring& AData)
    : FRootKey(ARootKey), FSubKey(ASubKey), FValue(AParameter), FData(AData) {}

TNStartupScanProduct::TNStartupScanProduct(TStreamedTag) : TScanProduct(Streamed) {}

const TScanProductClass& TNStartupScanProduct::Class() {
  // Built once, on the first call, and shared by every item of this kind. The names tie streamed
  // fields to members, so renaming one breaks the reading of lists already written; a backup entry
  // stores the same path under "Key", not "SubKey".
  static const TScanProductClass C{
      L"TNStartupScanProduct",
      StreamedFactory<TNStartupScanProduct>(),
      &TNStartupScanProduct::RestoreBackup,
      {PublishRootKey<TNStartupScanProduct>(L"RootKey", &TNStartupScanProduct::FRootKey),
       PublishString<TNStartupScanProduct>(L"SubKey", &TNStartupScanProduct::FSubKey),
       PublishString<TNStartupScanProduct>(L"Value", &TNStartupScanProduct::FValue),
       PublishString<TNStartupScanProduct>(L"Data", &TNStartupScanProduct::FData)}};
  return C;
}

std::wstring TNStartupScanProduct::Describe(const std::wstring& Value, const std::wstring& Data) {
  return LangText(txtNonMaliciousStartupItem) + L" " + Value + L" " + LangText(txtWithFileName) + L" " + Data;
}

std::wstring TNStartupScanProduct::GetBackupDescription() const { return Describe(FValue, FData); }

TSolveOutcome TNStartupScanProduct::DoSolve() {
  NWindows::CKey Key;
  // The empty subkey reopens the held key itself with the right to set values, so the path is not
  // walked again; FHeldKey must be open by now. The link option opens a registry link as itself,
  // not its target.
  LONG Res = Key.Open(FHeldKey, L"", KEY_SET_VALUE, REG_OPTION_OPEN_LINK);
  if (Res == ERROR_SUCCESS) Res = Key.DeleteValue(FValue);
  if (Res == ERROR_SUCCESS) return Solved();
  Log(L"Unable to delete registry value " + RootKeyToName(FRootKey) + L"\\" + FSubKey + L"\\" + FValue + L": " +
      FormatErrorCode(Res));
  // Res holds the first step that failed, so a value already deleted by someone else (code 2) is
  // reported as Gone, not Refused.
  return RemovalFailed(static_cast<DWORD>(Res));
}

TBackupOutcome TNStartupScanProduct::DoBackup(TBackupsManager& BackupsManager) {
  // What the value really holds is saved, never what the list claims: the undo gives
  // back exactly that, type included.
  const THold& Held = Hold();
  if (!Held.Held()) return BackupFailed(Held.Reason, Held.Error);
  DWORD Type = 0;
  std::vector<BYTE> Live;
  const LONG Read = ReadLiveValue(FHeldKey, L"", FValue, Type, Live);
  // A value that vanished since the scan is Gone; any other read error means there is nothing
  // sound to save.
  if (Read != ERROR_SUCCESS)
    return BackupFailed(IsNotFoundError(Read) ? TFailReason::Gone : TFailReason::BackupNotWritten, Read);
  std::wstring Text;
  if (Type == REG_SZ || Type == REG_EXPAND_SZ) {
    // The byte count is halved to get characters, and the text is cut at the first null: 12 bytes
    // holding "a.exe" and its null give 6 characters, then 5. Other value types leave Text empty.
    Text.assign(reinterpret_cast<const wchar_t*>(Live.data()), Live.size() / sizeof(wchar_t));
    Text = Text.substr(0, Text.find(L'\0'));
  }
  BackupsManager.NewEntry(Class().Name, Describe(FValue, Text));
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  BackupsManager.BackupString(L"RootKey", RootKeyToName(FRootKey));
  BackupsManager.BackupString(L"Key", FSubKey);
  BackupsManager.BackupString(L"Value", FValue);
  // Readable text only; the exact type and bytes go into the dump below.
  BackupsManager.BackupString(L"Data", Text);
  TEntryFile Dump;
  DWORD Error;
  if (!SaveValueDump(BackupPath, Type, Live, Dump, Error)) return BackupFailed(ProductFiles::StoreFailure(Error), Error);
  // Comes last, so that each failure above returns with the entry uncommitted.
  BackupsManager.CommitEntry({Dump});
  return BackupKept();
}

TRestoreOutcome TNStartupScanProduct::RestoreBackup(const TBackupEntry& Entry) {
  // Nothing is written for an entry no backup of ours could have made: what is wrong
  // is logged and the entry stays as it is.
  std::wstring Key;
  // The checks run in order and stop at the first that fails, before the registry is touched.
  HKEY Root = nullptr;
  if (!Entry.HasOwnFolder() || !Entry.ReadRootKeyName(L"RootKey", Root) || !Entry.ReadKeyPath(L"Key", Key))
    return RestoreFailed(TFailReason::Untrusted);
  return RestoreValueDump(Entry, Root, Key, Entry.Get(L"Value"));
}
