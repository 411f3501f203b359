#pragma once
// Removals that can only finish at the next system start (a file scheduled for
// deletion) ask for a restart once the work is done.
#include <windows.h>

// Set in the process that solved such an item; never cleared.
void SetNeedRestart();
bool NeedRestart();

// When a restart is needed, asks the user whether to restart now and on Yes requests
// it. True when nothing was needed, the user said No, or the request was accepted.
bool AskForRestart();

// Stand-ins for the prompt and the restart request, so that tests can answer the one
// and see the other without restarting the system; nullptr puts the system's back.
using TMessageBoxFunc = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
using TExitWindowsFunc = BOOL(WINAPI*)(UINT, DWORD);
void SetRestartFuncs(TMessageBoxFunc MessageBox, TExitWindowsFunc ExitWindows);
