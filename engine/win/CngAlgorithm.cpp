/*
 * Opens, configures and closes one CNG provider handle; SetProperty needs a successful Open first.
 */
#include "win/CngAlgorithm.h"

namespace NWindows {

NTSTATUS CCngAlgorithm::Open(const wchar_t* AlgId, ULONG Flags) {
  Close();
  return BCryptOpenAlgorithmProvider(&_h, AlgId, nullptr, Flags);
}

NTSTATUS CCngAlgorithm::SetProperty(const wchar_t* Name, const std::wstring& Value) {
  // The size is in bytes and includes the null: "ChainingModeCBC" gives (15 + 1) * 2 = 32.
  return BCryptSetProperty(_h, Name, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(Value.c_str())),
                           static_cast<ULONG>((Value.size() + 1) * sizeof(wchar_t)), 0);
}

void CCngAlgorithm::Close() {
  if (_h) BCryptCloseAlgorithmProvider(_h, 0);
  _h = nullptr;
}

}  // namespace NWindows
