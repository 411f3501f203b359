#pragma once
// One named value of a registry key. Its backup is a dump of the value's exact type
// and bytes ("backuped_value.dat": type, size, data), written back unchanged on restore.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "items/ItemTexts.h"
#include "items/ScanProduct.h"
#include "win/RegKey.h"

class TRegValueProduct : public TScanProduct {
public:
  TRegValueProduct(HKEY RootKey, const std::wstring& Key, const std::wstring& Value, bool Compromised);
  explicit TRegValueProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  HKEY RootKey() const { return FRootKey; }
  const std::wstring& Key() const { return FKey; }
  const std::wstring& Value() const { return FValue; }
  const std::wstring& Data() const { return FData; }
  bool Compromised() const { return FCompromised; }

  std::wstring GetBackupDescription() const override;
  std::wstring GetDescription() const override;
  std::wstring GetType() const override { return LangText(txtRegistryValue); }
  int GetIcon() const override { return 1; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::Registry; }

  // Writes the saved value back (ValueDump.h).
  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);

protected:
  // The key is held as itself: the value is read and deleted in that very key.
  THold DoHold() override { return HoldKey(FRootKey, FKey, FHeldKey); }
  // Kept when the value's dump was written and reads back the same (no entry is made
  // for a value that cannot be read).
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Deletes the value, loosening a key that shuts us out; a value that is gone is left
  // alone.
  TSolveOutcome DoSolve() override;

private:
  HKEY FRootKey = nullptr;
  std::wstring FKey;
  std::wstring FValue;
  std::wstring FData;
  bool FCompromised = false;
  NWindows::CKey FHeldKey;
};

// The value's name as the texts show it: "(Default)" for the unnamed value.
std::wstring ValueDisplayName(const std::wstring& Value);
