#pragma once
// Web addresses handed to the shell. The addresses come from core.dll, a text file a
// user can edit, so only http: and https: addresses are ever handed over: anything
// else (an empty text, a program's path, another scheme) would make the shell open a
// folder window or start a program.
#include <windows.h>

#include <string>

// True for "http://host..." and "https://host..." (scheme in any letter case).
bool IsWebAddress(const std::wstring& Address);

// Opens a web address with the hourglass shown meanwhile, no owner window; anything
// that is no web address is ignored. The shell's result is not looked at.
void OpenURL(const std::wstring& Address);
// Opens a web address from a link label: the owner window given, no hourglass.
void OpenLink(HWND Owner, const std::wstring& Address);

// The hourglass for nested waits: StartWait shows it, the matching last StopWait puts
// the default cursor back; a StopWait without a StartWait does nothing.
void StartWait();
void StopWait();
int WaitCount();
