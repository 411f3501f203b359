#pragma once
// The backup store: backups.ini in the data folder plus one folder per entry under
// "backuped\". Before the elevated solve pass removes an item, the item records an
// entry here (its class name, a description and the keys it needs to put itself
// back) and, for most kinds, moves what it removes into the entry's folder.
//
// The window (undo page) and the elevated copy (solve and restore passes) may change
// the store at the same time, so every change takes a mutex shared by all processes,
// reads the file again, applies itself and replaces the file in one step. An entry is
// addressed by its index among the entry sections (the numeric ones, in file order)
// as this object last read the file, and named by its code, which never changes and
// is never given twice: not after deletes, and not after backups.ini was lost.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "backup/StrictIni.h"

// backups.ini could not be read or written, or the store's lock not taken: the change
// was not made. It reaches the item's operation and the pass that called it, so an
// item is never removed after a backup that was not recorded.
class EBackupStoreError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TBackupsManager {
public:
  // Reads backups.ini (a missing file is an empty store) and creates "backuped\"
  // when it is missing.
  TBackupsManager();
  ~TBackupsManager();
  TBackupsManager(const TBackupsManager&) = delete;
  TBackupsManager& operator=(const TBackupsManager&) = delete;

  static std::wstring IniFileName();  // data folder + "backups.ini"
  static std::wstring BackupRoot();   // data folder + "backuped\"

  // Starts a new entry with keys "Type" and "Desc"; later BackupString, BackupInteger
  // and CreateBackupFolder calls of this object go to it. Raises EBackupStoreError.
  void NewEntry(const std::wstring& BackupItemType, const std::wstring& Description);
  // Creates the folder of the entry the last NewEntry made: BackupPath receives its
  // full path ending in a backslash, BackupFolder its name (the entry's code). Both
  // are set also when creating fails (logged); False then, and when the folder
  // already existed, so nothing is ever put over an earlier backup.
  bool CreateBackupFolder(std::wstring& BackupPath, std::wstring& BackupFolder);
  // Write one key into the entry the last NewEntry made. Raises EBackupStoreError.
  void BackupString(const std::wstring& Ident, const std::wstring& Value);
  void BackupInteger(const std::wstring& Ident, int Value);

  // One key of entry Index: "" or 0 when the key or the entry is missing.
  std::wstring GetBackupedString(int Index, const std::wstring& Ident) const;
  int GetBackupedInteger(int Index, const std::wstring& Ident) const;

  // Removes entry Index with its folder; an Index outside the entries changes
  // nothing. Raises EBackupStoreError when backups.ini cannot be written.
  void DeleteEntry(int Index);

  int BackupsCount() const;
  int GetBackupsCount() const { return BackupsCount(); }

  // ---- reads that refuse what no honest backup wrote ----
  // Each logs what is wrong with the entry and returns False; the item then leaves
  // the entry alone.

  // The entry's code, or False outside the entries.
  bool GetEntryCode(int Index, int& Code) const;
  // "BackupFolder" must name the entry's own code; gives its folder path (with the
  // final backslash).
  bool ReadBackupFolder(int Index, std::wstring& BackupPath) const;
  // An integer root key: one of HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
  // HKEY_LOCAL_MACHINE, HKEY_USERS and HKEY_CURRENT_CONFIG.
  bool ReadRootKey(int Index, const std::wstring& Ident, HKEY& RootKey) const;
  // The same five roots stored by name ("HKEY_LOCAL_MACHINE").
  bool ReadRootKeyName(int Index, const std::wstring& Ident, HKEY& RootKey) const;
  // A registry key path: not empty.
  bool ReadKeyPath(int Index, const std::wstring& Ident, std::wstring& Key) const;
  // A full path: drive letter, colon and backslash, or a UNC path "\\server\share"
  // (either also behind "\\?\"); never a device, whether named as "\\.\C:" or by a
  // last name such as "NUL" or "COM1.txt".
  bool ReadFullPath(int Index, const std::wstring& Ident, std::wstring& Path) const;

  // The five real roots an entry may name.
  static bool IsRealRootKey(HKEY RootKey);
  static bool IsFullPath(const std::wstring& Path);

private:
  // The section name of entry Index; empty outside the entries.
  std::wstring GetSectionName(int Index) const;
  bool ReadEntryKey(int Index, const std::wstring& Ident, std::wstring& Value) const;
  void WriteNewestEntry(const std::wstring& Ident, const std::wstring& Value);
  template <typename TApply>
  void Change(TApply Apply);

  TStrictIni FIniFile;     // backups.ini as this object last read or wrote it
  int FNewestCode = -1;    // the code of the entry the last NewEntry made
};
