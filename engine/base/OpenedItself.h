#pragma once
// Whether a file or folder opened by name is the entry of that name itself, or what a
// link standing there leads to. Wine follows links made on its Unix side whatever the
// open flags say, and shows them as plain files, so what was opened is compared, not
// only the attributes and the flags.
#include <windows.h>

#include <string>

// The full path of what Path leads to, links followed ("\\?\C:\..."), a folder too;
// empty when it cannot be opened.
std::wstring FinalPathOf(const std::wstring& Path);
// True when Opened (a handle on Path) is Path's own entry in its folder: its final path
// is its folder's final path and its own name.
bool OpenedItself(HANDLE Opened, const std::wstring& Path);
