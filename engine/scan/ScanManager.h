#pragma once
// One scan: a thread that builds the enabled areas from the scan settings, runs them
// in their fixed order and hands "started", every find and "completed" to the thread
// that started it (the window's main thread, which must pump messages). "Started" and
// "completed" are waited for. Finds are queued and the owner's thread takes them in
// runs of a few milliseconds each, with its other messages in between: waiting for
// each one cost far more than the window's work with it. The queue is bounded, so a
// scan that finds faster than the window takes waits for it; every find reaches the
// owner before "completed", in the order found. After Abort nothing more reaches that
// thread; finds still queued then are dropped.
//
// Life: the manager is held by std::shared_ptr. Its thread holds one reference while it
// runs and the owner (and its progress timer) another, so whichever lets go last frees
// it; neither can touch a freed manager. The areas and settings are freed as soon as
// the scan ends; the progress and state stay readable afterwards.
#include <windows.h>

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scan/MainThreadCall.h"
#include "scan/ScanAlgorithm.h"
#include "scan/ScanArea.h"
#include "scan/ScanEvents.h"
#include "scan/ScanSettings.h"
#include "win/Handle.h"

class TIntSet;

class TScanManager : public std::enable_shared_from_this<TScanManager> {
public:
  // A scan over the given areas: the product's table (areas/ScanAreas.h), or chosen
  // rows of it for a tool or test.
  static std::shared_ptr<TScanManager> Create(std::vector<TScanArea> Areas);
  ~TScanManager();
  TScanManager(const TScanManager&) = delete;
  TScanManager& operator=(const TScanManager&) = delete;

  // Set by the owner on its own thread before Start; OnFound and OnCompleted may be
  // cleared there at any time, also from inside a handler (each call runs a copy).
  void SetOnFound(TFoundEvent Event);
  void SetOnStarted(TScanStartedEvent Event);
  void SetOnCompleted(TCompletedEvent Event);

  // Takes the settings and starts the thread; events go to the calling thread. Once
  // per manager. False when the thread could not be started (nothing will be sent).
  bool Start(std::unique_ptr<TScanSettings> Settings);
  // Stops the scan: the running area stops at its next poll; no event is sent after
  // this returns. Returns at once.
  void Abort();

  bool Active() const { return FActive; }
  bool Completed() const { return FCompleted; }
  bool Aborted() const { return FAborted; }
  std::wstring ProgressTitle() const;
  std::wstring ProgressPath() const;
  int64_t ProgressPosition() const;
  // All three progress values as one consistent set.
  void GetProgress(std::wstring& Title, std::wstring& Path, int64_t& Position) const;

  // Waits until the scan thread has ended (for callers that are not the scan thread
  // and do not have to pump messages any more, such as a program's shutdown).
  bool WaitFor(DWORD Milliseconds) const;

private:
  explicit TScanManager(std::vector<TScanArea> Areas);

  static DWORD WINAPI ThreadProc(void* Parameter);
  void Execute();
  void BuildAlgorithms();
  void DoProgress(const std::wstring& TitleText, const std::wstring& Path, int64_t CurrentProgress);
  void DoFound(std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware);
  // On the owner's thread: hands queued finds to OnFound for a few milliseconds, and
  // queues itself again when finds are left.
  void DeliverFinds();
  bool PostDelivery();
  // On the scan thread: waits until the owner has taken every queued find.
  void DeliverAllFinds();
  // On the scan thread: an exception the owner's found handler raised ends the scan as
  // it would have in a waited-for call.
  void RethrowDeliveryError();
  bool IsAborted() const { return !FActive; }
  // Runs Work on the owner's thread and waits; false when the scan was aborted first.
  bool Synchronize(const std::function<void()>& Work);

  const std::vector<TScanArea> FAreas;
  std::unique_ptr<TScanSettings> FSettings;
  std::atomic<bool> FActive{false};
  std::atomic<bool> FCompleted{false};
  std::atomic<bool> FAborted{false};

  mutable std::mutex FProgressLock;
  std::wstring FProgressTitle;
  std::wstring FProgressPath;
  int64_t FProgress = 0;

  std::vector<std::unique_ptr<TScanAlgorithm>> FAlgoList;
  std::unique_ptr<TIntSet> FFoundSpywares;
  TFilesForReport FFilesForReport;
  TScanOutcome FOutcome;

  // Finds waiting for the owner's thread, in the order found.
  struct TPendingFind {
    std::unique_ptr<TScanProduct> Product;
    std::shared_ptr<TSpyware> Spyware;
  };
  std::mutex FFindsLock;
  std::deque<TPendingFind> FPendingFinds;
  bool FDeliveryPosted = false;
  std::exception_ptr FDeliveryError;

  // Read and written only on the owner's thread (the synchronised calls run there).
  TFoundEvent FFoundEvent;
  TScanStartedEvent FScanStartedEvent;
  TCompletedEvent FCompletedEvent;

  std::unique_ptr<TMainThreadCaller> FCaller;
  NWindows::CHandle FAbortEvent;
  NWindows::CHandle FThread;
  // The thread's own reference, dropped as its last act.
  std::shared_ptr<TScanManager> FSelf;
};
