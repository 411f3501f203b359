#pragma once
// What the DWORD, string and multi-string data items share: a registry value, named by
// root key, key path and value name, that exists but holds wrong data. Solving writes
// the right data into it; restoring writes the wrong data back.
#include <windows.h>

#include <string>
#include <vector>

#include "items/ScanProduct.h"

class TRegDataProduct : public TScanProduct {
public:
  HKEY RootKey() const { return FRootKey; }
  const std::wstring& Key() const { return FKey; }
  const std::wstring& Value() const { return FValue; }

  std::wstring GetBackupDescription() const override { return GetDescription(); }
  int GetIcon() const override { return 1; }
  // Registry data are listed in no section of the details page.
  TDetailsSection DetailsSection() const override { return TDetailsSection::None; }

protected:
  TRegDataProduct(HKEY RootKey, const std::wstring& Key, const std::wstring& Value);
  explicit TRegDataProduct(TStreamedTag);

  // "HKEY_CURRENT_USER\Software\..."
  std::wstring KeyText() const;
  // Writes "RootKey", "Key" and "Value" into the newest entry.
  void BackupTarget(TBackupsManager& BackupsManager) const;
  // Reads "RootKey", "Key" and "Value" of entry Index; False (logged) when the entry
  // names no real root key or no key.
  static bool ReadTarget(TBackupsManager& BackupsManager, int Index, HKEY& RootKey, std::wstring& Key,
                         std::wstring& Value);
  // Writes the backed-up data back (creating the key when missing) and deletes the
  // entry once it is written; False (logged) when the write failed.
  static bool RestoreValue(TBackupsManager& BackupsManager, int Index, HKEY RootKey, const std::wstring& Key,
                           const std::wstring& Value, DWORD Type, const std::vector<BYTE>& Data);

  // Published: RootKey, Key, Value.
  static std::vector<TPublishedProperty> TargetProperties();

  HKEY FRootKey = nullptr;
  std::wstring FKey;
  std::wstring FValue;
};
