#include "system/Restart.h"

#include <windows.h>

#include <atomic>

#include "win/Token.h"

namespace {

std::atomic<bool> NeedRestartFlag{false};
TMessageBoxFunc GMessageBox = nullptr;
TExitWindowsFunc GExitWindows = nullptr;

const wchar_t* const WarningText = L"Warning";
const wchar_t* const NeedToRestartText =
    L"Varnokel needs to restart your computer to complete cleaning process. Please save all unsaved documents. "
    L"Are you ready for computer restart?";

// Major reason "application" (SHTDN_REASON_MAJOR_APPLICATION).
const DWORD RestartReason = 0x40000;

}  // namespace

void SetRestartFuncs(TMessageBoxFunc MessageBox, TExitWindowsFunc ExitWindows) {
  GMessageBox = MessageBox;
  GExitWindows = ExitWindows;
}

void SetNeedRestart() { NeedRestartFlag = true; }
bool NeedRestart() { return NeedRestartFlag; }

bool AskForRestart() {
  if (!NeedRestartFlag) return true;
  TMessageBoxFunc Ask = GMessageBox ? GMessageBox : ::MessageBoxW;
  TExitWindowsFunc Restart = GExitWindows ? GExitWindows : ::ExitWindowsEx;
  if (Ask(nullptr, NeedToRestartText, WarningText, MB_YESNO | MB_ICONWARNING) != IDYES) return true;
  NWindows::CPrivilegeScope Shutdown(L"SeShutdownPrivilege");
  if (!Shutdown.IsEnabled()) return false;
  return Restart(EWX_REBOOT, RestartReason) != FALSE;
}
