#pragma once
// Owner of one CNG symmetric key (BCRYPT_KEY_HANDLE); the key material is wiped by
// CNG when the key is destroyed.
#include <windows.h>
#include <bcrypt.h>

#include "win/CngAlgorithm.h"

namespace NWindows {

class CCngKey {
public:
  CCngKey() = default;
  ~CCngKey() { Close(); }
  CCngKey(const CCngKey&) = delete;
  CCngKey& operator=(const CCngKey&) = delete;

  NTSTATUS Generate(const CCngAlgorithm& Alg, const BYTE* Secret, ULONG SecretSize);
  void Close();

  BCRYPT_KEY_HANDLE Get() const { return _h; }
  explicit operator bool() const { return _h != nullptr; }

private:
  BCRYPT_KEY_HANDLE _h = nullptr;
};

}  // namespace NWindows
