/*
 * Expands folder placeholders through three arrays joined by index: getter i fills value i, which
 * stands for name i. Adding a macro therefore means adding an entry at the same place in both
 * tables and raising PathMacroCount. InitPathMacros must run before the two lookups, because until
 * then the values are empty and each macro counts as unknown.
 */
#include "system/PathMacros.h"

#include <cwchar>

#include "system/SpecialFolders.h"

namespace {

using TGetter = std::wstring (*)();

// Same order as PathMacroNames.
const std::array<TGetter, PathMacroCount> PathMacroGetters = {
    GetProgramFilesDir, GetCookiesDir,        GetFavoritesDir,      GetCommonFavoritesDir, GetStartMenuDir,
    GetProgramsDir,     GetDesktopDir,        GetCommonAppDataDir,  GetStartupDir,         GetAppDataDir,
    GetCommonFilesDir,  GetLocalAppDataDir,   GetProfileDir,        GetCommonProgramsDir,  GetCommonStartMenuDir,
    GetPersonalDir,     GetControlsDir,       GetCommonDesktopDir,  GetWindowsDir,         GetCommonDocumentsDir,
    GetCommonStartupDir, GetTempDir,          GetSystemDir};

}  // namespace

// The percent signs keep the names apart: "%STARTUP%" is not found inside "%COMMON_STARTUP%",
// where an underscore stands before the word.
const std::array<const wchar_t*, PathMacroCount> PathMacroNames = {
    L"%PROGRAMFILES%",    L"%COOKIES%",         L"%FAVORITES%",     L"%COMMON_FAVORITES%", L"%STARTMENU%",
    L"%PROGRAMS%",        L"%DESKTOP%",         L"%COMMON_APPDATA%", L"%STARTUP%",         L"%APPDATA%",
    L"%COMMON_FILES%",    L"%LOCAL_APPDATA%",   L"%PROFILE%",       L"%COMMON_PROGRAMS%",  L"%COMMON_STARTMENU%",
    L"%PERSONAL%",        L"%CONTROLS%",        L"%COMMON_DESKTOP%", L"%SYSTEMROOT%",      L"%COMMON_DOCUMENTS%",
    L"%COMMON_STARTUP%",  L"%TEMP%",            L"%SYSTEM%"};

std::array<std::wstring, PathMacroCount> PathMacroValues;

void InitPathMacros() {
  for (int i = 0; i < PathMacroCount; ++i) PathMacroValues[i] = PathMacroGetters[i]();
}

std::wstring PathMacroValue(const wchar_t* Macro) {
  for (int i = 0; i < PathMacroCount; ++i)
    if (wcscmp(PathMacroNames[i], Macro) == 0) return PathMacroValues[i];
  return std::wstring();
}

bool ExpandPathMacros(std::wstring& Path) {
  for (int i = 0; i < PathMacroCount; ++i) {
    const std::wstring Macro = PathMacroNames[i];
    const std::wstring& Value = PathMacroValues[i];
    size_t Pos = Path.find(Macro);
    if (Pos == std::wstring::npos) continue;
    // Clears the whole path, including macros already replaced in earlier rounds.
    if (Value.empty()) {
      Path.clear();
      return false;
    }
    // The search resumes behind the inserted value, so text from a value is not matched again for
    // the same macro.
    for (; Pos != std::wstring::npos; Pos = Path.find(Macro, Pos + Value.size())) Path.replace(Pos, Macro.size(), Value);
  }
  return true;
}
