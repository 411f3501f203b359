// VarnokelInstaller.exe: registers the scheduler service for the VarnokelSchedule.exe
// beside it and starts it; with "/uninstall" stops and deletes it. No window, no
// questions: the exit code says whether the end state was reached (0) or which
// system error stopped the first step that failed; the debug log says more.
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "system/SchedulerSetup.h"
#include "system/ServiceUtils.h"
#include "system/SpecialFolders.h"

int wmain(int argc, wchar_t** argv) {
  const std::wstring AppPath = GetAppFolder();
  const std::wstring ServiceExePath = AppPath + kSchedulerProgramName;
  InitAppFolders(GetSharedDataFolder());
  InitLogFromRegistry();

  TSetupOutcome Outcome;
  if (argc > 1 && std::wcscmp(argv[1], L"/uninstall") == 0) {
    UnregisterSchedulerService(Outcome);
  } else if (FileExists(ServiceExePath)) {
    // The start is tried also when the registration failed: a second run starts the
    // service that is registered already.
    RegisterSchedulerService(Outcome, ServiceExePath, kSchedulerDisplayName);
    Outcome.Step(StartServiceByName(kSchedulerServiceName), {ERROR_SERVICE_ALREADY_RUNNING});
  } else {
    LogFmt(L"Service file %s doesn't exists", ServiceExePath);
    Outcome.Step(ERROR_FILE_NOT_FOUND);
  }
  return static_cast<int>(Outcome.Error());
}
