#pragma once
// A security descriptor built from its text form (SDDL), freed on every path.
#include <windows.h>
#include <sddl.h>

#include <string>

namespace NWindows {

class CSddlSecurityDescriptor {
public:
  CSddlSecurityDescriptor() = default;
  ~CSddlSecurityDescriptor() { Free(); }
  CSddlSecurityDescriptor(const CSddlSecurityDescriptor&) = delete;
  CSddlSecurityDescriptor& operator=(const CSddlSecurityDescriptor&) = delete;

  // False with the system's last error when the text is no valid descriptor.
  bool FromString(const std::wstring& Sddl) {
    Free();
    return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(Sddl.c_str(), SDDL_REVISION_1, &_sd,
                                                                 nullptr) != FALSE;
  }
  PSECURITY_DESCRIPTOR Get() const { return _sd; }

private:
  void Free() {
    if (_sd) ::LocalFree(_sd);
    _sd = nullptr;
  }
  PSECURITY_DESCRIPTOR _sd = nullptr;
};

}  // namespace NWindows
