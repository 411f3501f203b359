#pragma once
// The elevated copy's own record of every backup entry it made, kept outside the shared
// data folder: under HKEY_LOCAL_MACHINE, which only administrators and the system may
// change. Any user of the computer can edit backups.ini and, where access lists are not
// enforced, the entry folders; the restore pass therefore carries out only an entry
// that matches its record: the same type and keys, and the same files with the same
// digests. One subkey per entry, named by its code.
//
// The record, not backups.ini, says which entries exist: an entry that backups.ini no
// longer lists (emptied by another user, lost, or not yet written: the solve pass lists
// its entries in runs) is listed again from its record. A record is made in two steps:
// its key is claimed first, empty, before anything of the entry is made (the code is
// then the entry's, and its folder provably half-made until the commit), and at the
// commit it gets the entry's keys and files and last its "listed" mark, which says the
// entry is whole and its item may be touched. A record without the mark is a commit cut
// short, before its item was touched (or, from older versions, a delete cut short).
//
// An entry whose delete is decided (its item is back, or the user deleted it) is noted
// as going, in one small key beside the records, before its folder, its section and its
// record go; the listing leaves it out at once, and a delete cut short, or a backups.ini
// that a full drive would not let the pass rewrite, is finished by the next pass.
#include <windows.h>

#include <string>
#include <vector>

struct TBackupRecord {
  std::wstring Type;
  std::vector<std::wstring> Keys;   // "Name=Value", in the entry's order
  std::vector<std::wstring> Files;  // what the entry folder holds (EntryFiles.h)
  bool Listed = false;              // committed: the entry is whole (see above)
};

// An entry's code from its name (a section, a folder, a record): a decimal number from
// 0 to INT_MAX written without sign or leading zeros, as the store writes it. False for
// anything else, which is no entry.
bool ParseEntryCode(const std::wstring& Text, int& Code);

// The key below HKEY_LOCAL_MACHINE that holds the records. Tests give each data folder
// a key of its own.
void SetBackupRecordsKey(const std::wstring& SubKey);
std::wstring BackupRecordsKey();

// Claims Code for a new entry: makes its record's key, empty. ERROR_ALREADY_EXISTS when
// a record of Code is there (another pass claimed it, or an entry has it). The records
// key is made with an access list that lets only administrators and the system write.
LONG ClaimBackupRecord(int Code);
// Writes the record of entry Code whole (replacing any), then its "listed" mark, and
// flushes it to disk.
LONG WriteBackupRecord(int Code, const TBackupRecord& Record);
// Sets or (Listed false) takes off the "listed" mark of Code's record.
LONG MarkBackupRecordListed(int Code, bool Listed = true);
// False when there is no record of Code, or it cannot be read whole.
bool ReadBackupRecord(int Code, TBackupRecord& Record);
// Whether a record of Code is there, whole or not.
bool BackupRecordExists(int Code);
LONG DeleteBackupRecord(int Code);
// The codes that have a record, in no particular order.
std::vector<int> BackupRecordCodes();

// Notes (Going true) or clears the decided delete of entry Code.
LONG MarkBackupGoing(int Code, bool Going = true);
// The entries whose delete is decided and not yet finished.
std::vector<int> GoingBackupCodes();

// The names of the folders in the store that belong to no entry and no record, as the
// log last told of them (so each is told once, not at every pass).
std::vector<std::wstring> NotedUnknownFolders();
LONG NoteUnknownFolders(const std::vector<std::wstring>& Names);
