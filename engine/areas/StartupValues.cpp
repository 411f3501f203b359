#include "areas/StartupValues.h"

#include <algorithm>
#include <cstring>

#include "win/RegKey.h"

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

std::wstring StartupDataText(DWORD Type, const BYTE* Data, size_t Size) {
  if (Type != REG_SZ && Type != REG_EXPAND_SZ && Type != REG_BINARY) return std::wstring();
  std::wstring Text(Size / sizeof(wchar_t), L'\0');
  if (!Text.empty()) memcpy(&Text[0], Data, Text.size() * sizeof(wchar_t));
  // Only a terminating zero is dropped: a value stored without one keeps its last
  // character, or a restore would write back a shortened command line.
  if (!Text.empty() && Text.back() == L'\0') Text.pop_back();
  return Text;
}

void AddStartupItems(std::vector<TStartupItem>& Items, HKEY RootKey, const std::wstring& Key) {
  NWindows::CKey K;
  if (K.Open(RootKey, Key, KEY_READ) != ERROR_SUCCESS) return;
  // Name, type and data in one call per value: a Run key may hold thousands.
  DWORD MaxName = 0, MaxData = 0;
  RegQueryInfoKeyW(K, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &MaxName, &MaxData, nullptr,
                   nullptr);
  std::vector<wchar_t> Name(MaxName + 1);
  std::vector<BYTE> Data(MaxData + sizeof(wchar_t));
  for (DWORD i = 0;; ++i) {
    DWORD NameLen = static_cast<DWORD>(Name.size()), DataLen = static_cast<DWORD>(Data.size()), Type = REG_NONE;
    LONG Res = RegEnumValueW(K, i, Name.data(), &NameLen, nullptr, &Type, Data.data(), &DataLen);
    if (Res == ERROR_MORE_DATA) {
      // The value grew since the size query: make room and ask for this one again.
      Name.resize(16384);
      Data.resize(std::max<size_t>(Data.size() * 2, DataLen + sizeof(wchar_t)));
      --i;
      continue;
    }
    if (Res != ERROR_SUCCESS) break;
    Items.push_back(
        TStartupItem{RootKey, Key, std::wstring(Name.data(), NameLen), StartupDataText(Type, Data.data(), DataLen)});
  }
}

std::vector<TStartupItem> ReadStartupItems(const std::vector<TStartupKey>& Keys) {
  std::vector<TStartupItem> Items;
  for (const TStartupKey& K : Keys) AddStartupItems(Items, K.RootKey, K.SubKey);
  return Items;
}
