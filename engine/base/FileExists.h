#pragma once
// Whether a path names an existing file or folder.
#include <string>

// True when Path names a file, not a folder. A symbolic link counts when what it leads
// to is there: a dangling link is no file to read, hash or move back.
bool FileExists(const std::wstring& Path);
bool DirectoryExists(const std::wstring& Path);
