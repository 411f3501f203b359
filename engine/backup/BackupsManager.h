#pragma once
// The backup store: backups.ini in the data folder plus one folder per entry under
// "backuped\". Before the elevated solve pass removes an item, the item records an
// entry here (its class name, a description and the keys it needs to put itself
// back) and, for most kinds, a folder that holds or will hold what it removes.
//
// An entry is made whole or not at all, and its record (BackupRecords.h) comes first:
// its code is claimed as an empty record before its folder is made; at the commit its
// keys and files are gathered into the record, which is written whole and flushed before
// the item is touched. The entry's section goes into backups.ini later, in a run: the
// solve pass rewrites the file once for many entries (at the end of the pass at the
// latest), so a pass's cost grows with its items, not with their square, and a reader
// sees a complete entry or none. The records lie where only administrators write, so
// they, not backups.ini, are the store's authority: an entry whose run was never written
// (a pass killed) is listed again from its record (Tidy). Near a full drive every commit
// writes its run at once, and an entry whose run cannot be written is dropped before its
// item is touched.
//
// A delete is noted as going (BackupRecords.h) before anything of the entry goes; its
// folder goes first, which gives the room the rewrite of backups.ini needs on a full
// drive, and its section in the next run. The listing leaves a going entry out at once.
//
// Only the elevated copy changes the store (the window lists it, and hands Undo and
// Delete to the elevated copy); still every rewrite of backups.ini takes a mutex shared
// by all processes, reads the file again, applies this object's changes and replaces the
// file in one step, so no reader or second writer ever loses an entry. An entry is named
// by its code, which never changes and is never given twice; its index (its position
// among the listed entries) is only for listing.
#include <windows.h>

#include <set>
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
  // Reads backups.ini (a missing file is an empty store) and the going notes.
  TBackupsManager();
  // Discards a started entry and writes what is left of the run (a failure is logged).
  ~TBackupsManager();
  TBackupsManager(const TBackupsManager&) = delete;
  TBackupsManager& operator=(const TBackupsManager&) = delete;

  static std::wstring IniFileName();  // data folder + "backups.ini"
  static std::wstring BackupRoot();   // data folder + "backuped\"

  // ---- making an entry: the elevated solve pass ----

  // Starts a new entry with keys "Type" and "Desc", in memory only; a started entry
  // that was not committed is discarded.
  void NewEntry(const std::wstring& BackupItemType, const std::wstring& Description);
  // Gives the started entry its code (its record claimed) and creates its folder, which
  // no earlier entry used: BackupPath receives its full path ending in a backslash,
  // BackupFolder its name (the code). The store's own folder is made where it is
  // missing, with the access list Tidy gives it; what stands at its name and is no real
  // folder (a file, a link) is set aside first (SetAside), never followed. False (logged)
  // when the folder cannot be made.
  bool CreateBackupFolder(std::wstring& BackupPath, std::wstring& BackupFolder);
  // One key of the started entry, in memory.
  void BackupString(const std::wstring& Ident, const std::wstring& Value);
  void BackupInteger(const std::wstring& Ident, int Value);
  // Records the started entry: its record now, its section in backups.ini with the next
  // run (or at once near a full drive). Files is what its folder holds, or will hold
  // once Solve has moved the item in. Raises EBackupStoreError when the record, or a run
  // written now, cannot be written; the entry is discarded then.
  void CommitEntry(const TEntryFiles& Files);
  // Drops the started entry, if any: its folder and its claim go; backups.ini is not
  // touched.
  void DiscardEntry();
  // Writes the run now: the sections of the entries committed since the last one, and
  // takes out those of deleted entries. Raises EBackupStoreError when backups.ini cannot
  // be read or written; the run then waits for the next write (the records and the
  // going notes hold it meanwhile). The store object writes what is left when it ends.
  void WriteRun();
  // The code of the entry committed last, -1 before.
  int CommittedCode() const { return FCommittedCode; }

  // ---- the listing: the undo page ----
  // backups.ini as read when the object was made (with this object's own changes), less
  // the entries whose delete is decided; each call takes time independent of the
  // number of entries, so listing them all is linear.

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
    Trusted,      // Entry holds it as its record has it
    NotListed,    // backups.ini does not list it (any more), or its delete is decided
    NotRecorded,  // no record of it was made (an older version's backup)
    Untrusted,    // the record and the entry differ, the record is damaged, or its folder is a link
  };
  // The entry with this code as its record has it; the reason of anything else is
  // logged and in Why.
  TEntryCheck OpenEntry(int Code, TBackupEntry& Entry, std::wstring& Why) const;
  enum class TEntryDelete {
    Deleted,   // it is going: no more listed, its folder gone (or taken at a later pass), its section goes with the next run
    NotFound,  // neither backups.ini nor a record knows the code, or its delete is decided already
    Refused,   // its folder, or the store's, is a link or no folder: nothing changed
  };
  // Removes the entry with this code, listed, recorded or both: it is noted as going,
  // then its folder goes, its section with the next run, then its record and the note.
  // Whatever of it cannot go now (a file in use, a full drive that refuses the rewrite
  // of backups.ini) the next Tidy finishes; the entry is no more listed meanwhile. Raises
  // EBackupStoreError when the note cannot be written. In the elevated copy only: the
  // store's folder lets only administrators write.
  TEntryDelete DeleteEntry(int Code);

  // The elevated copy's upkeep before a pass. The records, which only administrators
  // can change, say which entries exist, not backups.ini, which every user can write:
  //  - an entry whose record is whole and marked but which backups.ini does not list
  //    (emptied, lost, or a run a killed pass never wrote) is listed again from its
  //    record, after the entries it lists, by code; its folder, if it has one, must be
  //    its own, not a link; one whose folder is gone is listed too (its restore is
  //    refused as incomplete; the user can delete it);
  //  - a delete noted as going and cut short is finished;
  //  - only what is provably half-made goes: a record without its mark and without a
  //    section (a commit cut short: its item was not touched), with its folder;
  //  - a listed entry stays, recorded or not (its restore is refused without a record),
  //    and so does a folder that neither a section nor a record names: an older version
  //    may have left the only copy of a removed item there. The log tells of each such
  //    folder once.
  // The store's folder gets an access list that lets only administrators and the
  // system write in it (everyone may read). Nothing is changed when backups.ini cannot
  // be read, or the store's folder is a link.
  void Tidy();

  // The five real roots an entry may name.
  static bool IsRealRootKey(HKEY RootKey);
  static bool IsFullPath(const std::wstring& Path);

private:
  using TKeys = std::vector<std::pair<std::wstring, std::wstring>>;

  const std::vector<int>& Codes() const;
  template <typename TApply>
  void Change(TApply Apply);
  // Claims the lowest free code for the started entry; with Folder, makes its folder too.
  bool ClaimCode(bool Folder);
  bool RunDue() const;
  // Whether the next run may not fit on the data folder's drive (asked now and then).
  bool RoomShort();
  // Writes the run when it is due; a failure is logged and the run waits.
  void WriteRunWhenDue();
  // The last steps of a going entry once its section is out of the file: its record and
  // its note, once its folder is gone.
  void FinishGoing(int Code);

  TStrictIni FIniFile;  // backups.ini as this object last read or wrote it, with the entries it committed since
  std::set<int> FGoing;  // entries whose delete is decided: not listed
  // The run: entries committed, and entries deleted, since backups.ini was last written.
  std::vector<std::pair<int, TKeys>> FToList;
  std::vector<int> FToErase;
  mutable std::vector<int> FCodes;  // the listing, made when first asked for
  mutable bool FCodesMade = false;
  long long FNextCode = -1;  // no code below it is free; -1 until first needed
  unsigned long long FRoom = 0;  // beyond the next run's needs, when last asked
  int FCommitsSinceRoom = 0;

  // The started entry.
  bool FPending = false;
  int FPendingCode = -1;  // once its code is claimed
  TKeys FPendingKeys;
  int FCommittedCode = -1;
};
