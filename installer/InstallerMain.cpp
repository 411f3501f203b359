// VarnokelInstaller.exe: registers the scheduler service for the VarnokelSchedule.exe
// beside it and starts it; with "/uninstall" stops and deletes it. No window, no
// questions: the exit code says whether the end state was reached (0) or which
// system error stopped the first step that failed; the debug log says more.
#include <windows.h>

#include <cwchar>
#include <initializer_list>
#include <string>

#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "base/PipeProtocol.h"
#include "installer/ServiceUtils.h"
#include "system/SpecialFolders.h"

namespace {

const wchar_t kDisplayName[] = L"Varnokel Scheduler";

// The first failure of the run. A step whose error means that its goal holds already
// (the service exists, runs, is gone) is no failure.
class TOutcome {
public:
  void Step(DWORD Result, std::initializer_list<DWORD> GoalHolds) {
    if (Result == ERROR_SUCCESS || FExitCode != ERROR_SUCCESS) return;
    for (DWORD Err : GoalHolds)
      if (Result == Err) return;
    FExitCode = Result;
  }
  int ExitCode() const { return static_cast<int>(FExitCode); }

private:
  DWORD FExitCode = ERROR_SUCCESS;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring AppPath = GetAppFolder();
  const std::wstring ServiceExePath = AppPath + L"VarnokelSchedule.exe";
  InitAppFolders(GetSharedDataFolder());
  InitLogFromRegistry();

  TOutcome Outcome;
  if (argc > 1 && std::wcscmp(argv[1], L"/uninstall") == 0) {
    Outcome.Step(StopService(kSchedulerServiceName), {ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SERVICE_NOT_ACTIVE});
    Outcome.Step(RemoveService(kSchedulerServiceName), {ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SERVICE_MARKED_FOR_DELETE});
  } else if (FileExists(ServiceExePath)) {
    // The start is tried also when the registration failed: a second run starts the
    // service that is registered already.
    Outcome.Step(InstallService(ServiceExePath, kSchedulerServiceName, kDisplayName, SERVICE_AUTO_START,
                                SERVICE_WIN32_OWN_PROCESS),
                 {ERROR_SERVICE_EXISTS});
    Outcome.Step(StartServiceByName(kSchedulerServiceName), {ERROR_SERVICE_ALREADY_RUNNING});
  } else {
    LogFmt(L"Service file %s doesn't exists", ServiceExePath);
    Outcome.Step(ERROR_FILE_NOT_FOUND, {});
  }
  return Outcome.ExitCode();
}
