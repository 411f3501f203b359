// VarnokelSchedule.exe: the scheduler service. The service manager starts it; the
// dispatcher runs the service on a thread of its own, and the control handler only
// tells that thread to stop, which it does before it reports stopped. Started by hand
// with "/install" or "/uninstall" it registers or removes itself instead.
#include <windows.h>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "base/PipeProtocol.h"
#include "service/SchedulerService.h"
#include "service/ServiceSwitches.h"
#include "service/UserSession.h"
#include "system/SchedulerSetup.h"
#include "system/SpecialFolders.h"
#include "win/Handle.h"

namespace {

SERVICE_STATUS_HANDLE gStatusHandle = nullptr;
NWindows::CHandle gStopEvent;

void ReportStatus(DWORD State) {
  SERVICE_STATUS Status{};
  Status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  Status.dwCurrentState = State;
  Status.dwControlsAccepted = State == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  Status.dwWaitHint = State == SERVICE_RUNNING || State == SERVICE_STOPPED ? 0 : 5000;
  SetServiceStatus(gStatusHandle, &Status);
}

DWORD WINAPI ServiceController(DWORD Control, DWORD, LPVOID, LPVOID) {
  switch (Control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      ReportStatus(SERVICE_STOP_PENDING);
      SetEvent(gStopEvent);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  gStatusHandle = RegisterServiceCtrlHandlerExW(kSchedulerServiceName, ServiceController, nullptr);
  if (!gStatusHandle) return;
  ReportStatus(SERVICE_START_PENDING);

  InitAppFolders(GetSharedDataFolder());
  InitLogFromRegistry();
  Log(L"ScheduleActivated");
  InitExceptionLog();
  {
    TVarnokelSchedulerService Service(kSchedulePipeName, kScheduleStartEventName, RunInUserSession);
    Service.ServiceStart();
    ReportStatus(SERVICE_RUNNING);
    WaitForSingleObject(gStopEvent, INFINITE);
    Service.StopWork();
  }
  ReportStatus(SERVICE_STOPPED);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const TServiceSwitches Switches = ReadServiceSwitches(argc, argv);
  if (Switches.Install || Switches.Uninstall) return RunServiceSwitches(Switches);

  gStopEvent.Attach(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  SERVICE_TABLE_ENTRYW Services[] = {{const_cast<LPWSTR>(kSchedulerServiceName), ServiceMain}, {nullptr, nullptr}};
  // Fails at once when the program is not started by the service manager.
  if (!StartServiceCtrlDispatcherW(Services)) return static_cast<int>(GetLastError());
  return 0;
}
