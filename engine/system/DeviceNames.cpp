#include "system/DeviceNames.h"

#include <windows.h>

namespace {

bool SameText(const std::wstring& A, size_t Count, const wchar_t* B) {
  return CompareStringOrdinal(A.c_str(), static_cast<int>(Count), B, -1, TRUE) == CSTR_EQUAL;
}

// The port number of COM and LPT: the system also takes the superscript digits that
// its code page has (those of Latin-1).
bool IsPortDigit(wchar_t C) { return (C >= L'0' && C <= L'9') || C == L'\u00B9' || C == L'\u00B2' || C == L'\u00B3'; }

}  // namespace

bool NamesDosDevice(const std::wstring& Path) {
  const size_t Start = Path.find_last_of(L"\\/");
  std::wstring Name = Path.substr(Start == std::wstring::npos ? 0 : Start + 1);
  Name = Name.substr(0, Name.find_first_of(L".:"));
  while (!Name.empty() && Name.back() == L' ') Name.pop_back();
  for (const wchar_t* Device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (SameText(Name, Name.size(), Device)) return true;
  return Name.size() == 4 && (SameText(Name, 3, L"COM") || SameText(Name, 3, L"LPT")) && IsPortDigit(Name[3]);
}
