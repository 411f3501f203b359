/*
 * Reads the registry's startup entries into a flat list of items. ReadStartupItems goes through
 * the keys it is given, AddStartupItems appends an item for each value name of one key, and
 * StartupDataText turns the raw bytes into text. Items therefore come in key order, and a key that
 * cannot be opened adds none.
 */
#include "detect/StartupValues.h"

#include <cstring>

#include "win/RegKey.h"

// The list is built on the first call and lives until the process ends, so callers may keep the
// reference.
const std::vector<TStartupKey>& StartupKeyList() {
  // "RunService" and "RunServiceOnce" are singular, and the letter case of each
  // sub-key is kept: both are carried into the items as they stand here.
  static const std::vector<TStartupKey> Keys = {
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunService"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServiceOnce"},
      {HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
      {HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
      {HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunService"},
      {HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServiceOnce"},
      {HKEY_USERS, L".DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {HKEY_USERS, L".DEFAULT\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
      {HKEY_USERS, L".DEFAULT\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
      {HKEY_USERS, L".DEFAULT\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunService"},
      {HKEY_USERS, L".DEFAULT\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServiceOnce"},
      {HKEY_USERS, L"S-1-5-18\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {HKEY_USERS, L"S-1-5-18\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
      {HKEY_USERS, L"S-1-5-18\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
      {HKEY_USERS, L"S-1-5-18\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunService"},
      {HKEY_USERS, L"S-1-5-18\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServiceOnce"},
      {HKEY_USERS, L"S-1-5-19\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {HKEY_USERS, L"S-1-5-19\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
      {HKEY_USERS, L"S-1-5-19\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
      {HKEY_USERS, L"S-1-5-19\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunService"},
      {HKEY_USERS, L"S-1-5-19\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServiceOnce"},
      {HKEY_USERS, L"S-1-5-20\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {HKEY_USERS, L"S-1-5-20\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
      {HKEY_USERS, L"S-1-5-20\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
      {HKEY_USERS, L"S-1-5-20\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunService"},
      {HKEY_USERS, L"S-1-5-20\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServiceOnce"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\policies\\Explorer\\Run"},
  };
  return Keys;
}

// Takes the bytes as UTF-16 whatever the three accepted types say, and leaves environment names in
// REG_EXPAND_SZ text unexpanded. Other types, such as REG_DWORD, give empty text.
std::wstring StartupDataText(DWORD Type, const std::vector<BYTE>& Data) {
  if (Type != REG_SZ && Type != REG_EXPAND_SZ && Type != REG_BINARY) return std::wstring();
  // Whole characters only: 7 bytes make 3 characters and the odd byte is left out.
  std::wstring Text(Data.size() / sizeof(wchar_t), L'\0');
  // The length comes from Text, not Data, so an odd last byte cannot run past the buffer. Empty
  // data has no first character to copy to.
  if (!Text.empty()) memcpy(&Text[0], Data.data(), Text.size() * sizeof(wchar_t));
  // Only a terminating zero is dropped: a value stored without one keeps its last
  // character, or a restore would write back a shortened command line.
  if (!Text.empty() && Text.back() == L'\0') Text.pop_back();
  // So 6 bytes holding "ab" and a zero give "ab", and 4 bytes holding just "ab" give the same. Of
  // two terminating zeros, one stays in the text.
  return Text;
}

// Appends to Items and leaves what is already there, which lets ReadStartupItems gather all keys
// in one list.
void AddStartupItems(std::vector<TStartupItem>& Items, HKEY RootKey, const std::wstring& Key) {
  NWindows::CKey K;
  // A key that is absent or closed to this user is no error; the scan goes on with the next.
  if (K.Open(RootKey, Key, KEY_READ) != ERROR_SUCCESS) return;
  std::vector<std::wstring> Names;
  K.EnumValueNames(Names);
  for (const std::wstring& Name : Names) {
    // Data starts empty and stays so when the query below fails or the type is not text. The item
    // is listed all the same, so its name can still be matched.
    TStartupItem Item{RootKey, Key, Name, std::wstring()};
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
    if (K.QueryValue(Name, Type, Data) == ERROR_SUCCESS) Item.Data = StartupDataText(Type, Data);
    Items.push_back(std::move(Item));
  }
}

std::vector<TStartupItem> ReadStartupItems(const std::vector<TStartupKey>& Keys) {
  std::vector<TStartupItem> Items;
  // RootKey and SubKey go into the items unchanged, so each item tells which key it came from.
  for (const TStartupKey& K : Keys) AddStartupItems(Items, K.RootKey, K.SubKey);
  return Items;
}
