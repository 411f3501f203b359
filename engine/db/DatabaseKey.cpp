// The database key: a setting of the product configuration with a documented default.
#include <windows.h>

#include <mutex>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "db/Database.h"

namespace {

const wchar_t kDefaultPassword[] = L"Pq7!wLmz#8rTb2e";

std::mutex gPasswordLock;
std::string gPasswordOverride;

std::wstring CoreFileName() { return GetAppFolder() + L"core.dll"; }

}  // namespace

std::string DatabasePassword() {
  {
    std::lock_guard<std::mutex> Guard(gPasswordLock);
    if (!gPasswordOverride.empty()) return gPasswordOverride;
  }
  wchar_t Buf[256];
  DWORD Len = GetPrivateProfileStringW(L"SYSTEM", L"DatabasePassword", kDefaultPassword, Buf, 256,
                                       CoreFileName().c_str());
  if (Len == 0) {  // an empty setting is no key
    wcscpy(Buf, kDefaultPassword);
    Len = static_cast<DWORD>(wcslen(Buf));
  }
  // The key is 8-bit text in the system code page, as the archives' ZIP password is.
  std::wstring Text(Buf, Len);
  SecureZeroMemory(Buf, sizeof(Buf));
  std::string Password = ToCodePage(Text, CP_ACP);
  SecureZeroMemory(&Text[0], Text.size() * sizeof(wchar_t));
  return Password;
}

void SetDatabasePassword(const std::string& Password) {
  std::lock_guard<std::mutex> Guard(gPasswordLock);
  gPasswordOverride = Password;
}
