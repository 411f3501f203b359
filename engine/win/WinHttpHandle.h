#pragma once
// Owner of one WinHTTP handle (session, connection or request). The program that uses
// it links winhttp.
#include <windows.h>
#include <winhttp.h>

namespace NWindows {

class CWinHttpHandle {
public:
  CWinHttpHandle() = default;
  explicit CWinHttpHandle(HINTERNET h) : _h(h) {}
  ~CWinHttpHandle() { Close(); }
  CWinHttpHandle(const CWinHttpHandle&) = delete;
  CWinHttpHandle& operator=(const CWinHttpHandle&) = delete;

  HINTERNET Get() const { return _h; }
  operator HINTERNET() const { return _h; }
  explicit operator bool() const { return _h != nullptr; }

  void Attach(HINTERNET h) {
    Close();
    _h = h;
  }
  void Close() {
    if (_h) WinHttpCloseHandle(_h);
    _h = nullptr;
  }

private:
  HINTERNET _h = nullptr;
};

}  // namespace NWindows
