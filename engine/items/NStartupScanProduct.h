#pragma once
// A non-malicious but unwanted autostart entry: one named value of a Run-type key.
// Its backup saves the value as it really is (type and bytes) whatever the list says;
// solving deletes the value; restoring writes back exactly what was saved.
#include <windows.h>

#include <string>

#include "items/ItemTexts.h"
#include "items/ScanProduct.h"
#include "win/RegKey.h"

class TNStartupScanProduct : public TScanProduct {
public:
  TNStartupScanProduct(HKEY ARootKey, const std::wstring& ASubKey, const std::wstring& AParameter,
                       const std::wstring& AData);
  explicit TNStartupScanProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  // Writes the saved value back (ValueDump.h), creating a missing key.
  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);
  // "Non-malicious startup item <Value> with file name <Data>".
  static std::wstring Describe(const std::wstring& Value, const std::wstring& Data);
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
  // The key is held as itself: the value is read and deleted in that very key.
  THold DoHold() override { return HoldKey(FRootKey, FSubKey, FHeldKey); }
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Deletes the value; fails (logged) when the key cannot be opened for setting values
  // or the value cannot be deleted. The key stays, even when empty.
  TSolveOutcome DoSolve() override;

private:
  HKEY FRootKey = nullptr;
  std::wstring FSubKey;
  std::wstring FValue;
  std::wstring FData;
  NWindows::CKey FHeldKey;
};
