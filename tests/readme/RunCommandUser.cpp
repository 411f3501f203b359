// The user of the scanner that scripts/run.sh started, for the run command's test: a
// program in the run prefix that finds the scanner's window and works it through its
// controls as a person does. One step a start; the exit code says whether it went as
// a person would expect (0), and what it saw goes to standard output.
//
//   run_command_user open                 the scanner's window opens and answers
//   run_command_user express-scan-solve   Customize: Express, Save; scan; solve every
//                                         item found; prints the results line
//   run_command_user answers              (the same, later)
//   run_command_user service              the scheduler service is registered for the
//                                         program folder's service program and runs
//   run_command_user close                closes the window; the program ends
//   run_command_user linger               a Wine program of the prefix until it is
//                                         ended, as one still ending after the
//                                         scanner closed
#include <windows.h>

#include <cstdio>
#include <string>

#include "TestSupport.h"
#include "app/passes/SolveList.h"
#include "app/window/SettingsResource.h"
#include "app/window/resource.h"
#include "service/ScannerWindow.h"
#include "system/SchedulerSetup.h"
#include "system/SpecialFolders.h"
#include "win/ServiceHandle.h"

using namespace vnktest;

namespace {

const wchar_t kProgramFolder[] = L"C:\\Program Files\\Varnokel\\";
// A scan of the whole of Wine's Windows folder and program files, with time to spare.
constexpr DWORD kScanMs = 600000;

int Fail(const char* What) {
  std::printf("run_command_user: %s\n", What);
  return 1;
}

std::wstring Text(HWND Control) {
  wchar_t Buffer[512] = L"";
  GetWindowTextW(Control, Buffer, 512);
  return Buffer;
}

void Click(HWND Button) { SendMessageW(Button, BM_CLICK, 0, 0); }

int ExpressScanSolve(TScannerWindow& Scanner) {
  // As a person clicks again when a window just opened has not yet taken the click.
  if (!WaitUntil([&] {
        TScannerWindow::ClickLink(GetDlgItem(Scanner.Handle(), IDC_CUSTOMIZELABEL));
        return Scanner.PageShown(IDD_CUSTOMIZE);
      }))
    return Fail("the Customize page did not show");
  Click(Scanner.PageControl(IDD_CUSTOMIZE, IDC_EXPRESSRADIOBUTTON));
  Click(Scanner.PageControl(IDD_CUSTOMIZE, IDC_SCANSAVEBUTTON));

  // The page's result actions show last when a scan ends.
  TScannerWindow::ClickLink(GetDlgItem(Scanner.Handle(), IDC_SCANLABEL));
  HWND Solve = Scanner.PageControl(IDD_SCAN, IDC_SOLVELABEL);
  if (!WaitUntil([&] { return IsWindowVisible(Solve) != FALSE; }, kScanMs)) return Fail("the scan did not end");
  if (Scanner.Heading(IDD_SCAN) != L"Scan completed")
    return Fail(("the scan ended with \"" + Narrow(Scanner.Heading(IDD_SCAN)) + "\"").c_str());
  std::printf("found: %s\n", Narrow(Text(Scanner.PageControl(IDD_SCAN, IDC_FOUNDITEMSLABEL))).c_str());

  // The window writes the solve list and starts the elevated copy before the click
  // returns; the copy deletes the list when its pass is over.
  TScannerWindow::ClickLink(Solve);
  const std::wstring List = GetSharedDataFolder() + kSolveListName;
  if (!WaitUntil([&] { return GetFileAttributesW(List.c_str()) == INVALID_FILE_ATTRIBUTES && IsWindowEnabled(Solve); },
                 120000))
    return Fail("the solve did not end");
  std::printf("after the solve: %s\n", Narrow(Text(Scanner.PageControl(IDD_SCAN, IDC_FOUNDITEMSLABEL))).c_str());
  return 0;
}

int ServiceRuns() {
  NWindows::CServiceHandle Manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  NWindows::CServiceHandle Service(
      OpenServiceW(Manager, kSchedulerServiceName, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
  if (!Service) return Fail("the scheduler service is not registered");
  DWORD Size = 0;
  QueryServiceConfigW(Service, nullptr, 0, &Size);
  std::string Buffer(Size, '\0');
  auto* Config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(&Buffer[0]);
  if (!QueryServiceConfigW(Service, Config, Size, &Size)) return Fail("the service's registration cannot be read");
  const std::wstring Program = L"\"" + std::wstring(kProgramFolder) + kSchedulerProgramName + L"\"";
  if (Config->lpBinaryPathName != Program || Config->dwStartType != SERVICE_AUTO_START)
    return Fail(("the service is registered as " + Narrow(Config->lpBinaryPathName)).c_str());
  SERVICE_STATUS Status{};
  if (!WaitUntil([&] { return QueryServiceStatus(Service, &Status) && Status.dwCurrentState == SERVICE_RUNNING; }))
    return Fail("the scheduler service does not run");
  std::printf("the scheduler service runs\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const std::wstring Step = argc > 1 ? argv[1] : L"";
  if (Step == L"service") return ServiceRuns();
  if (Step == L"linger") {
    std::printf("lingering\n");
    Sleep(600000);
    return 0;
  }
  TScannerWindow Scanner(std::wstring(kProgramFolder) + L"Varnokel.exe");
  // Open, shown, and done with what its first showing queued.
  DWORD_PTR Answer = 0;
  if (!Scanner.WaitForOpen() || !WaitUntil([&] { return IsWindowVisible(Scanner.Handle()) != FALSE; }) ||
      !SendMessageTimeoutW(Scanner.Handle(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &Answer))
    return Fail("no scanner window opened");
  int Result = 0;
  if (Step == L"express-scan-solve") {
    Result = ExpressScanSolve(Scanner);
  } else if (Step == L"close") {
    if (!Scanner.Close()) Result = Fail("the scanner did not end when its window was closed");
  } else if (Step != L"open" && Step != L"answers") {
    Result = Fail("unknown step");
  }
  // The scanner stays open for the test's next step.
  if (Step != L"close") Scanner.LeaveOpen();
  return Result;
}
