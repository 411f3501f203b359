/*
 * Gets a program's file name from a command line in two steps, path first, then name.
 */
#include "areas/startup/StartupCommand.h"

std::wstring ExtractCommandFile(const std::wstring& Command) {
  if (Command.empty()) return std::wstring();
  // The added blank ends a command that has none, so the last search always succeeds.
  std::wstring S = Command + L' ';
  if (S[0] == L'"') {
    size_t Close = S.find(L'"', 1);
    if (Close == std::wstring::npos) return std::wstring();
    return S.substr(1, Close - 1);
  }
  return S.substr(0, S.find(L' '));
}

std::wstring CommandFileName(const std::wstring& Path) {
  size_t P = Path.find_last_of(L"\\:");
  return P == std::wstring::npos ? Path : Path.substr(P + 1);
}
