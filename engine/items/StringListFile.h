#pragma once
// A list of strings kept as a text file, one string per line (the form of "list.dat"),
// read and written by TTextLines.
// Written as UTF-8 with a byte-order mark, so no character is lost; read back in that
// form, as UTF-16 with a byte-order mark, or as ANSI text without one (older files).
// A failed load leaves Lines empty.
#include <windows.h>

#include <string>
#include <vector>

// False with the system's error in Error when the file cannot be written.
bool SaveStringListFile(const std::wstring& Path, const std::vector<std::wstring>& Lines, DWORD& Error);
bool LoadStringListFile(const std::wstring& Path, std::vector<std::wstring>& Lines);
