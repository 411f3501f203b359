#pragma once
// A registry key's access list loosened for a moment: the elevated pass may have to
// change a key whose access list shuts out even administrators.
#include <windows.h>

#include <string>
#include <vector>

namespace NWindows {

// On creation saves the key's DACL and replaces it by one that allows this process's
// user everything; puts the saved DACL back when it ends (or at Restore), on every
// path. Only the DACL is touched, never owner, group or audit list. The key is Root\SubKey
// itself, a symbolic link as the link (SubKey "" : the key Root holds).
class CKeyAccessScope {
public:
  CKeyAccessScope(HKEY Root, const std::wstring& SubKey);
  ~CKeyAccessScope() { Restore(); }
  CKeyAccessScope(const CKeyAccessScope&) = delete;
  CKeyAccessScope& operator=(const CKeyAccessScope&) = delete;

  LONG Result() const { return _result; }  // ERROR_SUCCESS: the key is loosened
  bool IsGranted() const { return _result == ERROR_SUCCESS && !_saved.empty(); }

  // Puts the saved DACL back now. False when nothing is saved (never granted, or
  // already restored) or the key could no longer be opened or set, e.g. because it
  // was deleted meanwhile. The saved DACL is released in every case.
  bool Restore();

private:
  HKEY _root;
  std::wstring _subKey;
  std::vector<BYTE> _saved;  // self-relative security descriptor holding the DACL
  LONG _result = ERROR_INVALID_FUNCTION;
};

// The key's security descriptor with DACL_SECURITY_INFORMATION only.
LONG GetKeyDacl(HKEY Key, std::vector<BYTE>& Descriptor);

}  // namespace NWindows
