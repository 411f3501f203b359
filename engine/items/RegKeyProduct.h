#pragma once
// A registry key with everything below it. Its backup is a hive file the system writes
// ("backuped_key.dat"); solving deletes the key tree, loosening the access of keys
// that shut the elevated pass out and putting their former access back afterwards. The
// key is held as itself from the check on (Hold), and the tree is walked through handles,
// each key opened as itself: a symbolic-link key is never followed. A key whose tree holds
// a link at the backup is left in place; one that appears later is deleted as the link.
#include <windows.h>

#include <string>

#include "items/ItemTexts.h"
#include "items/ScanProduct.h"
#include "win/RegKey.h"

class TRegKeyProduct : public TScanProduct {
public:
  TRegKeyProduct(HKEY ARootKey, const std::wstring& ASubKey, bool Compromised);
  explicit TRegKeyProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  HKEY RootKey() const { return FRootKey; }
  const std::wstring& Key() const { return FKey; }
  bool Compromised() const { return FCompromised; }

  std::wstring GetBackupDescription() const override;
  std::wstring GetDescription() const override { return GetBackupDescription(); }
  std::wstring GetType() const override { return LangText(txtRegistryKey); }
  int GetIcon() const override { return 1; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::Registry; }

  // Gives the key back the saved values and subkeys (made anew when gone) and flushes
  // it; InPlace when it holds them already.
  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);
  // Writes "backuped_key.dat" of the held key into BackupPath; ERROR_SUCCESS or the
  // system's error.
  LONG SaveKeyToFile(const std::wstring& BackupPath) const;

protected:
  THold DoHold() override { return HoldKey(FRootKey, FKey, FHeldKey); }
  // Kept when the hive file was written and loads back with everything the key holds
  // (no entry is made for a key that is gone).
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Deletes the key tree, loosening keys that shut us out.
  TSolveOutcome DoSolve() override;

private:
  HKEY FRootKey = nullptr;
  std::wstring FKey;
  bool FCompromised = false;
  NWindows::CKey FHeldKey;
};

// True when both keys hold the same values (names, types and bytes) and the same
// subkeys with the same contents. SkipUnreadableB: a subkey of B whose access list
// shuts out reading is taken as the same (a live key's locked subkey).
bool SameKeyTree(HKEY A, HKEY B, bool SkipUnreadableB = false);
