#pragma once
// A registry key with everything below it. Its backup is a hive file the system writes
// ("backuped_key.dat"); solving deletes the key tree, loosening the access of keys
// that shut the elevated pass out and putting their former access back afterwards.
#include <windows.h>

#include <string>

#include "items/ItemTexts.h"
#include "items/ScanProduct.h"

class TRegKeyProduct : public TScanProduct {
public:
  TRegKeyProduct(HKEY ARootKey, const std::wstring& ASubKey, bool Compromised);
  explicit TRegKeyProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  HKEY RootKey() const { return FRootKey; }
  const std::wstring& Key() const { return FKey; }
  bool Compromised() const { return FCompromised; }

  // Only after a Backup that saved the hive. Raises when the tree cannot be deleted.
  void Solve() override;
  // True when the hive file was written (no entry is made for a key that is gone).
  bool Backup(TBackupsManager& BackupsManager) override;
  std::wstring GetBackupDescription() const override;
  std::wstring GetDescription() const override { return GetBackupDescription(); }
  std::wstring GetType() const override { return LangText(txtRegistryKey); }
  int GetIcon() const override { return 1; }

  static bool RestoreBackup(TBackupsManager& BackupsManager, int Index);
  bool SaveKeyToFile(const std::wstring& BackupPath) const;

private:
  HKEY FRootKey = nullptr;
  std::wstring FKey;
  bool FCompromised = false;
  bool FBackedUp = false;
};

// True when both keys hold the same values (names, types and bytes) and the same
// subkeys with the same contents.
bool SameKeyTree(HKEY A, HKEY B);
