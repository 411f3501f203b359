#pragma once
// The program's icon in the notification area, for the life of the window: added at
// creation, removed at destruction, and added again when the taskbar is recreated
// (Explorer restarted), which forgets every icon.
#include <windows.h>
#include <shellapi.h>

#include <string>

class TTrayIcon {
public:
  // Mouse events of the icon reach Owner as CallbackMessage with the mouse message in lParam.
  TTrayIcon(HWND Owner, UINT CallbackMessage, HICON Icon, const std::wstring& Hint);
  ~TTrayIcon();
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;

  void SetHint(const std::wstring& Hint);
  const std::wstring& Hint() const { return FHint; }
  // Adds the icon again; for the taskbar's "TaskbarCreated" message.
  void Readd();
  // Whether the shell took the icon (there may be no notification area).
  bool Added() const { return FAdded; }

  static UINT TaskbarCreatedMessage();

private:
  NOTIFYICONDATAW FData{};
  std::wstring FHint;
  bool FAdded = false;
};
