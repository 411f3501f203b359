#pragma once
// Paths stored in the signature database begin with a folder placeholder such as
// "%APPDATA%"; these turn them into real paths on this computer.
#include <array>
#include <string>

constexpr int PathMacroCount = 23;

// The macro texts, in replacement order ("%PROGRAMFILES%", "%COOKIES%", ...).
extern const std::array<const wchar_t*, PathMacroCount> PathMacroNames;

// The folder behind each macro, same order, in the normal folder form (empty when the
// folder does not exist here). Filled once by InitPathMacros at start-up, before any
// scan thread runs; read-only afterwards. Doubles as the express scan's folder list.
extern std::array<std::wstring, PathMacroCount> PathMacroValues;

void InitPathMacros();

// The folder behind one macro ("%SYSTEMROOT%", exact and case-sensitive); empty for a
// macro whose folder is unknown here and for a text that is no macro.
std::wstring PathMacroValue(const wchar_t* Macro);

// Replaces every macro in Path (exact, case-sensitive) by its value. A macro whose
// folder is unknown here would leave a path hanging off the root of the current drive,
// so such a path is not to be used: the result is then false and Path is cleared.
bool ExpandPathMacros(std::wstring& Path);
