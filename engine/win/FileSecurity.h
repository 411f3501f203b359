#pragma once
// The security descriptor (owner and access list) of a file or folder held open, read
// through a handle of its own to that very object, so no name is resolved again; freed
// on every path.
#include <windows.h>

namespace NWindows {

class CFileSecurity {
public:
  CFileSecurity() = default;
  ~CFileSecurity() { Free(); }
  CFileSecurity(const CFileSecurity&) = delete;
  CFileSecurity& operator=(const CFileSecurity&) = delete;

  // Reads the owner and the DACL of what Held has open. Held needs no READ_CONTROL: the
  // object it holds is opened again for that. ERROR_SUCCESS or the system's error.
  DWORD Read(HANDLE Held);
  PSECURITY_DESCRIPTOR Get() const { return _sd; }

private:
  void Free();
  PSECURITY_DESCRIPTOR _sd = nullptr;
};

}  // namespace NWindows
