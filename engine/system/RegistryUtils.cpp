#include "system/RegistryUtils.h"

#include "base/Logger.h"
#include "system/FolderChain.h"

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

LONG OpenKeyAsItself(HKEY RootKey, const std::wstring& SubKey, NWindows::CKey& Key, bool Create) {
  Key.Close();
  NWindows::CKey Held;
  HKEY At = RootKey;
  std::wstring AtName;  // empty for a predefined root, whose name the system does not give
  for (size_t Start = 0; Start < SubKey.size();) {
    size_t End = SubKey.find(L'\\', Start);
    if (End == std::wstring::npos) End = SubKey.size();
    const std::wstring Part = SubKey.substr(Start, End - Start);
    Start = End + 1;
    if (Part.empty()) continue;
    NWindows::CKey Next;
    LONG Res = Next.Open(At, Part, MAXIMUM_ALLOWED, REG_OPTION_OPEN_LINK);
    // A key that grants this process nothing is still held, with no access at all: what
    // is done to it later opens it again with the access it needs (loosened if need be),
    // and the keys below it open inside it as they would by their path.
    if (Res == ERROR_ACCESS_DENIED) Res = Next.Open(At, Part, 0, REG_OPTION_OPEN_LINK);
    if (Res == ERROR_FILE_NOT_FOUND && Create) {
      Res = Next.Create(At, Part, MAXIMUM_ALLOWED, nullptr, REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK);
      // A system that takes no such option when it makes a key: what was made or opened
      // is checked below all the same.
      if (Res == ERROR_INVALID_PARAMETER) Res = Next.Create(At, Part, MAXIMUM_ALLOWED);
    }
    if (Res != ERROR_SUCCESS) return Res;
    const std::wstring Name = Next.FullName(), Own = L"\\" + Part;
    const bool Itself =
        AtName.empty() ? Name.size() > Own.size() && _wcsicmp(Name.c_str() + Name.size() - Own.size(), Own.c_str()) == 0
                       : _wcsicmp(Name.c_str(), (AtName + Own).c_str()) == 0;
    bool Link = false;
    if (!Itself || (Next.IsSymbolicLink(Link) == ERROR_SUCCESS && Link)) return kErrorLinkInPath;
    Held = std::move(Next);
    At = Held;
    AtName = Name;
  }
  if (!Held.IsOpen()) return ERROR_INVALID_NAME;
  Key = std::move(Held);
  return ERROR_SUCCESS;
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
  if (Key.Open(RootKey, SubKey, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, REG_OPTION_OPEN_LINK) != ERROR_SUCCESS)
    return false;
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
