#pragma once
// What the DWORD, string and multi-string data items share: a registry value, named by
// root key, key path and value name, that exists but holds wrong data. The backup saves
// the data the value really holds (never what the list claims), solving writes the right
// data into it, and restoring writes the saved data back.
#include <windows.h>

#include <string>
#include <vector>

#include "items/ScanProduct.h"
#include "win/RegKey.h"

struct TBackupEntry;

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
  THold DoHold() override { return HoldKey(FRootKey, FKey, FHeldKey); }
  // The value as it is now in the key held as itself (Hold), which must be of Type and
  // must not hold Right already: Gone when it is missing or holds Right, Unsafe when it is
  // of another type (a restore could not give it back as it was). Kept otherwise, with its
  // data in Live.
  TBackupOutcome ReadWrongData(DWORD Type, const std::vector<BYTE>& Right, std::vector<BYTE>& Live);
  // Writes the right data into the value of the held key (CorrectRegValue).
  TSolveOutcome Correct(DWORD Type, const std::vector<BYTE>& Right) const;
  // Reads "RootKey", "Key" and "Value" of the entry; False (logged) when the entry
  // names no real root key or no key.
  static bool ReadTarget(const TBackupEntry& Entry, HKEY& RootKey, std::wstring& Key, std::wstring& Value);
  // Writes the saved data back into the key itself, never through a symbolic link
  // (creating it when missing), checks and flushes it; InPlace when the value holds it
  // already.
  static TRestoreOutcome RestoreValue(HKEY RootKey, const std::wstring& Key, const std::wstring& Value, DWORD Type,
                                      const std::vector<BYTE>& Data);

  // Published: RootKey, Key, Value.
  static std::vector<TPublishedProperty> TargetProperties();

  HKEY FRootKey = nullptr;
  std::wstring FKey;
  std::wstring FValue;

private:
  NWindows::CKey FHeldKey;
};
