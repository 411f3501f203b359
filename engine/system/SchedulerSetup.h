#pragma once
// The scheduler service as the service manager knows it: its name, its settings and its
// program file, in one place for the installer and for the service program's own
// install and uninstall switches.
#include <windows.h>

#include <initializer_list>
#include <string>

extern const wchar_t kSchedulerServiceName[];  // VarnokelSchedulerService, which serves the pipe
// The installer registers the service under this display name; the service program's
// own "/install" keeps the name its service module has always had.
extern const wchar_t kSchedulerDisplayName[];         // Varnokel Scheduler
extern const wchar_t kSchedulerModuleDisplayName[];  // VarnokelScheduleeService
extern const wchar_t kSchedulerProgramName[];  // VarnokelSchedule.exe

// The first failure of a run of steps. A step whose error means that its goal holds
// already (the service exists, runs, is gone) is no failure.
class TSetupOutcome {
public:
  void Step(DWORD Result, std::initializer_list<DWORD> GoalHolds = {});
  DWORD Error() const { return FError; }

private:
  DWORD FError = ERROR_SUCCESS;
};

// Registers the scheduler service for ProgramPath (in double quotes, so blanks in it
// are safe) under DisplayName: started with the computer, in a process of its own, as
// LocalSystem. A service registered already counts as done.
void RegisterSchedulerService(TSetupOutcome& Outcome, const std::wstring& ProgramPath, const wchar_t* DisplayName);
// Asks the scheduler service to stop and deletes it; the service manager removes it
// once it has stopped. A service that does not run or is not there counts as done.
void UnregisterSchedulerService(TSetupOutcome& Outcome);
