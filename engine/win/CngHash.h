#pragma once
// Owner of one CNG hash object (BCRYPT_HASH_HANDLE): data is added piece by piece and
// the digest taken once at the end.
#include <windows.h>
#include <bcrypt.h>

#include <string>

#include "win/CngAlgorithm.h"

namespace NWindows {

class CCngHash {
public:
  CCngHash() = default;
  ~CCngHash() { Close(); }
  CCngHash(const CCngHash&) = delete;
  CCngHash& operator=(const CCngHash&) = delete;

  NTSTATUS Create(const CCngAlgorithm& Alg);
  NTSTATUS Update(const void* Data, ULONG Size);
  // The digest; the object cannot take more data afterwards.
  NTSTATUS Finish(std::string& Digest);
  void Close();

  explicit operator bool() const { return _h != nullptr; }

private:
  BCRYPT_HASH_HANDLE _h = nullptr;
  ULONG _size = 0;
};

}  // namespace NWindows
