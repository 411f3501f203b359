#include "items/NStartupScanProduct.h"

#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"

TNStartupScanProduct::TNStartupScanProduct(HKEY ARootKey, const std::wstring& ASubKey,
                                           const std::wstring& AParameter, const std::wstring& AData)
    : FRootKey(ARootKey), FSubKey(ASubKey), FValue(AParameter), FData(AData) {}

TNStartupScanProduct::TNStartupScanProduct(TStreamedTag) : TScanProduct(Streamed) {}

const TScanProductClass& TNStartupScanProduct::Class() {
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

std::wstring TNStartupScanProduct::GetBackupDescription() const {
  return LangText(txtNonMaliciousStartupItem) + L" " + FValue + L" " + LangText(txtWithFileName) + L" " + FData;
}

TSolveOutcome TNStartupScanProduct::DoSolve() {
  NWindows::CKey Key;
  LONG Res = Key.Open(FRootKey, FSubKey, KEY_SET_VALUE);
  if (Res == ERROR_SUCCESS) Res = Key.DeleteValue(FValue);
  if (Res == ERROR_SUCCESS) return Solved();
  Log(L"Unable to delete registry value " + RootKeyToName(FRootKey) + L"\\" + FSubKey + L"\\" + FValue + L": " +
      FormatErrorCode(Res));
  return RemovalFailed(static_cast<DWORD>(Res));
}

TBackupOutcome TNStartupScanProduct::DoBackup(TBackupsManager& BackupsManager) {
  BackupsManager.NewEntry(Class().Name, GetBackupDescription());
  // The entry folder stays empty; the entry names it all the same.
  std::wstring BackupPath, BackupFolder;
  BackupsManager.CreateBackupFolder(BackupPath, BackupFolder);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  BackupsManager.BackupString(L"RootKey", RootKeyToName(FRootKey));
  BackupsManager.BackupString(L"Key", FSubKey);
  BackupsManager.BackupString(L"Value", FValue);
  BackupsManager.BackupString(L"Data", FData);
  return BackupKept();
}

bool TNStartupScanProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  // Nothing is written for an entry no backup of ours could have made: the store
  // logs what is wrong and the entry stays as it is.
  std::wstring BackupPath, Key;
  HKEY Root = nullptr;
  if (!BackupsManager.ReadBackupFolder(Index, BackupPath) || !BackupsManager.ReadRootKeyName(Index, L"RootKey", Root) ||
      !BackupsManager.ReadKeyPath(Index, L"Key", Key))
    return false;
  std::wstring Value = BackupsManager.GetBackupedString(Index, L"Value");
  std::wstring Data = BackupsManager.GetBackupedString(Index, L"Data");
  NWindows::CKey K;
  LONG Res = K.Create(Root, Key, KEY_SET_VALUE);
  if (Res == ERROR_SUCCESS) Res = K.SetString(Value, Data, REG_SZ);
  if (Res != ERROR_SUCCESS) {
    Log(L"Startup item restore failed: " + RootKeyToName(Root) + L"\\" + Key + L"\\" + Value + L" " +
        FormatErrorCode(Res));
    return false;
  }
  K.Close();
  BackupsManager.DeleteEntry(Index);
  return true;
}
