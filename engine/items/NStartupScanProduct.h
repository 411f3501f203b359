#pragma once
// A non-malicious but unwanted autostart entry: one named value of a Run-type key.
// Solving deletes the value; restoring writes it back as a plain string.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "items/ItemTexts.h"
#include "items/ScanProduct.h"

// A registry change that a solve could not make; the solve pass catches it.
class ERegistryError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TNStartupScanProduct : public TScanProduct {
public:
  TNStartupScanProduct(HKEY ARootKey, const std::wstring& ASubKey, const std::wstring& AParameter,
                       const std::wstring& AData);
  explicit TNStartupScanProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  // Deletes the value; raises ERegistryError when the key cannot be opened for
  // setting values or the value cannot be deleted. The key stays, even when empty.
  void Solve() override;
  bool Backup(TBackupsManager& BackupsManager) override;
  // Writes the entry's data back as a REG_SZ value (creating a missing key) and
  // deletes the entry. False, with a log line, when the entry is unusable or the
  // value cannot be written; the entry then stays.
  static bool RestoreBackup(TBackupsManager& BackupsManager, int Index);
  std::wstring GetBackupDescription() const override;
  std::wstring GetDescription() const override { return FValue; }
  std::wstring GetType() const override { return LangText(txtStartupItem); }
  int GetIcon() const override { return 6; }

  HKEY RootKey() const { return FRootKey; }
  const std::wstring& SubKey() const { return FSubKey; }
  const std::wstring& Value() const { return FValue; }
  const std::wstring& Data() const { return FData; }

private:
  HKEY FRootKey = nullptr;
  std::wstring FSubKey;
  std::wstring FValue;
  std::wstring FData;
};
