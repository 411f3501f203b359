#include "win/CngKey.h"

namespace NWindows {

NTSTATUS CCngKey::Generate(const CCngAlgorithm& Alg, const BYTE* Secret, ULONG SecretSize) {
  Close();
  // CNG allocates the key object itself (Windows 7 and later).
  return BCryptGenerateSymmetricKey(Alg.Get(), &_h, nullptr, 0, const_cast<PUCHAR>(Secret), SecretSize, 0);
}

NTSTATUS CCngKey::GeneratePair(const CCngAlgorithm& Alg, ULONG Bits) {
  Close();
  NTSTATUS Status = BCryptGenerateKeyPair(Alg.Get(), &_h, Bits, 0);
  if (BCRYPT_SUCCESS(Status)) Status = BCryptFinalizeKeyPair(_h, 0);
  // A pair that could not be finalised cannot be used: no half-made key is kept.
  if (!BCRYPT_SUCCESS(Status)) Close();
  return Status;
}

NTSTATUS CCngKey::ImportPair(const CCngAlgorithm& Alg, const wchar_t* BlobType, const BYTE* Blob, ULONG BlobSize) {
  Close();
  return BCryptImportKeyPair(Alg.Get(), nullptr, BlobType, &_h, const_cast<PUCHAR>(Blob), BlobSize, 0);
}

void CCngKey::Attach(BCRYPT_KEY_HANDLE Key) {
  Close();
  _h = Key;
}

void CCngKey::Close() {
  if (_h) BCryptDestroyKey(_h);
  _h = nullptr;
}

}  // namespace NWindows
