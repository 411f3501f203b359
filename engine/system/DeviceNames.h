#pragma once
// Names the system turns into a device instead of a file.
#include <string>

// True when the last name of Path (the whole text when it has no folder part) is such
// a name: "NUL", "com1.txt", "CON:", "aux .log"; letter case does not matter.
bool NamesDosDevice(const std::wstring& Path);
