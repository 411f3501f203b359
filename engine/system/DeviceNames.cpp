#include "system/DeviceNames.h"

#include <windows.h>

bool NamesDosDevice(const std::wstring& Path) {
  size_t Start = Path.find_last_of(L"\\/");
  std::wstring Name = Path.substr(Start == std::wstring::npos ? 0 : Start + 1);
  Name = Name.substr(0, Name.find_first_of(L".:"));
  while (!Name.empty() && Name.back() == L' ') Name.pop_back();
  auto Is = [&Name](const wchar_t* Device) {
    return CompareStringOrdinal(Name.c_str(), -1, Device, -1, TRUE) == CSTR_EQUAL;
  };
  for (const wchar_t* Device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (Is(Device)) return true;
  return Name.size() == 4 &&
         (CompareStringOrdinal(Name.c_str(), 3, L"COM", 3, TRUE) == CSTR_EQUAL ||
          CompareStringOrdinal(Name.c_str(), 3, L"LPT", 3, TRUE) == CSTR_EQUAL) &&
         Name[3] >= L'0' && Name[3] <= L'9';
}
