/*
 * Reads the owner and DACL of a held object into one descriptor, replacing the one from an earlier
 * Read.
 */
#include "win/FileSecurity.h"

#include <aclapi.h>

#include "win/Handle.h"

namespace NWindows {

DWORD CFileSecurity::Read(HANDLE Held) {
  Free();
  CHandle Control(::ReOpenFile(Held, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               FILE_FLAG_BACKUP_SEMANTICS));
  if (!Control) return ::GetLastError();
  return ::GetSecurityInfo(Control, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                           nullptr, nullptr, nullptr, &_sd);
}

void CFileSecurity::Free() {
  // GetSecurityInfo allocates the descriptor for the caller, who must release it with LocalFree.
  if (_sd) ::LocalFree(_sd);
  _sd = nullptr;
}

}  // namespace NWindows
