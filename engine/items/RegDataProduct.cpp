#include "items/RegDataProduct.h"

#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/RegDataValue.h"
#include "system/RegistryUtils.h"

TRegDataProduct::TRegDataProduct(HKEY RootKey, const std::wstring& Key, const std::wstring& Value)
    : FRootKey(RootKey), FKey(Key), FValue(Value) {}

TRegDataProduct::TRegDataProduct(TStreamedTag) : TScanProduct(Streamed) {}

std::wstring TRegDataProduct::KeyText() const { return RootKeyToName(FRootKey) + L"\\" + FKey; }

void TRegDataProduct::BackupTarget(TBackupsManager& BackupsManager) const {
  BackupsManager.BackupInteger(L"RootKey", RootKeyToInt(FRootKey));
  BackupsManager.BackupString(L"Key", FKey);
  BackupsManager.BackupString(L"Value", FValue);
}

bool TRegDataProduct::ReadTarget(TBackupsManager& BackupsManager, int Index, HKEY& RootKey, std::wstring& Key,
                                 std::wstring& Value) {
  if (!BackupsManager.ReadRootKey(Index, L"RootKey", RootKey)) return false;
  if (!BackupsManager.ReadKeyPath(Index, L"Key", Key)) return false;
  Value = BackupsManager.GetBackupedString(Index, L"Value");
  return true;
}

bool TRegDataProduct::RestoreValue(TBackupsManager& BackupsManager, int Index, HKEY RootKey,
                                   const std::wstring& Key, const std::wstring& Value, DWORD Type,
                                   const std::vector<BYTE>& Data) {
  LONG Res = WriteRegValue(RootKey, Key, Value, Type, Data);
  if (Res != ERROR_SUCCESS) {
    Log(L"Restoring registry data failed " + FormatErrorCode(static_cast<DWORD>(Res)) + L" " +
        RootKeyToName(RootKey) + L"\\" + Key + L" value \"" + Value + L"\"");
    return false;
  }
  BackupsManager.DeleteEntry(Index);
  return true;
}

std::vector<TPublishedProperty> TRegDataProduct::TargetProperties() {
  return {PublishRootKey(L"RootKey", &TRegDataProduct::FRootKey), PublishString(L"Key", &TRegDataProduct::FKey),
          PublishString(L"Value", &TRegDataProduct::FValue)};
}
