#pragma once
// The process behind a running service. A service reports stopped a little before its
// process has ended, and until then the process holds its program's folder, which a
// test wants to delete.
#include <windows.h>

#include "win/Handle.h"

namespace vnktest {

// The running service's process, to wait for; invalid when the service has none.
inline NWindows::CHandle ServiceProcess(SC_HANDLE Service) {
  SERVICE_STATUS_PROCESS Status{};
  DWORD Size = 0;
  if (!QueryServiceStatusEx(Service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&Status), sizeof(Status),
                            &Size) ||
      Status.dwProcessId == 0)
    return NWindows::CHandle();
  return NWindows::CHandle(OpenProcess(SYNCHRONIZE, FALSE, Status.dwProcessId));
}

}  // namespace vnktest
