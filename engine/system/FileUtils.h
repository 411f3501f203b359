#pragma once
// Small file and folder tests, and the short form of a path for the progress line.
#include <string>
#include <vector>

// An existence test of a file (not a folder) that never touches the floppy drives:
// false for a name of at most two characters or one on drive A: or B:.
bool FileExistsNoFloppy(const std::wstring& FileName);

// Appends Folder\Name\ (with the final backslash) for every direct subfolder, hidden and
// system ones included, in the file system's order. Nothing when Folder cannot be listed.
void ListSubfolders(const std::wstring& Folder, std::vector<std::wstring>& List);

// Shortens Path for display to about MaxLen characters by putting "..." in place of
// middle folders ("C:\Program Files\...\Data Links\oledb32r.dll"). Empty for MaxLen <= 0.
std::wstring MinimizePath(const std::wstring& Path, int MaxLen);
