#pragma once
// Starting the scanner again with administrator rights: work that needs them is never
// done in the window's process.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "win/Handle.h"

// Starts FileName with administrator rights and without arguments, in its own folder.
// True when the program started. With Process given, it receives the started program's
// handle so the caller can wait for its end and exit code (WaitForProgramEnd). A
// failure (also a declined elevation prompt) is logged and gives false.
bool RunElevated(const std::wstring& FileName, NWindows::CHandle* Process = nullptr,
                 const std::wstring& Parameters = std::wstring());

// Waits up to Timeout ms (INFINITE allowed) for a started program to end. True, with
// its exit code, when it ended in time.
bool WaitForProgramEnd(HANDLE Process, DWORD Timeout, DWORD& ExitCode);

// Stands in for ShellExecuteExW, so that tests can play a user who declines the
// elevation prompt; nullptr puts the system's call back.
using TShellExecuteExFunc = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
void SetShellExecuteExFunc(TShellExecuteExFunc Func);
