/*
 * Judges an autorun.inf through the Windows profile calls, from the cheapest question to the
 * dearest: whether it has sections, whether either direct start key has a value, then each key of
 * [autorun] with its value. The first hit decides.
 */
#include "areas/AutorunInf.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace {

// A profile call's list of zero-terminated names, read with a buffer that grows until
// the whole list fits.
std::vector<std::wstring> ReadNameList(const wchar_t* Section, const std::wstring& FileName) {
  std::vector<wchar_t> Buf(4096);
  DWORD Len;
  for (;;) {
    DWORD Size = static_cast<DWORD>(Buf.size());
    Len = Section ? GetPrivateProfileStringW(Section, nullptr, L"", Buf.data(), Size, FileName.c_str())
                  : GetPrivateProfileSectionNamesW(Buf.data(), Size, FileName.c_str());
    // A list that was cut short returns Size - 2, so only a smaller length proves it complete. At
    // 16,777,216 characters growth stops and the list is used as it is.
    if (Len < Size - 2 || Buf.size() >= (1u << 24)) break;
    Buf.resize(Buf.size() * 4);
  }
  std::vector<std::wstring> Names;
  // For "open", "icon" the buffer holds ten characters with their terminators, and i goes 0, 5,
  // 10.
  for (DWORD i = 0; i < Len && Buf[i];) {
    std::wstring Name(&Buf[i]);
    i += static_cast<DWORD>(Name.size()) + 1;
    Names.push_back(std::move(Name));
  }
  return Names;
}

// Windows reads the keys of autorun.inf without regard to letter case, so
// "Shell\Open\Command" starts a program as "shell\open\command" does.
bool ContainsWord(const std::wstring& Text, const wchar_t* Word) {
  const int N = static_cast<int>(wcslen(Word));
  // Adding N on the left avoids the unsigned wrap of Text.size() - N when the text is shorter than
  // the word.
  for (size_t i = 0; i + N <= Text.size(); ++i)
    if (CompareStringOrdinal(Text.data() + i, N, Word, N, TRUE) == CSTR_EQUAL) return true;
  return false;
}

std::wstring ReadValue(const wchar_t* Key, const std::wstring& FileName) {
  std::vector<wchar_t> Buf(4096);
  for (;;) {
    DWORD Size = static_cast<DWORD>(Buf.size());
    DWORD Len = GetPrivateProfileStringW(L"autorun", Key, L"", Buf.data(), Size, FileName.c_str());
    // A single value that was cut short returns Size - 1, not the Size - 2 of a list.
    if (Len < Size - 1 || Buf.size() >= (1u << 24)) return std::wstring(Buf.data(), Len);
    Buf.resize(Buf.size() * 4);
  }
}

}  // namespace

bool IsInfectedAutorun(const std::wstring& FileName) {
  if (ReadNameList(nullptr, FileName).empty()) return true;
  if (!ReadValue(L"open", FileName).empty()) return true;
  if (!ReadValue(L"shellexecute", FileName).empty()) return true;
  for (const std::wstring& Key : ReadNameList(L"autorun", FileName)) {
    // Key and value are searched as one line, so shell\open\command=a.exe matches by its key
    // alone.
    std::wstring Line = Key + L"=" + ReadValue(Key.c_str(), FileName);
    if (ContainsWord(Line, L"shell") && ContainsWord(Line, L"command"))
      return true;
  }
  return false;
}
