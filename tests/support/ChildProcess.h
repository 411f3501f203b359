#pragma once
// Runs a test of this very test program in a new process: for what needs a fresh
// process (first ids) or several at once (processes sharing a file). The child test
// is named DISABLED_... so it runs only when asked for. And other processes' ids.
#include <windows.h>

#include <string>
#include <vector>

#include "base/AppFolders.h"
#include "win/Handle.h"

namespace vnktest {

// Starts this program with only the given test; the process handle, or an invalid
// one when it could not be started.
inline NWindows::CHandle StartSelfTest(const std::wstring& TestName) {
  std::wstring Cmd = L"\"" + GetModuleFileNameString() + L"\" --gtest_also_run_disabled_tests --gtest_filter=" +
                     TestName;
  STARTUPINFOW Si{sizeof(Si)};
  PROCESS_INFORMATION Pi{};
  if (!CreateProcessW(nullptr, &Cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi))
    return NWindows::CHandle();
  CloseHandle(Pi.hThread);
  return NWindows::CHandle(Pi.hProcess);
}

// Waits for the process; its exit code, or -1 when it did not end within Timeout.
inline int WaitExitCode(const NWindows::CHandle& Process, DWORD Timeout = 60000) {
  if (!Process || WaitForSingleObject(Process, Timeout) != WAIT_OBJECT_0) return -1;
  DWORD Code = 0;
  GetExitCodeProcess(Process, &Code);
  return static_cast<int>(Code);
}

inline int RunSelfTest(const std::wstring& TestName) { return WaitExitCode(StartSelfTest(TestName)); }

// The id of a process that has ended: what a writer killed half way leaves carries such an id.
inline DWORD EndedProcessId() {
  std::wstring Cmd = L"cmd.exe /c exit 0";
  STARTUPINFOW Si{sizeof(Si)};
  PROCESS_INFORMATION Pi{};
  if (!CreateProcessW(nullptr, &Cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &Si, &Pi)) return 0;
  WaitForSingleObject(Pi.hProcess, 30000);
  CloseHandle(Pi.hThread);
  CloseHandle(Pi.hProcess);
  return Pi.dwProcessId;
}

}  // namespace vnktest
