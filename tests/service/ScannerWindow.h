#pragma once
// The scanner that the test did not start itself (the service started it in the user's
// session): its process found by its program file, its window by its class on the
// test's desktop, read through its controls, and closed the program's own way. No
// copy of the program outlives the test: at the end each one still running is closed,
// and only one that does not end on that (or has no window to close) is terminated,
// unless the test leaves them open for the next of its steps (LeaveOpen).
#include <windows.h>

#include <tlhelp32.h>

#include <string>
#include <utility>
#include <vector>

#include "app/common/CommandLine.h"
#include "app/window/MainForm.h"
#include "TestSupport.h"
#include "app/window/resource.h"
#include "app/window/SettingsResource.h"
#include "win/Handle.h"

namespace vnktest {

class TScannerWindow {
public:
  explicit TScannerWindow(std::wstring Program) : FProgram(std::move(Program)) {}
  ~TScannerWindow() {
    if (FLeaveOpen) return;
    for (NWindows::CHandle& Process : Running()) {
      HWND Window = WindowOf(GetProcessId(Process));
      if (Window) PostMessageW(Window, WM_CLOSE, 0, 0);
      if (!Window || WaitForSingleObject(Process, 30000) == WAIT_TIMEOUT) {
        TerminateProcess(Process, 1);
        WaitForSingleObject(Process, 10000);
      }
    }
  }
  TScannerWindow(const TScannerWindow&) = delete;
  TScannerWindow& operator=(const TScannerWindow&) = delete;

  // Waits for a copy of the program to open its window on this desktop; false when
  // none did in time.
  bool WaitForOpen() {
    return WaitUntil(
        [&] {
          for (NWindows::CHandle& Process : Running())
            if ((FWindow = WindowOf(GetProcessId(Process))) != nullptr) {
              FProcess = std::move(Process);
              return true;
            }
          return false;
        },
        30000);
  }

  HWND Handle() const { return FWindow; }
  HWND PageControl(int Page, int Id) const { return GetDlgItem(GetDlgItem(FWindow, Page), Id); }
  // Shown on its own (IsWindowVisible also asks the parents, and the window starts hidden).
  bool PageShown(int Page) const {
    return (GetWindowLongW(GetDlgItem(FWindow, Page), GWL_STYLE) & WS_VISIBLE) != 0;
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

  // Customize, the scheduler, the scheduled scan's check clicked, Save: as a person
  // switches the scheduled scan. False when the page did not show or its check did not
  // read Was before the click.
  bool SwitchScheduledScan(bool Was) {
    ClickLink(GetDlgItem(FWindow, IDC_CUSTOMIZELABEL));
    ClickLink(PageControl(IDD_CUSTOMIZE, IDC_CONFIGURESCHEDULERLABEL));
    if (!PageShown(IDD_SCANSCHEDULE)) return false;
    HWND Check = PageControl(IDD_SCANSCHEDULE, IDC_SCANSCHEDULECHECKBOX);
    if (SendMessageW(Check, BM_GETCHECK, 0, 0) != (Was ? BST_CHECKED : BST_UNCHECKED)) return false;
    SendMessageW(Check, BM_CLICK, 0, 0);
    SendMessageW(PageControl(IDD_SCANSCHEDULE, IDC_SCANSCHEDULESAVEBUTTON), BM_CLICK, 0, 0);
    return true;
  }

  void LeaveOpen() { FLeaveOpen = true; }

  // Closes it as the system asks a window to close, and waits until the program has
  // ended; false when it did not end.
  bool Close() {
    PostMessageW(FWindow, WM_CLOSE, 0, 0);
    return WaitForSingleObject(FProcess, 30000) == WAIT_OBJECT_0;
  }

private:
  // The running copies of the program.
  std::vector<NWindows::CHandle> Running() const {
    std::vector<NWindows::CHandle> Found;
    NWindows::CHandle Snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W Entry{sizeof(Entry)};
    for (BOOL More = Snapshot.IsValid() && Process32FirstW(Snapshot, &Entry); More; More = Process32NextW(Snapshot, &Entry)) {
      NWindows::CHandle Process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                                            FALSE, Entry.th32ProcessID));
      wchar_t Path[MAX_PATH * 2];
      DWORD Size = MAX_PATH * 2;
      if (Process && QueryFullProcessImageNameW(Process, 0, Path, &Size) &&
          CompareStringOrdinal(Path, Size, FProgram.c_str(), -1, TRUE) == CSTR_EQUAL &&
          WaitForSingleObject(Process, 0) == WAIT_TIMEOUT)
        Found.push_back(std::move(Process));
    }
    return Found;
  }
  // The process's scanner window on this desktop, if it has one.
  static HWND WindowOf(DWORD ProcessId) {
    for (HWND Window = nullptr; (Window = FindWindowExW(nullptr, Window, kMainWindowClass, nullptr)) != nullptr;) {
      DWORD Owner = 0;
      GetWindowThreadProcessId(Window, &Owner);
      if (Owner == ProcessId) return Window;
    }
    return nullptr;
  }

  std::wstring FProgram;
  HWND FWindow = nullptr;
  NWindows::CHandle FProcess;
  bool FLeaveOpen = false;
};

}  // namespace vnktest
