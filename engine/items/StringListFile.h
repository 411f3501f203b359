#pragma once
// A list of strings kept as a text file, one string per line (the form of "list.dat"),
// read and written by TTextLines.
// Written as UTF-16LE with a byte-order mark, so every string comes back as it was,
// even one holding a surrogate without its partner (UTF-8 cannot carry that); read
// back in that form, as UTF-8 with a byte-order mark (older files), or as ANSI text
// without one.
// A failed load leaves Lines empty.
#include <string>
#include <vector>

bool SaveStringListFile(const std::wstring& Path, const std::vector<std::wstring>& Lines);
bool LoadStringListFile(const std::wstring& Path, std::vector<std::wstring>& Lines);
