#pragma once
// The program folder (where the running program lies, known from the start) and the
// data folder (the one folder all three programs share, set at start). Both end in a
// backslash.
#include <string>

void InitAppFolders(const std::wstring& DataFolder);
void SetDataFolder(const std::wstring& Folder);
std::wstring GetAppFolder();
std::wstring GetDataFolder();

// Adds a backslash unless Path already ends in one.
std::wstring IncludeTrailingBackslash(const std::wstring& Path);
// Path without the backslashes (or slashes) at its end; a drive root ("C:\") keeps
// its one, or it would name the drive's current folder.
std::wstring ExcludeTrailingBackslash(const std::wstring& Path);
// The full path of the running program's file.
std::wstring GetModuleFileNameString();
