#pragma once
// The programs' debug log (the DebugMode key below the product's key in HKLM) switched
// on while the object lives, and off again after, unless it was on before.
#include <windows.h>

#include "win/RegKey.h"

namespace vnktest {

class TDebugLog {
public:
  TDebugLog() {
    NWindows::CKey Key;
    FProductKeyExisted = Key.Open(HKEY_LOCAL_MACHINE, kProductKey, KEY_READ) == ERROR_SUCCESS;
    FExisted = Key.Open(HKEY_LOCAL_MACHINE, kDebugKey, KEY_READ) == ERROR_SUCCESS;
    if (!FExisted) Key.Create(HKEY_LOCAL_MACHINE, kDebugKey);
  }
  ~TDebugLog() {
    if (!FExisted) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kDebugKey);
    if (!FProductKeyExisted) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProductKey);
  }
  TDebugLog(const TDebugLog&) = delete;
  TDebugLog& operator=(const TDebugLog&) = delete;

private:
  static constexpr wchar_t kProductKey[] = L"SOFTWARE\\Varnokel";
  static constexpr wchar_t kDebugKey[] = L"SOFTWARE\\Varnokel\\DebugMode";
  bool FProductKeyExisted = false, FExisted = false;
};

}  // namespace vnktest
