#pragma once
// The elevated copy's own record of every backup entry it made, kept outside the shared
// data folder: under HKEY_LOCAL_MACHINE, which only administrators and the system may
// change. Any user of the computer can edit backups.ini and, where access lists are not
// enforced, the entry folders; the restore pass therefore carries out only an entry
// that matches its record: the same type and keys, and the same files with the same
// digests. One subkey per entry, named by its code.
//
// The record, not backups.ini, says which entries exist: an entry that backups.ini no
// longer lists (emptied by another user, lost) is listed again from its record. A record
// is marked "listed" once its entry's section is in backups.ini; a record without the
// mark is one whose commit was cut short, before its item was touched, or one whose
// deletion was.
#include <windows.h>

#include <string>
#include <vector>

struct TBackupRecord {
  std::wstring Type;
  std::vector<std::wstring> Keys;   // "Name=Value", in the entry's order
  std::vector<std::wstring> Files;  // what the entry folder holds (EntryFiles.h)
  bool Listed = false;              // its section went into backups.ini
};

// The key below HKEY_LOCAL_MACHINE that holds the records. Tests give each data folder
// a key of its own.
void SetBackupRecordsKey(const std::wstring& SubKey);
std::wstring BackupRecordsKey();

// Writes the record of entry Code (replacing any) and flushes it to disk. The records
// key is made with an access list that lets only administrators and the system write.
LONG WriteBackupRecord(int Code, const TBackupRecord& Record);
// Marks the record of Code "listed": its section is in backups.ini; or, with Listed
// false, takes the mark off before the section goes.
LONG MarkBackupRecordListed(int Code, bool Listed = true);
// False when there is no record of Code, or it cannot be read whole.
bool ReadBackupRecord(int Code, TBackupRecord& Record);
// Whether a record of Code is there, whole or not.
bool BackupRecordExists(int Code);
LONG DeleteBackupRecord(int Code);
// The codes that have a record, in no particular order.
std::vector<int> BackupRecordCodes();
