/*
 * Reads, writes and converts raw registry data for the typed items. CorrectRegValue joins the
 * existence check and the write, and CorrectedOutcome turns its result code into a solve outcome.
 * The conversion functions build the exact bytes that are written and compared, so terminators
 * count as part of the data.
 */
#include "items/RegDataValue.h"

#include "base/Logger.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"

bool RegValueExists(HKEY RootKey, const std::wstring& Key, const std::wstring& Value) {
  NWindows::CKey Probe;
  if (Probe.Open(RootKey, Key, KEY_READ, REG_OPTION_OPEN_LINK) != ERROR_SUCCESS) return false;
  // With no buffers passed, the query tests only for presence and copies no data.
  return RegQueryValueExW(Probe, Value.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

LONG WriteRegValue(HKEY RootKey, const std::wstring& Key, const std::wstring& Value, DWORD Type,
                   const std::vector<BYTE>& Data) {
  NWindows::CKey Target;
  LONG Res = Target.Open(RootKey, Key, KEY_SET_VALUE, REG_OPTION_OPEN_LINK);
  if (Res != ERROR_SUCCESS) return Res;
  return Target.SetValue(Value, Type, Data.data(), static_cast<DWORD>(Data.size()));
}

LONG CorrectRegValue(HKEY Held, const std::wstring& Where, const std::wstring& Value, DWORD Type,
                     const std::vector<BYTE>& Data) {
  if (!RegValueExists(Held, L"", Value)) return ERROR_FILE_NOT_FOUND;
  // Held may lack write rights, so WriteRegValue opens the same key again through the empty subkey
  // name, asking for KEY_SET_VALUE while the loosened access is in force.
  const LONG Res = WithKeyAccess(Held, L"", [&] { return WriteRegValue(Held, L"", Value, Type, Data); });
  if (Res == ERROR_SUCCESS) return Res;
  Log(L"Correcting registry data failed " + FormatErrorCode(static_cast<DWORD>(Res)) + L" " + Where + L" value \"" +
      Value + L"\"");
  return Res;
}

TSolveOutcome CorrectedOutcome(LONG Result) {
  return Result == ERROR_SUCCESS ? Solved() : RemovalFailed(static_cast<DWORD>(Result));
}

std::vector<BYTE> DwordData(DWORD Value) {
  const BYTE* P = reinterpret_cast<const BYTE*>(&Value);
  return std::vector<BYTE>(P, P + sizeof(Value));
}

// The size counts the closing NUL: L"ab" gives 3 characters, 6 bytes.
std::vector<BYTE> StringData(const std::wstring& Value) {
  const BYTE* P = reinterpret_cast<const BYTE*>(Value.c_str());
  return std::vector<BYTE>(P, P + (Value.size() + 1) * sizeof(wchar_t));
}

// {"a", "b"} becomes a, NUL, b, NUL, NUL, which is 10 bytes; an empty list becomes a single NUL.
std::vector<BYTE> MultiStringData(const std::vector<std::wstring>& List) {
  std::wstring Text;
  for (const auto& Item : List) {
    Text += Item;
    Text += L'\0';
  }
  return StringData(Text);  // adds the NUL that ends the list
}

std::vector<std::wstring> ParseMultiString(const std::vector<BYTE>& Data) {
  std::wstring Text(reinterpret_cast<const wchar_t*>(Data.data()), Data.size() / sizeof(wchar_t));
  std::vector<std::wstring> List;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find(L'\0', Start);
    // Data without its closing NULs is accepted: the last string then runs to the end of the text,
    // and Start moves past it, ending the loop.
    if (End == std::wstring::npos) End = Text.size();
    if (End == Start) break;  // the empty string ends the list
    List.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return List;
}
