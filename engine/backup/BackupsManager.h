#pragma once
// The backup store: backups.ini in the data folder plus one folder per entry under
// "backuped\". Before the elevated solve pass removes an item, the item records an
// entry here (its class name, a description and the keys it needs to put itself
// back) and, for most kinds, a folder that holds or will hold what it removes.
//
// An entry is made whole or not at all: its keys and files are gathered first, then its
// record (BackupRecords.h) is written, and then its section goes into backups.ini in one
// rewrite, so a reader sees a complete entry or none. An entry dropped before that needs
// no rewrite at all, which a full drive could refuse: only its folder goes. The records
// lie where only administrators write, so they, not backups.ini, are the store's
// authority (Tidy).
//
// Only the elevated copy changes the store (the window lists it, and hands Undo and
// Delete to the elevated copy); still every change of backups.ini takes a mutex shared
// by all processes, reads the file again, applies itself and replaces the file in one
// step, so no reader or second writer ever loses an entry. An entry is named by its
// code, which never changes and is never given twice; its index (its position among
// the entry sections) is only for listing.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backup/EntryFiles.h"
#include "backup/StrictIni.h"

// backups.ini or the entry's record could not be read or written, or the store's lock
// not taken: the change was not made. It reaches the item's operation and the pass that
// called it, so an item is never removed after a backup that was not recorded.
class EBackupStoreError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One entry as its record vouches for it, for the restore of its item.
struct TBackupEntry {
  int Code = -1;
  std::wstring Type;
  std::vector<std::pair<std::wstring, std::wstring>> Keys;  // "Type" and "Desc" included
  TEntryFiles Files;  // what its folder holds
  std::wstring Folder;  // its folder's full path, with the final backslash

  // The key's value; "" when the entry has no such key.
  std::wstring Get(const std::wstring& Ident) const;

  // ---- reads that refuse what no honest backup wrote ----
  // Each logs what is wrong with the entry and returns False; the item then leaves
  // the entry alone.

  // An integer root key: one of HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
  // HKEY_LOCAL_MACHINE, HKEY_USERS and HKEY_CURRENT_CONFIG.
  bool ReadRootKey(const std::wstring& Ident, HKEY& RootKey) const;
  // The same five roots stored by name ("HKEY_LOCAL_MACHINE").
  bool ReadRootKeyName(const std::wstring& Ident, HKEY& RootKey) const;
  // A registry key path: not empty.
  bool ReadKeyPath(const std::wstring& Ident, std::wstring& Key) const;
  // A full path: drive letter, colon and backslash, or a UNC path "\\server\share"
  // (either also behind "\\?\"); never a device, whether named as "\\.\C:" or by a
  // last name such as "NUL" or "COM1.txt".
  bool ReadFullPath(const std::wstring& Ident, std::wstring& Path) const;
  // "BackupFolder" must name the entry's own code.
  bool HasOwnFolder() const;
};

class TBackupsManager {
public:
  // Reads backups.ini (a missing file is an empty store).
  TBackupsManager();
  ~TBackupsManager();
  TBackupsManager(const TBackupsManager&) = delete;
  TBackupsManager& operator=(const TBackupsManager&) = delete;

  static std::wstring IniFileName();  // data folder + "backups.ini"
  static std::wstring BackupRoot();   // data folder + "backuped\"

  // ---- making an entry: the elevated solve pass ----

  // Starts a new entry with keys "Type" and "Desc", in memory only; a started entry
  // that was not committed is discarded.
  void NewEntry(const std::wstring& BackupItemType, const std::wstring& Description);
  // Gives the started entry its code and creates its folder, which no earlier entry
  // used: BackupPath receives its full path ending in a backslash, BackupFolder its name
  // (the code). False (logged) when the folder cannot be made.
  bool CreateBackupFolder(std::wstring& BackupPath, std::wstring& BackupFolder);
  // One key of the started entry, in memory.
  void BackupString(const std::wstring& Ident, const std::wstring& Value);
  void BackupInteger(const std::wstring& Ident, int Value);
  // Records the started entry: its record, then its section in backups.ini. Files is
  // what its folder holds, or will hold once Solve has moved the item in. Raises
  // EBackupStoreError when either cannot be written; the entry is discarded then.
  void CommitEntry(const TEntryFiles& Files);
  // Drops the started entry, if any: its folder goes; backups.ini is not touched.
  void DiscardEntry();
  // The code of the entry committed last, -1 before.
  int CommittedCode() const { return FCommittedCode; }

  // ---- the listing: the undo page ----

  int BackupsCount() const;
  int GetBackupsCount() const { return BackupsCount(); }
  // The entries' codes in file order.
  std::vector<int> EntryCodes() const;
  // One key of entry Index: "" or 0 when the key or the entry is missing.
  std::wstring GetBackupedString(int Index, const std::wstring& Ident) const;
  int GetBackupedInteger(int Index, const std::wstring& Ident) const;
  // One key of the entry with this code.
  std::wstring GetEntryString(int Code, const std::wstring& Ident) const;
  // The entry's code, or False outside the entries.
  bool GetEntryCode(int Index, int& Code) const;

  // ---- the restore pass ----

  enum class TEntryCheck {
    Trusted,    // Entry holds it as its record has it
    NotListed,  // backups.ini does not list it (any more)
    Untrusted,  // no record vouches for it, the two differ, or its folder is a link
  };
  // The entry with this code as its record has it; the reason of anything else is
  // logged and in Why.
  TEntryCheck OpenEntry(int Code, TBackupEntry& Entry, std::wstring& Why) const;
  enum class TEntryDelete {
    Deleted,   // its record and its section are gone, and its folder (or what Tidy takes later)
    NotFound,  // neither backups.ini nor a record knows the code
    Refused,   // its folder, or the store's, is a link or no folder: nothing changed
  };
  // Removes the entry with this code, listed, recorded or both: its record's mark
  // first, then its section, then its record and its folder. A delete cut short leaves
  // a listed entry whose record the next Tidy marks again (the entry stays usable), or
  // an unmarked record or a folder with neither, which the next Tidy takes, as it takes
  // a record or folder that could not be deleted now (a file in use; logged). Raises EBackupStoreError when backups.ini cannot be read or
  // written. In the elevated copy only: the store's folder lets only administrators
  // write.
  TEntryDelete DeleteEntry(int Code);

  // The elevated copy's upkeep before a pass. The records, which only administrators
  // can change, say which entries exist, not backups.ini, which every user can write:
  //  - an entry whose record is whole but which backups.ini does not list (emptied,
  //    lost) is listed again from its record, after the entries it lists, by code; its
  //    folder, if it has one, must be its own, not a link; one whose folder is gone is
  //    listed too (its restore is refused as incomplete; the user can delete it);
  //  - only half-made entries go: a record whose commit never reached backups.ini, with
  //    its folder (its item was not touched yet), and a folder with neither section nor
  //    record;
  //  - a listed entry stays, recorded or not (its restore is refused without a record).
  // The store's folder gets an access list that lets only administrators and the
  // system write in it (everyone may read). Nothing is changed when backups.ini cannot
  // be read, or the store's folder is a link.
  void Tidy();

  // The five real roots an entry may name.
  static bool IsRealRootKey(HKEY RootKey);
  static bool IsFullPath(const std::wstring& Path);

private:
  std::wstring GetSectionName(int Index) const;
  template <typename TApply>
  void Change(TApply Apply);
  int NextCode(const TStrictIni& Ini) const;

  TStrictIni FIniFile;  // backups.ini as this object last read or wrote it

  // The started entry.
  bool FPending = false;
  int FPendingCode = -1;  // once its folder is made
  std::vector<std::pair<std::wstring, std::wstring>> FPendingKeys;
  int FCommittedCode = -1;
};
