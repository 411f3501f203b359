#pragma once
// Names the system turns into a device instead of a file.
#include <string>

// True when the last name of Path (the whole text when it has no folder part) is such
// a name: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9, also
// with the superscript digits 1, 2 and 3 (COM¹, LPT³), in any letter case, with any
// extension or stream ("nul.txt", "CON:"), and with blanks or dots after the name
// ("aux .log", "NUL.."), which the system drops.
bool NamesDosDevice(const std::wstring& Path);
