#pragma once
// The files a process makes beside a file of the product while it works on it (new
// contents, a checked copy) and what it moves out of the way, in folders that other users
// may write in: the data folder is every user's. Another user may put anything under a
// name there beforehand (a hard link to a system file, a folder, a link, a file of its
// own), so such a name is never foreseeable ("<Path>.<pid>-<random>.<suffix>": the
// process id tells a later start whether the maker has ended, the random part comes from
// the system's random source), a new file is made only where nothing stands, and
// whatever stands at a name is never written through or followed: another name is taken.
#include <windows.h>

#include <string>

#include "win/Handle.h"

// A name "<Path>.<pid>-<random>.<Suffix>" of this process, drawn anew at every call;
// empty when the system gives no random number.
std::wstring NameBeside(const std::wstring& Path, const wchar_t* Suffix);

// Makes a new empty file beside Path under a NameBeside name, where nothing stands (a
// name taken meanwhile gives way to another), and proves it a plain file with one link
// before it is handed over: File open for writing, deletion and its access list, shared
// for reading only; Name its path. ERROR_SUCCESS, or the system's error with nothing left
// beside Path.
DWORD CreateFileBeside(const std::wstring& Path, const wchar_t* Suffix, NWindows::CHandle& File, std::wstring& Name);

// Makes a new file beside Path (CreateFileBeside) that holds Bytes, flushed and still
// held in File. ERROR_SUCCESS with its path in Name, or the system's error with nothing
// left.
DWORD WriteFileBeside(const std::wstring& Path, const wchar_t* Suffix, const std::string& Bytes,
                      NWindows::CHandle& File, std::wstring& Name);

// Whether File is a plain file under one name only, not a folder or a link: a hard link
// made to it would carry what is written into it elsewhere. Name given: and File is the
// entry of that name itself, not what a link there leads to (OpenedItself).
bool IsPlainWithOneLink(HANDLE File, const std::wstring& Name = std::wstring());

// Moves what stands at Path (a file, a folder, a link as itself, never what it leads to)
// out of the way of the product under an aside name of ForName (NameBeside with
// "vnkaside"); a taken name gives way to another. It is kept, never deleted: it may hold
// another user's files. Where the system follows a link at Path whatever the flags say
// (Wine, with the links made on its Unix side), a rename would move what the link leads
// to, so the link itself is taken away instead (RemoveLinkItself). Logged either way;
// true when it was moved or taken away, or nothing stood there.
bool SetAside(const std::wstring& Path, const std::wstring& ForName);

// Renames what stands at Path by its name to a NameBeside name of ForName, never over
// what stands there: a taken name gives way to another. ERROR_SUCCESS with the new path in
// Moved, or the system's error.
DWORD MoveToNameBeside(const std::wstring& Path, const std::wstring& ForName, const wchar_t* Suffix,
                       std::wstring& Moved);

// Takes away a link standing at Path, never what it leads to: a new empty file
// (CreateFileBeside) is renamed over it, which replaces the link itself, and deleted. A
// link to a folder cannot be replaced by a file. Logged; true when the link is gone.
bool RemoveLinkItself(const std::wstring& Path);

// Renames the open file File to the full path Name; over anything of that name only
// when Replace says so.
bool RenameOpenFile(HANDLE File, const std::wstring& Name, bool Replace = false);
// Deletes the open file File (opened with deletion access) as its handle closes.
bool DeleteOpenFile(HANDLE File);

// Draws the random part of the names for the tests (a draw that repeats shows what
// becomes of a taken name); nullptr gives the system's random source back.
using TNameDraw = unsigned long long (*)();
void SetNameDraw(TNameDraw Draw);
