#pragma once
// A scanner window that the test did not start itself (the service started its
// program in the user's session): found by its class on the test's desktop, read
// through its controls, and closed the program's own way. Its process never outlives
// the test: at the end it is closed, and only a program that does not end on that is
// terminated.
#include <windows.h>

#include <string>

#include "CommandLine.h"
#include "MainForm.h"
#include "TestSupport.h"
#include "resource.h"
#include "win/Handle.h"

namespace vnktest {

class TScannerWindow {
public:
  TScannerWindow() = default;
  ~TScannerWindow() {
    if (FProcess && WaitForSingleObject(FProcess, 0) == WAIT_TIMEOUT && !Close()) {
      TerminateProcess(FProcess, 1);
      WaitForSingleObject(FProcess, 10000);
    }
  }
  TScannerWindow(const TScannerWindow&) = delete;
  TScannerWindow& operator=(const TScannerWindow&) = delete;

  // Waits for a scanner window to open; false when none did in time.
  bool WaitForOpen() {
    if (!WaitUntil([&] { return (FWindow = FindWindowW(kMainWindowClass, nullptr)) != nullptr; }, 30000))
      return false;
    DWORD Id = 0;
    GetWindowThreadProcessId(FWindow, &Id);
    FProcess.Attach(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Id));
    return FProcess.IsValid();
  }

  HWND Handle() const { return FWindow; }
  HWND PageControl(int Page, int Id) const { return GetDlgItem(GetDlgItem(FWindow, IDC_PAGE_FIRST + Page), Id); }
  // Shown on its own (IsWindowVisible also asks the parents, and the window starts hidden).
  bool PageShown(int Page) const {
    return (GetWindowLongW(GetDlgItem(FWindow, IDC_PAGE_FIRST + Page), GWL_STYLE) & WS_VISIBLE) != 0;
  }
  std::wstring Heading(int Page) const {
    wchar_t Text[256] = L"";
    GetWindowTextW(PageControl(Page, IDC_PAGEHEADING), Text, 256);
    return Text;
  }
  // A click on one of its links as the mouse makes it.
  static void ClickLink(HWND Link) {
    SendMessageW(Link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(Link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
  // The program file of its process.
  std::wstring Program() const {
    wchar_t Path[MAX_PATH * 2];
    DWORD Size = MAX_PATH * 2;
    return QueryFullProcessImageNameW(FProcess, 0, Path, &Size) ? std::wstring(Path, Size) : std::wstring();
  }

  // Closes it as the system asks a window to close, and waits until the program has
  // ended; false when it did not end.
  bool Close() {
    PostMessageW(FWindow, WM_CLOSE, 0, 0);
    return WaitForSingleObject(FProcess, 30000) == WAIT_OBJECT_0;
  }

private:
  HWND FWindow = nullptr;
  NWindows::CHandle FProcess;
};

}  // namespace vnktest
