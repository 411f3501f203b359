#pragma once
// A list of strings kept as a text file, one string per line (the form of "list.dat"),
// read and written by TTextLines.
// Written as UTF-16LE with a byte-order mark, so every string comes back as it was,
// even one holding a surrogate without its partner (UTF-8 cannot carry that); read
// back in that form, as UTF-8 with a byte-order mark (older files), or as ANSI text
// without one.
// A failed load leaves Lines empty.
#include <windows.h>

#include <string>
#include <vector>

// False with the system's error in Error when the file cannot be written.
bool SaveStringListFile(const std::wstring& Path, const std::vector<std::wstring>& Lines, DWORD& Error);
bool LoadStringListFile(const std::wstring& Path, std::vector<std::wstring>& Lines);
