/*
 * Holds a process-wide restart flag and turns it into a prompt and a reboot request. The flag is
 * atomic, so different threads may set it; the two replaceable function pointers are plain and
 * need setting before another thread can ask.
 */
#include "system/Restart.h"

#include <windows.h>

#include <atomic>

#include "system/SystemTexts.h"
#include "win/Token.h"

namespace {

std::atomic<bool> NeedRestartFlag{false};
TMessageBoxFunc GMessageBox = nullptr;
TExitWindowsFunc GExitWindows = nullptr;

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
  const std::wstring Text = LangText(txtNeedToRestart), Caption = LangText(txtWarning);
  if (Ask(nullptr, Text.c_str(), Caption.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) return true;
  // ExitWindowsEx needs this privilege enabled in the token, so the scope object has to live until
  // the request has returned.
  NWindows::CPrivilegeScope Shutdown(L"SeShutdownPrivilege");
  if (!Shutdown.IsEnabled()) return false;
  return Restart(EWX_REBOOT, RestartReason) != FALSE;
}
