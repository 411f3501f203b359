#pragma once
// What a backup entry's folder holds, file by file: the list its record keeps, and the
// checks that a copy, a store or a place holds exactly those files. A line per file
// system entry, by its path relative to the entry folder (or to the place it came
// from):
//   "F <SHA-256 in 64 hex digits> <size in bytes> <path>"  a file
//   "D <path>"                                               a folder (also an empty one)
//   "L <path>"                                               a junction or folder link,
//                                                            moved as the link itself
#include <windows.h>

#include <string>
#include <vector>

struct TEntryFile {
  wchar_t Kind = L'F';  // 'F', 'D' or 'L'
  std::wstring Path;    // relative
  ULONGLONG Size = 0;
  std::wstring Sha256;  // 64 lower-case hex digits
};
using TEntryFiles = std::vector<TEntryFile>;

std::vector<std::wstring> EntryFileLines(const TEntryFiles& Files);
// False when a line is no such line.
bool ParseEntryFileLines(const std::vector<std::wstring>& Lines, TEntryFiles& Files);

// The SHA-256 and size of a file's bytes. False, with the system error, when it cannot
// be read whole.
bool HashFile(const std::wstring& Path, std::wstring& Sha256, ULONGLONG& Size, DWORD& Error);
// The same for a file held open (read from its first byte).
bool HashOpenFile(HANDLE File, std::wstring& Sha256, ULONGLONG& Size, DWORD& Error);
// One file's line, under the relative path RelPath.
bool DescribeFile(const std::wstring& Path, const std::wstring& RelPath, TEntryFile& File, DWORD& Error);
bool DescribeOpenFile(HANDLE Held, const std::wstring& RelPath, TEntryFile& File, DWORD& Error);

// Whether Path holds the entry of this line: a file with the same size and digest, a
// folder, a link.
bool Holds(const std::wstring& Path, const TEntryFile& File);
// Whether the file held open is the file of this line.
bool HoldsOpenFile(HANDLE Held, const TEntryFile& File);

// Copies the file held open From (its bytes, attributes and times) to To (replacing
// nothing) and checks the copy against File; a copy that does not check out, or fails
// half way (a full drive), is deleted. False with the system error (ERROR_DISK_FULL, or
// ERROR_FILE_CORRUPT for a copy that differs).
bool CopyOpenFileChecked(HANDLE From, const std::wstring& To, const TEntryFile& File, DWORD& Error);
// Writes the bytes of the file held open From into the file held open To (from their first
// bytes), gives To From's attributes and times and flushes it. False with the system
// error (ERROR_DISK_FULL for a full drive).
bool CopyOpenFile(HANDLE From, HANDLE To, DWORD& Error);
