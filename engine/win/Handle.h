/*
 * Owns a Win32 handle that can be moved but not copied: Attach and the destructor close the held
 * one, while Detach gives it up unclosed. Null and INVALID_HANDLE_VALUE both count as empty.
 */
#pragma once
// Owner of one kernel handle; closes it on every path.
#include <windows.h>

namespace NWindows {

class CHandle {
public:
  CHandle() = default;
  explicit CHandle(HANDLE h) : _h(h) {}
  ~CHandle() { Close(); }
  CHandle(const CHandle&) = delete;
  CHandle& operator=(const CHandle&) = delete;
  CHandle(CHandle&& o) noexcept : _h(o.Detach()) {}
  CHandle& operator=(CHandle&& o) noexcept {
    if (this != &o) Attach(o.Detach());
    return *this;
  }

  bool IsValid() const { return _h != nullptr && _h != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return IsValid(); }
  HANDLE Get() const { return _h; }
  operator HANDLE() const { return _h; }

  // h must not be the handle already held: that one is closed before h is stored.
  void Attach(HANDLE h) {
    Close();
    _h = h;
  }
  HANDLE Detach() {
    HANDLE h = _h;
    _h = nullptr;
    return h;
  }
  bool Close() {
    if (!IsValid()) {
      _h = nullptr;
      return true;
    }
    BOOL ok = ::CloseHandle(_h);
    _h = nullptr;
    return ok != FALSE;
  }

private:
  HANDLE _h = nullptr;
};

}  // namespace NWindows
