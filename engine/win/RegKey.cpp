/*
 * Works on one registry key through a single handle: Open and Create replace it, and the queries,
 * writes and listings act on whatever it holds. QueryString builds on QueryValue, which sizes its
 * buffer by asking first, and the setters share SetValue. Results are mostly Win32 error codes;
 * the two native calls return NTSTATUS instead, which DeleteSelf translates and FullName reduces
 * to an empty string on failure.
 */
#include "win/RegKey.h"

#include <winternl.h>

#include <cstring>

extern "C" NTSTATUS NTAPI NtDeleteKey(HANDLE Key);
extern "C" NTSTATUS NTAPI NtQueryKey(HANDLE Key, int InformationClass, PVOID Information, ULONG Length,
                                     PULONG ResultLength);

namespace NWindows {

// The system does not promise to clear the handle on failure; a stale value would be
// closed later as if it were ours.
LONG CKey::Open(HKEY Parent, const std::wstring& Name, REGSAM Access, DWORD Options) {
  // The old key goes first, so Parent must not be this object's own handle, and a failed open
  // leaves no key at all.
  Close();
  LONG Res = ::RegOpenKeyExW(Parent, Name.c_str(), Options, Access, &_key);
  if (Res != ERROR_SUCCESS) _key = nullptr;
  return Res;
}

LONG CKey::Create(HKEY Parent, const std::wstring& Name, REGSAM Access, DWORD* Disposition, DWORD Options) {
  Close();
  LONG Res = ::RegCreateKeyExW(Parent, Name.c_str(), 0, nullptr, Options, Access, nullptr, &_key, Disposition);
  if (Res != ERROR_SUCCESS) _key = nullptr;
  return Res;
}

LONG CKey::Close() {
  LONG Res = ERROR_SUCCESS;
  if (_key) Res = ::RegCloseKey(_key);
  _key = nullptr;
  return Res;
}

std::wstring CKey::FullName() const {
  const int KeyNameInformation = 3;
  std::vector<BYTE> Buffer(1024);
  for (int Try = 0; Try < 4; ++Try) {
    ULONG Needed = 0;
    const NTSTATUS Status =
        ::NtQueryKey(_key, KeyNameInformation, Buffer.data(), static_cast<ULONG>(Buffer.size()), &Needed);
    if (Status >= 0) {
      // The block starts with the name's length in bytes, followed by the characters without a
      // terminating NUL: a length of 36 gives 18 characters.
      ULONG Length = 0;
      memcpy(&Length, Buffer.data(), sizeof(Length));
      return std::wstring(reinterpret_cast<const wchar_t*>(Buffer.data() + sizeof(ULONG)), Length / sizeof(wchar_t));
    }
    // When the size asked for already fits, the failure has another cause and a larger buffer
    // would not help.
    if (Needed <= Buffer.size()) break;
    Buffer.resize(Needed);
  }
  return std::wstring();
}

LONG CKey::IsSymbolicLink(bool& Link) const {
  DWORD Type = 0;
  const LONG Res = ::RegQueryValueExW(_key, L"SymbolicLinkValue", nullptr, &Type, nullptr, nullptr);
  Link = Res == ERROR_SUCCESS && Type == REG_LINK;
  // A missing value is the normal answer for an ordinary key, so it yields Link false and success.
  return Res == ERROR_FILE_NOT_FOUND || Res == ERROR_SUCCESS ? ERROR_SUCCESS : Res;
}

LONG CKey::DeleteSelf() {
  const NTSTATUS Status = ::NtDeleteKey(_key);
  return Status >= 0 ? ERROR_SUCCESS : static_cast<LONG>(RtlNtStatusToDosError(Status));
}

LONG CKey::QueryValue(const std::wstring& Name, DWORD& Type, std::vector<BYTE>& Data) const {
  // The value may grow between the size query and the read: retry until it fits.
  DWORD Size = 0;
  LONG Res = ::RegQueryValueExW(_key, Name.c_str(), nullptr, &Type, nullptr, &Size);
  for (int Tries = 0; Res == ERROR_SUCCESS || Res == ERROR_MORE_DATA; ++Tries) {
    // At least one byte, because a null data pointer would turn the read into another size query.
    // An empty value still ends empty: Size 0 gives a one-byte buffer, and the read sets Size back
    // to 0.
    Data.resize(Size ? Size : 1);
    Size = static_cast<DWORD>(Data.size());
    Res = ::RegQueryValueExW(_key, Name.c_str(), nullptr, &Type, Data.data(), &Size);
    if (Res == ERROR_SUCCESS) {
      Data.resize(Size);
      return Res;
    }
    // ERROR_MORE_DATA has put the larger size in Size for the next pass; the tenth read is the
    // last.
    if (Res != ERROR_MORE_DATA || Tries > 8) break;
  }
  Data.clear();
  return Res;
}

LONG CKey::QueryString(const std::wstring& Name, std::wstring& Value) const {
  DWORD Type = 0;
  std::vector<BYTE> Data;
  LONG Res = QueryValue(Name, Type, Data);
  if (Res != ERROR_SUCCESS) return Res;
  if (Type != REG_SZ && Type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  Value.assign(reinterpret_cast<const wchar_t*>(Data.data()), Data.size() / sizeof(wchar_t));
  // Stored strings usually, but not always, carry their terminating NUL.
  while (!Value.empty() && Value.back() == L'\0') Value.pop_back();
  return ERROR_SUCCESS;
}

LONG CKey::QueryDword(const std::wstring& Name, DWORD& Value) const {
  DWORD Type = 0, Size = sizeof(Value);
  LONG Res = ::RegQueryValueExW(_key, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(&Value), &Size);
  // Four bytes of another type, such as REG_BINARY, are already in Value by now, so callers must
  // not use it after an error.
  if (Res == ERROR_SUCCESS && (Type != REG_DWORD || Size != sizeof(Value))) return ERROR_INVALID_DATA;
  return Res;
}

LONG CKey::SetValue(const std::wstring& Name, DWORD Type, const void* Data, DWORD Size) {
  return ::RegSetValueExW(_key, Name.c_str(), 0, Type, static_cast<const BYTE*>(Data), Size);
}

LONG CKey::SetString(const std::wstring& Name, const std::wstring& Value, DWORD Type) {
  // The size counts bytes and includes the NUL: "ab" is stored as 6.
  return SetValue(Name, Type, Value.c_str(), static_cast<DWORD>((Value.size() + 1) * sizeof(wchar_t)));
}

LONG CKey::SetDword(const std::wstring& Name, DWORD Value) {
  return SetValue(Name, REG_DWORD, &Value, sizeof(Value));
}

LONG CKey::DeleteValue(const std::wstring& Name) { return ::RegDeleteValueW(_key, Name.c_str()); }

LONG CKey::EnumSubKeyNames(std::vector<std::wstring>& Names) const {
  Names.clear();
  wchar_t Name[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites Len with the length found, so the full capacity is set again for each
    // index.
    DWORD Len = 256;
    LONG Res = ::RegEnumKeyExW(_key, i, Name, &Len, nullptr, nullptr, nullptr, nullptr);
    if (Res == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (Res != ERROR_SUCCESS) return Res;
    Names.emplace_back(Name, Len);
  }
}

LONG CKey::EnumValueNames(std::vector<std::wstring>& Names) const {
  Names.clear();
  std::wstring Name(16384, L'\0');  // the longest value name the registry allows
  for (DWORD i = 0;; ++i) {
    DWORD Len = static_cast<DWORD>(Name.size());
    LONG Res = ::RegEnumValueW(_key, i, &Name[0], &Len, nullptr, nullptr, nullptr, nullptr);
    if (Res == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (Res != ERROR_SUCCESS) return Res;
    Names.emplace_back(Name.data(), Len);
  }
}

}  // namespace NWindows
