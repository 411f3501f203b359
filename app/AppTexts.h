#pragma once
// The window program's texts by constant name, with their built-in English texts.
#include <string>

// The text of the constant Name in the current language; the name itself when the
// table has no such constant, so a missing text shows where it belongs.
std::wstring Tx(const wchar_t* Name);
