#pragma once
// A handle of the service control manager or of one service; closed on every path.
#include <windows.h>

namespace NWindows {

class CServiceHandle {
public:
  CServiceHandle() = default;
  explicit CServiceHandle(SC_HANDLE h) : _h(h) {}
  ~CServiceHandle() { Close(); }
  CServiceHandle(const CServiceHandle&) = delete;
  CServiceHandle& operator=(const CServiceHandle&) = delete;

  bool IsValid() const { return _h != nullptr; }
  explicit operator bool() const { return IsValid(); }
  operator SC_HANDLE() const { return _h; }

  void Attach(SC_HANDLE h) {
    Close();
    _h = h;
  }
  void Close() {
    if (_h) ::CloseServiceHandle(_h);
    _h = nullptr;
  }

private:
  SC_HANDLE _h = nullptr;
};

}  // namespace NWindows
