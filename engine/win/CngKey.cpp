#include "win/CngKey.h"

namespace NWindows {

NTSTATUS CCngKey::Generate(const CCngAlgorithm& Alg, const BYTE* Secret, ULONG SecretSize) {
  Close();
  // CNG allocates the key object itself (Windows 7 and later).
  return BCryptGenerateSymmetricKey(Alg.Get(), &_h, nullptr, 0, const_cast<PUCHAR>(Secret), SecretSize, 0);
}

void CCngKey::Close() {
  if (_h) BCryptDestroyKey(_h);
  _h = nullptr;
}

}  // namespace NWindows
