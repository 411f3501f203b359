/*
 * Keeps one notification record that adding, changing and deleting the icon all send to the shell,
 * with FAdded deciding whether a change or removal is sent.
 */
#include "TrayIcon.h"

#include <cwchar>

TTrayIcon::TTrayIcon(HWND Owner, UINT CallbackMessage, HICON Icon, const std::wstring& Hint) {
  FData.cbSize = sizeof(FData);
  FData.hWnd = Owner;
  FData.uID = 1;
  FData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  FData.uCallbackMessage = CallbackMessage;
  FData.hIcon = Icon;
  // FAdded is still false here, so this only fills in the tip that Readd then sends.
  SetHint(Hint);
  Readd();
}

TTrayIcon::~TTrayIcon() {
  if (FAdded) Shell_NotifyIconW(NIM_DELETE, &FData);
}

void TTrayIcon::SetHint(const std::wstring& Hint) {
  FHint = Hint;
  wcsncpy(FData.szTip, Hint.c_str(), ARRAYSIZE(FData.szTip) - 1);
  FData.szTip[ARRAYSIZE(FData.szTip) - 1] = L'\0';
  if (FAdded) Shell_NotifyIconW(NIM_MODIFY, &FData);
}

void TTrayIcon::Readd() { FAdded = Shell_NotifyIconW(NIM_ADD, &FData) != FALSE; }

UINT TTrayIcon::TaskbarCreatedMessage() {
  static const UINT Message = RegisterWindowMessageW(L"TaskbarCreated");
  return Message;
}
