#pragma once
// The scheduler service's work. At the set times, and when a trigger file appears in
// the data folder, it starts the scanner in the user's session with "-scan_schedule"
// or "-update"; when the scanner says over the pipe that the schedules changed, it
// reads them again. The ticks and every reload run on one thread of their own, the
// schedule thread, so a tick sees both schedules wholly before or wholly after a
// reload; the service's control thread and the pipe threads only hand work to it.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "service/PipeServer.h"
#include "service/Schedule.h"
#include "win/Handle.h"

// Starts a command line for the user; 0 or the reason it was not started.
using TProgramStarter = std::function<DWORD(const std::wstring& CommandLine)>;

class TVarnokelSchedulerService {
public:
  TVarnokelSchedulerService(const std::wstring& PipeName, const std::wstring& StartEventName,
                            TProgramStarter Starter);
  ~TVarnokelSchedulerService();  // stops the work first
  TVarnokelSchedulerService(const TVarnokelSchedulerService&) = delete;
  TVarnokelSchedulerService& operator=(const TVarnokelSchedulerService&) = delete;

  // Puts up the pipe server and starts the schedule thread, which loads the schedules
  // and then ticks once a second.
  void ServiceStart();
  // Ends the ticks and the pipe server, and returns when both are over.
  void StopWork();

  // The work of the schedule thread (called directly by tests):
  // one tick: the two schedules, then the trigger files "update.now" and "scan.now";
  void NextTryTimerTimer(const SYSTEMTIME& Now);
  // reads both schedules from options.ini and logs them.
  void LoadSchedule();

  // The pipe server's handler, on a pipe thread: every SCHEDULE_UPDATED frame asks the
  // schedule thread for a reload. Requests that come before it gets to them are
  // carried out by one reload.
  void PipeResponse(const BYTE* Data, DWORD DataSize);

  const TSchedule& GetScanSchedule() const { return ScanSchedule; }
  const TSchedule& GetUpdateSchedule() const { return UpdateSchedule; }

private:
  struct TTrigger;
  void RunScheduleThread();
  void CheckSchedule(const TScheduleKind& Kind, const TSchedule& Schedule, uint64_t& LastStart,
                     const SYSTEMTIME& Now);
  void CheckTrigger(TTrigger& Trigger);
  // Starts the scanner with the kind's switch; false, logged with the reason, when it
  // could not be started.
  bool ActivateClient(const TScheduleKind& Kind);

  std::wstring FPipeName, FStartEventName;
  TProgramStarter FStarter;
  std::unique_ptr<TPipeServer> FPipeServer;
  TSchedule ScanSchedule, UpdateSchedule;
  // The minute in which each schedule last started the scanner.
  uint64_t FScanStarted = 0, FUpdateStarted = 0;
  // A trigger file that could not be deleted is reported once, not on every tick.
  bool FUpdateNowStuck = false, FScanNowStuck = false;

  NWindows::CHandle FStopEvent;    // manual reset: the schedule thread ends
  NWindows::CHandle FReloadEvent;  // auto reset: a reload is pending
  std::atomic<bool> FReloadPending{false};
  std::thread FScheduleThread;
};
