/*
 * Checks that a text is a web address before handing it to the shell, and keeps a nesting count
 * for the hourglass cursor.
 */
#include "Links.h"

#include <shellapi.h>

namespace {

// Depth of nested waits; StopWait keeps it from going below zero.
int gWaitCount = 0;

bool HasScheme(const std::wstring& Address, const wchar_t* Scheme) {
  const size_t Len = wcslen(Scheme);
  return Address.size() > Len &&
         CompareStringOrdinal(Address.c_str(), static_cast<int>(Len), Scheme, static_cast<int>(Len), TRUE) ==
             CSTR_EQUAL &&
         Address[Len] != L'/';  // a host must follow
}

}  // namespace

bool IsWebAddress(const std::wstring& Address) {
  for (wchar_t C : Address)
    if (C <= L' ') return false;  // blanks and control characters make no single address
  return HasScheme(Address, L"http://") || HasScheme(Address, L"https://");
}

void OpenURL(const std::wstring& Address) {
  if (!IsWebAddress(Address)) return;
  StartWait();
  ShellExecuteW(nullptr, L"Open", Address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  StopWait();
}

void OpenLink(HWND Owner, const std::wstring& Address) {
  if (!IsWebAddress(Address)) return;
  ShellExecuteW(Owner, L"open", Address.c_str(), nullptr, nullptr, SW_SHOW);
}

void StartWait() {
  ++gWaitCount;
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void StopWait() {
  // An unmatched call must not cancel a later StartWait.
  if (gWaitCount <= 0) return;
  if (--gWaitCount == 0) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

int WaitCount() { return gWaitCount; }
