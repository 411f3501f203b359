#pragma once
// Web addresses handed to the shell. The addresses come from core.dll, a text file a
// user can edit, so only http: and https: addresses are ever handed over: anything
// else (an empty text, a program's path, another scheme) would make the shell open a
// folder window or start a program.
#include <windows.h>

#include <string>

// The shell's execute operation (ShellExecuteW). Tests put a recorder in its place;
// nullptr puts the system's back.
using TShellOpenFunc = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
void SetShellOpenFunc(TShellOpenFunc Func);
// Hands File to the shell's Verb with no parameters and no folder; the shell's result.
HINSTANCE ShellOpen(HWND Owner, const wchar_t* Verb, const std::wstring& File, int Show);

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
