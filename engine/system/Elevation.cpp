/*
 * Starts a program through the shell with a request for elevation, then lets the caller wait for
 * its exit code. The process handle that RunElevated hands out is what WaitForProgramEnd takes.
 */
#include "system/Elevation.h"

#include <versionhelpers.h>

#include "base/Logger.h"

namespace {

TShellExecuteExFunc GShellExecuteEx = nullptr;

// The folder part of a file name, with its trailing backslash (or colon).
std::wstring FolderOf(const std::wstring& FileName) {
  // "C:\Tools\a.exe" gives "C:\Tools\"; a bare "a.exe" gives an empty string.
  size_t Pos = FileName.find_last_of(L"\\:");
  return Pos == std::wstring::npos ? std::wstring() : FileName.substr(0, Pos + 1);
}

}  // namespace

void SetShellExecuteExFunc(TShellExecuteExFunc Func) { GShellExecuteEx = Func; }

bool RunElevated(const std::wstring& FileName, NWindows::CHandle* Process, const std::wstring& Parameters) {
  const std::wstring Verb = IsWindowsVistaOrGreater() ? L"runas" : L"open";
  const std::wstring Folder = FolderOf(FileName);
  SHELLEXECUTEINFOW Info = {};
  Info.cbSize = sizeof(Info);
  // Without SEE_MASK_NOCLOSEPROCESS the shell returns no process handle, so it is asked for only
  // when the caller wants one.
  Info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | (Process ? SEE_MASK_NOCLOSEPROCESS : 0);
  Info.lpVerb = Verb.c_str();
  Info.lpFile = FileName.c_str();
  Info.lpParameters = Parameters.c_str();
  Info.lpDirectory = Folder.c_str();
  Info.nShow = SW_SHOW;
  TShellExecuteExFunc Execute = GShellExecuteEx ? GShellExecuteEx : ::ShellExecuteExW;
  if (!Execute(&Info)) {
    // Read before any logging, which could overwrite the thread's last error.
    DWORD Err = ::GetLastError();
    Log(L"RunElevated: ShellExecuteEx failed " + FormatErrorCode(Err) + L" Name: " + FileName);
    Log(L"info.lpVerb: " + Verb);
    Log(L"hInst " + std::to_wstring(reinterpret_cast<INT_PTR>(Info.hInstApp)));
    return false;
  }
  if (Process) Process->Attach(Info.hProcess);
  return true;
}

bool WaitForProgramEnd(HANDLE Process, DWORD Timeout, DWORD& ExitCode) {
  // A timeout and a failed wait both give false and leave ExitCode untouched.
  if (::WaitForSingleObject(Process, Timeout) != WAIT_OBJECT_0) return false;
  return ::GetExitCodeProcess(Process, &ExitCode) != FALSE;
}
