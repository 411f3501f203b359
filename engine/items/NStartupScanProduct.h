#pragma once
// A non-malicious but unwanted autostart entry: one named value of a Run-type key.
// Solving deletes the value; restoring writes it back as a plain string.
#include <windows.h>

#include <string>

#include "items/ItemTexts.h"
#include "items/ScanProduct.h"

class TNStartupScanProduct : public TScanProduct {
public:
  TNStartupScanProduct(HKEY ARootKey, const std::wstring& ASubKey, const std::wstring& AParameter,
                       const std::wstring& AData);
  explicit TNStartupScanProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  // Writes the entry's data back as a REG_SZ value (creating a missing key) and
  // deletes the entry. False, with a log line, when the entry is unusable or the
  // value cannot be written; the entry then stays.
  static bool RestoreBackup(TBackupsManager& BackupsManager, int Index);
  std::wstring GetBackupDescription() const override;
  std::wstring GetDescription() const override { return FValue; }
  std::wstring GetType() const override { return LangText(txtStartupItem); }
  int GetIcon() const override { return 6; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::Startup; }

  HKEY RootKey() const { return FRootKey; }
  const std::wstring& SubKey() const { return FSubKey; }
  const std::wstring& Value() const { return FValue; }
  const std::wstring& Data() const { return FData; }

protected:
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Deletes the value; fails (logged) when the key cannot be opened for setting values
  // or the value cannot be deleted. The key stays, even when empty.
  TSolveOutcome DoSolve() override;

private:
  HKEY FRootKey = nullptr;
  std::wstring FSubKey;
  std::wstring FValue;
  std::wstring FData;
};
