/*
 * Splits the process's command line into arguments, looks for switches among them and passes two
 * of them on to a window that is already open.
 */
#include "CommandLine.h"

#include <shellapi.h>

#include "base/Logger.h"

const wchar_t kMainWindowClass[] = L"TVarnokelMainForm";

std::vector<std::wstring> CommandLineArgs() {
  std::vector<std::wstring> Args;
  int Count = 0;
  LPWSTR* Argv = CommandLineToArgvW(GetCommandLineW(), &Count);
  if (!Argv) return Args;
  for (int I = 1; I < Count; ++I) Args.emplace_back(Argv[I]);
  // The pointers and the strings they lead to are one allocation, so a single LocalFree releases
  // them all.
  LocalFree(Argv);
  return Args;
}

bool HasSwitch(const std::vector<std::wstring>& Args, const wchar_t* Switch) {
  for (const std::wstring& Arg : Args)
    if (CompareStringOrdinal(Arg.c_str(), -1, Switch, -1, TRUE) == CSTR_EQUAL) return true;
  return false;
}

void ForwardToWindow(HWND Window, const std::vector<std::wstring>& Args) {
  for (const std::wstring& Arg : Args) {
    UINT Message = 0;
    if (Arg == L"-scan_schedule")
      Message = WM_SCAN_SCHEDULE;
    else if (Arg == L"-update")
      Message = WM_UPDATE;
    else
      continue;
    DWORD_PTR Result = 0;
    // The timeout counts for each message, so two switches can take up to 60 seconds; after a
    // failure the next argument is still sent.
    if (!SendMessageTimeoutW(Window, Message, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kForwardTimeoutMs, &Result))
      LogFmt(L"Forwarding %s to the open window failed: %s", Arg, FormatErrorCode(GetLastError()));
  }
  PostMessageW(Window, WM_SHOW_APP, 0, 0);
}
