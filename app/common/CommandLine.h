#pragma once
// The program's command-line switches and the window messages one copy of the scanner
// sends to another.
#include <windows.h>

#include <string>
#include <vector>

// The class name of the main window: a second copy finds the open window by it.
extern const wchar_t kMainWindowClass[];  // "TVarnokelMainForm"

// Messages an open scanner window takes from another copy (wParam and lParam 0).
constexpr UINT WM_SHOW_APP = 9;          // show the window, as the tray icon's Open does
constexpr UINT WM_UPDATE = 0x6A9;        // start the online database update
constexpr UINT WM_SCAN_SCHEDULE = 0x6AA;  // start a scan with the scheduled scan settings
// Admitted through the message filter too, without a handler.
constexpr UINT WM_RESERVED_6FC = 0x6FC;

// Arguments 1 to the last of the running program (argument 0, the program, left out).
std::vector<std::wstring> CommandLineArgs();
// Whether Switch is among Args, letter case ignored.
bool HasSwitch(const std::vector<std::wstring>& Args, const wchar_t* Switch);

// How long a forwarding copy waits for the open window to handle one message: a hung
// window must never hang the copy that the scheduler started.
constexpr UINT kForwardTimeoutMs = 30000;

// Hands the switches to the open window: "-scan_schedule" as WM_SCAN_SCHEDULE and
// "-update" as WM_UPDATE, in argument order and compared exactly (letter case
// included), each awaited; then posts WM_SHOW_APP.
void ForwardToWindow(HWND Window, const std::vector<std::wstring>& Args);
