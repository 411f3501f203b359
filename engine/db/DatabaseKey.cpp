// The database key: a setting of the product configuration with a documented default.
#include <windows.h>

#include <mutex>
#include <vector>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "db/Database.h"

namespace {

const wchar_t kDefaultPassword[] = L"Pq7!wLmz#8rTb2e";
// A setting longer than this is no key but a damaged file.
const size_t kMaxPasswordChars = 1u << 16;

std::mutex gPasswordLock;
std::string gPasswordOverride;

std::wstring CoreFileName() { return GetAppFolder() + L"core.dll"; }

}  // namespace

std::string DatabasePassword() {
  {
    std::lock_guard<std::mutex> Guard(gPasswordLock);
    if (!gPasswordOverride.empty()) return gPasswordOverride;
  }
  // Read whole, however long: a key cut short would open nothing. The profile call
  // fills the buffer up to one character less than its size when the text is longer.
  std::vector<wchar_t> Buf(256);
  DWORD Len;
  for (;;) {
    Len = GetPrivateProfileStringW(L"SYSTEM", L"DatabasePassword", kDefaultPassword, Buf.data(),
                                   static_cast<DWORD>(Buf.size()), CoreFileName().c_str());
    if (Len + 1 < Buf.size() || Buf.size() >= kMaxPasswordChars) break;
    SecureZeroMemory(Buf.data(), Buf.size() * sizeof(wchar_t));
    Buf.resize(Buf.size() * 4);
  }
  std::wstring Text(Buf.data(), Len);
  SecureZeroMemory(Buf.data(), Buf.size() * sizeof(wchar_t));
  if (Text.empty()) Text = kDefaultPassword;  // an empty setting is no key
  // The key is 8-bit text in the system code page, as the archives' ZIP password is.
  std::string Password = ToCodePage(Text, CP_ACP);
  SecureZeroMemory(&Text[0], Text.size() * sizeof(wchar_t));
  return Password;
}

void SetDatabasePassword(const std::string& Password) {
  std::lock_guard<std::mutex> Guard(gPasswordLock);
  gPasswordOverride = Password;
}
