#include "system/RegistryUtils.h"

#include "base/Logger.h"
#include "win/RegKey.h"

namespace {

struct TRootKeyName {
  HKEY Key;
  const wchar_t* Name;
};

const TRootKeyName RootKeyNames[] = {
    {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, L"HKEY_USERS"},
    {HKEY_PERFORMANCE_DATA, L"HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, L"HKEY_CURRENT_CONFIG"},
    {HKEY_DYN_DATA, L"HKEY_DYN_DATA"},
};

}  // namespace

std::wstring RootKeyToName(HKEY RootKey) {
  for (const TRootKeyName& R : RootKeyNames)
    if (R.Key == RootKey) return R.Name;
  return std::wstring();
}

HKEY NameToRootKey(const std::wstring& Name) {
  for (const TRootKeyName& R : RootKeyNames)
    if (Name == R.Name) return R.Key;
  return HKEY_CURRENT_USER;
}

bool SetKeyAccess(HKEY RootKey, const std::wstring& SubKey, bool Grant, TSavedKeySecurity& SavedDescriptor) {
  if (Grant) {
    // Loosening a key twice into one holder would save the loosened list over the
    // original, and the restore would then keep the key open to everyone.
    if (SavedDescriptor) return false;
    auto Scope = std::make_unique<NWindows::CKeyAccessScope>(RootKey, SubKey);
    if (!Scope->IsGranted()) return false;
    SavedDescriptor = std::move(Scope);
    return true;
  }
  if (!SavedDescriptor) return false;
  bool Restored = SavedDescriptor->Restore();
  SavedDescriptor.reset();
  return Restored;
}

LONG WithKeyAccess(HKEY RootKey, const std::wstring& SubKey, const std::function<LONG()>& Change, bool* Loosened) {
  if (Loosened) *Loosened = false;
  const LONG Result = Change();
  if (Result != ERROR_ACCESS_DENIED) return Result;
  NWindows::CKeyAccessScope Access(RootKey, SubKey);
  if (!Access.IsGranted()) return Result;
  if (Loosened) *Loosened = true;
  return Change();
}

bool IsKeyEmpty(HKEY RootKey, const std::wstring& SubKey) {
  NWindows::CKey Key;
  if (Key.Open(RootKey, SubKey, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
  DWORD SubKeys = 0, Values = 0;
  if (::RegQueryInfoKeyW(Key, nullptr, nullptr, nullptr, &SubKeys, nullptr, nullptr, &Values, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
    return false;
  return SubKeys == 0 && Values == 0;
}

void FlushRegistryKey(HKEY RootKey, const std::wstring& SubKey) {
  NWindows::CKey Key;
  LONG Result = Key.Open(RootKey, SubKey, KEY_QUERY_VALUE);
  if (Result == ERROR_SUCCESS) Result = RegFlushKey(Key);
  if (Result != ERROR_SUCCESS)
    Log(L"Cannot flush the registry key " + RootKeyToName(RootKey) + L"\\" + SubKey + L": " +
        FormatErrorCode(static_cast<DWORD>(Result)));
}
