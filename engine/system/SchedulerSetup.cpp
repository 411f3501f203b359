/*
 * Runs service steps whose results collect in one TSetupOutcome, so a caller can chain steps and
 * read a single error at the end.
 */
#include "system/SchedulerSetup.h"

#include "system/ServiceUtils.h"

const wchar_t kSchedulerServiceName[] = L"VarnokelSchedulerService";
const wchar_t kSchedulerDisplayName[] = L"Varnokel Scheduler";
const wchar_t kSchedulerModuleDisplayName[] = L"VarnokelScheduleeService";
const wchar_t kSchedulerProgramName[] = L"VarnokelSchedule.exe";

// Keeps the first real failure: after an access error from the stop step, a later failure to
// delete does not replace it.
void TSetupOutcome::Step(DWORD Result, std::initializer_list<DWORD> GoalHolds) {
  if (Result == ERROR_SUCCESS || FError != ERROR_SUCCESS) return;
  for (DWORD Err : GoalHolds)
    if (Result == Err) return;
  FError = Result;
}

void RegisterSchedulerService(TSetupOutcome& Outcome, const std::wstring& ProgramPath, const wchar_t* DisplayName) {
  Outcome.Step(InstallService(ProgramPath, kSchedulerServiceName, DisplayName, SERVICE_AUTO_START,
                              SERVICE_WIN32_OWN_PROCESS),
               {ERROR_SERVICE_EXISTS});
}

void UnregisterSchedulerService(TSetupOutcome& Outcome) {
  // A failed stop does not prevent the delete below, which is attempted in either case.
  Outcome.Step(StopService(kSchedulerServiceName), {ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SERVICE_NOT_ACTIVE});
  Outcome.Step(RemoveService(kSchedulerServiceName), {ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SERVICE_MARKED_FOR_DELETE});
}
