#pragma once
// Learns without blocking the window when a started program has ended: a wait of the
// system's thread pool posts a message to the window, which then reads the exit code.
#include <windows.h>

#include "win/Handle.h"

class TProcessWatch {
public:
  // Watches Process; when it ends, Message is posted to Window with this watch as
  // wParam. Watching() tells whether the wait could be registered.
  TProcessWatch(NWindows::CHandle Process, HWND Window, UINT Message);
  // Stops watching; waits for a callback that is running.
  ~TProcessWatch();
  TProcessWatch(const TProcessWatch&) = delete;
  TProcessWatch& operator=(const TProcessWatch&) = delete;

  bool Watching() const { return FWait != nullptr; }
  // The exit code once the program has ended.
  bool GetExitCode(DWORD& Code) const;

private:
  static void CALLBACK Ended(void* Context, BOOLEAN TimedOut);

  NWindows::CHandle FProcess;
  HWND FWindow;
  UINT FMessage;
  HANDLE FWait = nullptr;
};
