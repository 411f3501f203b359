#pragma once
// A boundary descriptor and the private object namespace made within it: names in the
// namespace ("<prefix>\<name>") are reached only by a process whose token holds every
// SID of the boundary, so no one outside it can take such a name first.
#include <windows.h>

namespace NWindows {

class CBoundaryDescriptor {
public:
  CBoundaryDescriptor() = default;
  ~CBoundaryDescriptor() {
    if (_h) ::DeleteBoundaryDescriptor(_h);
  }
  CBoundaryDescriptor(const CBoundaryDescriptor&) = delete;
  CBoundaryDescriptor& operator=(const CBoundaryDescriptor&) = delete;

  // False when the system makes none.
  bool Create(const wchar_t* Name) {
    _h = ::CreateBoundaryDescriptorW(Name, 0);
    return _h != nullptr;
  }
  bool AddSid(PSID Sid) { return ::AddSIDToBoundaryDescriptor(&_h, Sid) != FALSE; }
  HANDLE Get() const { return _h; }

private:
  HANDLE _h = nullptr;
};

class CPrivateNamespace {
public:
  CPrivateNamespace() = default;
  // Lets go of the namespace; it goes when no process holds it any more.
  ~CPrivateNamespace() {
    if (_h) ::ClosePrivateNamespace(_h, 0);
  }
  CPrivateNamespace(const CPrivateNamespace&) = delete;
  CPrivateNamespace& operator=(const CPrivateNamespace&) = delete;

  // Makes the namespace; false with the system's last error (ERROR_ALREADY_EXISTS when
  // another process holds it: Open it then).
  bool Create(SECURITY_ATTRIBUTES* Security, const CBoundaryDescriptor& Boundary, const wchar_t* Prefix) {
    _h = ::CreatePrivateNamespaceW(Security, Boundary.Get(), Prefix);
    return _h != nullptr;
  }
  bool Open(const CBoundaryDescriptor& Boundary, const wchar_t* Prefix) {
    _h = ::OpenPrivateNamespaceW(Boundary.Get(), Prefix);
    return _h != nullptr;
  }

private:
  HANDLE _h = nullptr;
};

}  // namespace NWindows
