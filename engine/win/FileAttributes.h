#pragma once
// The attributes of one file or folder, loosened for a write or a delete and put back
// on every path. Read-only refuses a write, a replace and a delete; hidden and system
// make a replacing open fail. A file that stayed must keep the protection its owner
// gave it, whether or not the change went through.
#include <windows.h>

#include <string>

namespace NWindows {

class CFileAttributesScope {
public:
  static constexpr DWORD Blocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

  // Remembers Path's attributes and clears those that block a change. Nothing is put
  // back for a path that cannot be read, nor when there was nothing to clear.
  explicit CFileAttributesScope(std::wstring Path) : _path(std::move(Path)) {
    _attributes = ::GetFileAttributesW(_path.c_str());
    if (_attributes == INVALID_FILE_ATTRIBUTES || !(_attributes & Blocking)) return;
    // A failure leaves the attributes as found: nothing to put back. The caller's
    // change then fails on its own and reports why.
    const DWORD Loose = _attributes & ~Blocking;
    _loosened = ::SetFileAttributesW(_path.c_str(), Loose ? Loose : FILE_ATTRIBUTE_NORMAL) != FALSE;
    _failed = !_loosened;
  }
  ~CFileAttributesScope() { Restore(); }
  CFileAttributesScope(const CFileAttributesScope&) = delete;
  CFileAttributesScope& operator=(const CFileAttributesScope&) = delete;

  // The attributes as found (INVALID_FILE_ATTRIBUTES when they could not be read).
  DWORD Attributes() const { return _attributes; }
  // True when the blocking attributes were there and could not be cleared.
  bool Failed() const { return _failed; }
  // The file was deleted or moved away: there is nothing to put back.
  void Gone() { _loosened = false; }
  // Puts the attributes back now rather than at the end of the scope.
  void Restore() {
    if (_loosened) ::SetFileAttributesW(_path.c_str(), _attributes);
    _loosened = false;
  }

private:
  std::wstring _path;
  DWORD _attributes = INVALID_FILE_ATTRIBUTES;
  bool _loosened = false;
  bool _failed = false;
};

}  // namespace NWindows
