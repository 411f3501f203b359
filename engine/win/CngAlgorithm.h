#pragma once
// Owner of one CNG algorithm provider (BCRYPT_ALG_HANDLE).
#include <windows.h>
#include <bcrypt.h>

#include <string>

namespace NWindows {

class CCngAlgorithm {
public:
  CCngAlgorithm() = default;
  ~CCngAlgorithm() { Close(); }
  CCngAlgorithm(const CCngAlgorithm&) = delete;
  CCngAlgorithm& operator=(const CCngAlgorithm&) = delete;

  // Flags: 0, or BCRYPT_ALG_HANDLE_HMAC_FLAG for a keyed hash.
  NTSTATUS Open(const wchar_t* AlgId, ULONG Flags = 0);
  NTSTATUS SetProperty(const wchar_t* Name, const std::wstring& Value);
  void Close();

  BCRYPT_ALG_HANDLE Get() const { return _h; }
  explicit operator bool() const { return _h != nullptr; }

private:
  BCRYPT_ALG_HANDLE _h = nullptr;
};

}  // namespace NWindows
