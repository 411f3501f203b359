#pragma once
// A list of strings kept as a text file, one string per line (the form of "list.dat").
// Written as UTF-8 with a byte-order mark, so no character is lost; read back in that
// form, as UTF-16 with a byte-order mark, or as ANSI text without one (older files).
#include <string>
#include <vector>

bool SaveStringListFile(const std::wstring& Path, const std::vector<std::wstring>& Lines);
bool LoadStringListFile(const std::wstring& Path, std::vector<std::wstring>& Lines);
