#pragma once
// Whole files in memory: read at once, and written so that a failure half way leaves
// the old file whole (the new contents go to a file beside it, which is then swapped
// in). The hosts file, backups.ini, list.dat, the value dumps and the database files
// all go through these.
#include <windows.h>

#include <string>

// The largest file ReadWholeFile reads unless told otherwise.
constexpr LONGLONG kMaxWholeFileSize = 0x7FFFFFFF;

// Reads the whole file into Bytes. Others may read, write or delete it meanwhile, so
// a reader never blocks a swap; a file that shrank while it was read gives what was
// there. False, with the system error in Error, when it cannot be opened or read, or
// is larger than MaxSize (ERROR_FILE_TOO_LARGE); Bytes is then empty.
bool ReadWholeFile(const std::wstring& Path, std::string& Bytes, DWORD& Error,
                   LONGLONG MaxSize = kMaxWholeFileSize);

// As ReadWholeFile, but a file larger than MaxSize gives its first MaxSize bytes, with
// Cut set, instead of failing.
bool ReadFileHead(const std::wstring& Path, std::string& Bytes, DWORD& Error, LONGLONG MaxSize, bool& Cut);

// Makes Bytes the contents of Path: written to a file of this process's own beside it,
// flushed, and swapped in (SwapInFile). A read-only Path is refused. False, with the
// system error in Error, when the old file (or none) is still in place; nothing is
// left beside it then.
bool WriteWholeFile(const std::wstring& Path, const std::string& Bytes, DWORD& Error);

// Puts the finished file NewFile in place of Path in one step: an existing Path is
// replaced by ReplaceFileW, which keeps its attributes and security (where ReplaceFileW
// refuses the volume or the path, by a move over it, keeping the attributes); a new one
// is moved there, written through. A reader that holds Path without sharing deletion (a
// virus scanner, an indexer) blocks the swap for a moment only, so it is tried again
// for about a second. A read-only Path is refused (ERROR_ACCESS_DENIED), as Windows
// refuses to replace one. On failure NewFile stays where it is.
bool SwapInFile(const std::wstring& NewFile, const std::wstring& Path, DWORD& Error);

// Path's name for the new contents while they are written: beside it, and this
// process's own, so a writer that died half way leaves only its own leftover, which
// its next write replaces.
std::wstring NewFileBeside(const std::wstring& Path);
