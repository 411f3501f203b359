/*
 * Hashes data in the order Create, Update for each piece, Finish; Create stores in _size the
 * digest length that Finish relies on.
 */
#include "win/CngHash.h"

namespace NWindows {

NTSTATUS CCngHash::Create(const CCngAlgorithm& Alg) {
  Close();
  ULONG Got = 0;
  NTSTATUS Status = BCryptGetProperty(Alg.Get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&_size),
                                      sizeof(_size), &Got, 0);
  if (!BCRYPT_SUCCESS(Status)) return Status;
  // CNG allocates the hash object itself (Windows 7 and later).
  return BCryptCreateHash(Alg.Get(), &_h, nullptr, 0, nullptr, 0, 0);
}

NTSTATUS CCngHash::Update(const void* Data, ULONG Size) {
  return BCryptHashData(_h, static_cast<PUCHAR>(const_cast<void*>(Data)), Size, 0);
}

NTSTATUS CCngHash::Finish(std::string& Digest) {
  // CNG writes straight into the string, so it first gets its full length, such as 32 bytes for
  // SHA-256; a failure leaves it empty, not full of zeros.
  Digest.assign(_size, '\0');
  NTSTATUS Status = BCryptFinishHash(_h, reinterpret_cast<PUCHAR>(&Digest[0]), _size, 0);
  if (!BCRYPT_SUCCESS(Status)) Digest.clear();
  return Status;
}

void CCngHash::Close() {
  if (_h) BCryptDestroyHash(_h);
  _h = nullptr;
}

}  // namespace NWindows
