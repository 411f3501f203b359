#pragma once
// One registry value saved exactly, as "backuped_value.dat" in a backup entry's folder
// (little-endian: type, 4 bytes; size, 4 bytes; the data as the registry returns it),
// for the registry value and the startup items.
#include <windows.h>

#include <string>
#include <vector>

#include "backup/EntryFiles.h"
#include "items/ItemOutcome.h"

struct TBackupEntry;

extern const wchar_t kValueDumpName[];  // "backuped_value.dat"

// Reads the value as it is now, through a key whose access list shuts us out as well.
LONG ReadLiveValue(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD& Type, std::vector<BYTE>& Data);

// Writes the dump of Type and Data into Folder (ending in a backslash), checks that it
// reads back the same, and gives its line. False with the system error otherwise.
bool SaveValueDump(const std::wstring& Folder, DWORD Type, const std::vector<BYTE>& Data, TEntryFile& File,
                   DWORD& Error);

// Puts back the value the entry's dump holds (the key is made when missing, and
// loosened for the moment when it shuts us out), checks it and flushes the key; InPlace
// when the value holds it already. The entry must list the dump as its one file.
TRestoreOutcome RestoreValueDump(const TBackupEntry& Entry, HKEY Root, const std::wstring& Key,
                                 const std::wstring& Name);
