/*
 * Screens an address before the shell sees it, and keeps the hourglass count. OpenURL and OpenLink
 * both ask IsWebAddress first; ShellOpen itself checks nothing, so whoever calls it directly
 * answers for what it passes.
 */
#include "Links.h"

#include <shellapi.h>

namespace {

int gWaitCount = 0;
TShellOpenFunc gShellOpen = nullptr;

bool HasScheme(const std::wstring& Address, const wchar_t* Scheme) {
  const size_t Len = wcslen(Scheme);
  return Address.size() > Len &&
         CompareStringOrdinal(Address.c_str(), static_cast<int>(Len), Scheme, static_cast<int>(Len), TRUE) ==
             CSTR_EQUAL &&
         Address[Len] != L'/';  // a host must follow
}

}  // namespace

void SetShellOpenFunc(TShellOpenFunc Func) { gShellOpen = Func; }

HINSTANCE ShellOpen(HWND Owner, const wchar_t* Verb, const std::wstring& File, int Show) {
  return (gShellOpen ? gShellOpen : ShellExecuteW)(Owner, Verb, File.c_str(), nullptr, nullptr, Show);
}

bool IsWebAddress(const std::wstring& Address) {
  for (wchar_t C : Address)
    if (C <= L' ') return false;  // blanks and control characters make no single address
  return HasScheme(Address, L"http://") || HasScheme(Address, L"https://");
}

void OpenURL(const std::wstring& Address) {
  if (!IsWebAddress(Address)) return;
  StartWait();
  ShellOpen(nullptr, L"Open", Address, SW_SHOWNORMAL);
  StopWait();
}

void OpenLink(HWND Owner, const std::wstring& Address) {
  if (!IsWebAddress(Address)) return;
  ShellOpen(Owner, L"open", Address, SW_SHOW);
}

void StartWait() {
  ++gWaitCount;
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void StopWait() {
  if (gWaitCount <= 0) return;
  // Two nested waits: the first StopWait takes 2 to 1 and leaves the hourglass.
  if (--gWaitCount == 0) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

int WaitCount() { return gWaitCount; }
