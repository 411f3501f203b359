#include "service/SchedulerService.h"

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/PipeProtocol.h"

struct TVarnokelSchedulerService::TTrigger {
  const wchar_t* FileName;
  const TScheduleKind& Kind;  // what the file starts
  bool& Stuck;
};

TVarnokelSchedulerService::TVarnokelSchedulerService(const std::wstring& PipeName, const std::wstring& StartEventName,
                                                     TProgramStarter Starter)
    : FPipeName(PipeName), FStartEventName(StartEventName), FStarter(std::move(Starter)),
      FStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      FReloadEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

TVarnokelSchedulerService::~TVarnokelSchedulerService() { StopWork(); }

void TVarnokelSchedulerService::ServiceStart() {
  if (FPipeServer) return;
  FPipeServer = std::make_unique<TPipeServer>(FPipeName, FStartEventName);
  FPipeServer->OnResponse = [this](const BYTE* Data, DWORD DataSize) { PipeResponse(Data, DataSize); };
  FPipeServer->Start();
  Log(L"PipeServer started");
  // The first tick comes after the first load.
  FReloadPending = true;
  FScheduleThread = std::thread(&TVarnokelSchedulerService::RunScheduleThread, this);
}

void TVarnokelSchedulerService::StopWork() {
  if (FPipeServer) FPipeServer->Stop();
  SetEvent(FStopEvent);
  if (FScheduleThread.joinable()) FScheduleThread.join();
}

void TVarnokelSchedulerService::RunScheduleThread() {
  HANDLE Events[2] = {FStopEvent, FReloadEvent};
  ULONGLONG Next = GetTickCount64() + 1000;
  for (;;) {
    if (FReloadPending.exchange(false)) LoadSchedule();
    ULONGLONG Now = GetTickCount64();
    if (Now >= Next) {
      SYSTEMTIME Clock;
      GetLocalTime(&Clock);
      NextTryTimerTimer(Clock);
      // Ticks keep to whole seconds from the start: a late tick does not push the
      // later ones back, and ticks it missed are not made up.
      Now = GetTickCount64();
      while (Next <= Now) Next += 1000;
    }
    if (WaitForMultipleObjects(2, Events, FALSE, static_cast<DWORD>(Next - Now)) == WAIT_OBJECT_0) return;
  }
}

void TVarnokelSchedulerService::LoadSchedule() {
  TOptions Options;
  ::LoadSchedule(Options, kScanScheduleKind, ScanSchedule);
  ::LoadSchedule(Options, kUpdateScheduleKind, UpdateSchedule);
  LogSchedule(kScanScheduleKind, ScanSchedule);
  LogSchedule(kUpdateScheduleKind, UpdateSchedule);
}

void TVarnokelSchedulerService::PipeResponse(const BYTE* Data, DWORD DataSize) {
  WalkPipeFrames(Data, DataSize, [this](BYTE Command, const BYTE*, DWORD) {
    if (Command != SCHEDULE_UPDATED) return;
    Log(L"SCHEDULE_UPDATED");
    FReloadPending = true;
    SetEvent(FReloadEvent);
  });
}

void TVarnokelSchedulerService::NextTryTimerTimer(const SYSTEMTIME& Now) {
  CheckSchedule(kScanScheduleKind, ScanSchedule, FScanStarted, Now);
  CheckSchedule(kUpdateScheduleKind, UpdateSchedule, FUpdateStarted, Now);
  TTrigger Triggers[] = {{kUpdateNowFileName, kUpdateScheduleKind, FUpdateNowStuck},
                         {kScanNowFileName, kScanScheduleKind, FScanNowStuck}};
  for (TTrigger& Trigger : Triggers) CheckTrigger(Trigger);
}

void TVarnokelSchedulerService::CheckSchedule(const TScheduleKind& Kind, const TSchedule& Schedule,
                                              uint64_t& LastStart, const SYSTEMTIME& Now) {
  int Rule = MatchSchedule(Schedule, Now);
  // The neighbouring seconds match too; one scheduled time starts the scanner once,
  // and a start that failed is tried again on the next tick that matches.
  if (Rule == 0 || LastStart == ScheduleMinute(Now)) return;
  if (!ActivateClient(Kind)) return;
  LastStart = ScheduleMinute(Now);
  Log(Kind.ActivateLog + std::to_wstring(Rule));
}

void TVarnokelSchedulerService::CheckTrigger(TTrigger& Trigger) {
  const std::wstring Path = GetDataFolder() + Trigger.FileName;
  if (GetFileAttributesW(Path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    Trigger.Stuck = false;
    return;
  }
  // Deleted before the start: a file that stayed would start the scanner every second.
  if (!DeleteFileW(Path.c_str())) {
    if (!Trigger.Stuck) Log(L"Cannot delete " + Path + L" " + FormatErrorCode(GetLastError()));
    Trigger.Stuck = true;
    return;
  }
  Trigger.Stuck = false;
  Log(std::wstring(L"Activate client through ") + Trigger.FileName);
  ActivateClient(Trigger.Kind);
}

bool TVarnokelSchedulerService::ActivateClient(const TScheduleKind& Kind) {
  Log(Kind.StartLog);
  const DWORD Err = FStarter(L"\"" + GetAppFolder() + L"Varnokel.exe\" " + Kind.Switch);
  if (Err == ERROR_SUCCESS) return true;
  // Nobody logged on, no environment, no process: said as it is, never as a start.
  Log(std::wstring(Kind.StartLog) + L" failed " + FormatErrorCode(Err));
  return false;
}
