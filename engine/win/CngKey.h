#pragma once
// Owner of one CNG key (BCRYPT_KEY_HANDLE): a symmetric key, or an RSA key pair or
// public key; the key material is wiped by CNG when the key is destroyed.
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
  // A new key pair of Bits bits, finalised and ready to sign.
  NTSTATUS GeneratePair(const CCngAlgorithm& Alg, ULONG Bits);
  // A key pair or public key from an exported blob of BlobType (BCRYPT_RSAPUBLIC_BLOB...).
  NTSTATUS ImportPair(const CCngAlgorithm& Alg, const wchar_t* BlobType, const BYTE* Blob, ULONG BlobSize);
  // Takes over a key made elsewhere (such as by crypt32 from a certificate's key).
  void Attach(BCRYPT_KEY_HANDLE Key);
  void Close();

  BCRYPT_KEY_HANDLE Get() const { return _h; }
  explicit operator bool() const { return _h != nullptr; }

private:
  BCRYPT_KEY_HANDLE _h = nullptr;
};

}  // namespace NWindows
