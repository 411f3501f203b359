#include "scan/ScanManager.h"

#include <exception>

#include "base/ExceptionText.h"
#include "base/Logger.h"
#include "db/StatementAbort.h"
#include "items/IntSet.h"
#include "system/Wow64.h"

namespace {

// The owner's thread takes queued finds for this long at a time, then answers its other
// messages before it goes on.
constexpr ULONGLONG kDeliverySliceMs = 8;
// At most this many finds wait for the owner; the scan then waits for it.
constexpr size_t kMaxPendingFinds = 4096;

}  // namespace

std::shared_ptr<TScanManager> TScanManager::Create(std::vector<TScanArea> Areas) {
  return std::shared_ptr<TScanManager>(new TScanManager(std::move(Areas)));
}

TScanManager::TScanManager(std::vector<TScanArea> Areas)
    : FAreas(std::move(Areas)),
      FFoundSpywares(std::make_unique<TIntSet>(1024)), FAbortEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

TScanManager::~TScanManager() = default;

void TScanManager::SetOnFound(TFoundEvent Event) { FFoundEvent = std::move(Event); }
void TScanManager::SetOnStarted(TScanStartedEvent Event) { FScanStartedEvent = std::move(Event); }
void TScanManager::SetOnCompleted(TCompletedEvent Event) { FCompletedEvent = std::move(Event); }

bool TScanManager::Start(std::unique_ptr<TScanSettings> Settings) {
  if (FThread || !FAbortEvent) return false;
  FSettings = std::move(Settings);
  FCaller = std::make_unique<TMainThreadCaller>(TMainThreadCaller::ForCurrentThread());
  FActive = true;
  FAborted = false;
  FCompleted = false;
  FSelf = shared_from_this();
  FThread.Attach(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
  if (!FThread) {
    FSelf.reset();
    FActive = false;
    return false;
  }
  return true;
}

void TScanManager::Abort() {
  FActive = false;
  FAborted = true;
  SetEvent(FAbortEvent);
}

std::wstring TScanManager::ProgressTitle() const {
  std::lock_guard<std::mutex> Lock(FProgressLock);
  return FProgressTitle;
}

std::wstring TScanManager::ProgressPath() const {
  std::lock_guard<std::mutex> Lock(FProgressLock);
  return FProgressPath;
}

int64_t TScanManager::ProgressPosition() const {
  std::lock_guard<std::mutex> Lock(FProgressLock);
  return FProgress;
}

void TScanManager::GetProgress(std::wstring& Title, std::wstring& Path, int64_t& Position) const {
  std::lock_guard<std::mutex> Lock(FProgressLock);
  Title = FProgressTitle;
  Path = FProgressPath;
  Position = FProgress;
}

bool TScanManager::WaitFor(DWORD Milliseconds) const {
  return !FThread || WaitForSingleObject(FThread, Milliseconds) == WAIT_OBJECT_0;
}

DWORD WINAPI TScanManager::ThreadProc(void* Parameter) {
  // Holding this reference keeps the manager alive until the thread has finished with it.
  std::shared_ptr<TScanManager> Self = std::move(static_cast<TScanManager*>(Parameter)->FSelf);
  Self->Execute();
  return 0;
}

void TScanManager::BuildAlgorithms() {
  const TScanAreaInput Input{*FSettings, *FFoundSpywares};
  for (const TScanArea& Area : FAreas) {
    if (!(FSettings.get()->*Area.Flag)) continue;
    std::unique_ptr<TScanAlgorithm> Algorithm = Area.Create();
    Algorithm->OnFound = [this](std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware) {
      DoFound(std::move(Product), std::move(Spyware));
    };
    Algorithm->OnProgress = [this](const std::wstring& Title, const std::wstring& Path, int64_t Position) {
      DoProgress(Title, Path, Position);
    };
    Algorithm->OnAbort = [this] { return IsAborted(); };
    Algorithm->Prepare(Input);
    FAlgoList.push_back(std::move(Algorithm));
  }
}

void TScanManager::Execute() {
  {
    TWow64RedirectionOff RedirectionOff;
    // An abort also stops a database statement that is running on this thread; what
    // it stopped is then no failure of the scan.
    TStatementAbortScope StopStatements([this] { return IsAborted(); });
    bool Failed = false;
    try {
      BuildAlgorithms();
      if (!FAborted) Synchronize([this] {
          // A copy: the handler may clear or replace the events while it runs.
          const TScanStartedEvent Event = FScanStartedEvent;
          if (Event) Event();
        });
    } catch (...) {
      Failed = true;
      if (!FAborted) {
        FOutcome.Failed = true;
        FOutcome.FailReason = CurrentExceptionText();
      }
    }
    if (!Failed) {
      Log(L"ScanManager: scan started");
      for (const std::unique_ptr<TScanAlgorithm>& Algorithm : FAlgoList) {
        Log(L"ScanManager: " + Algorithm->ClassName());
        try {
          Algorithm->Processor()->Work();
          RethrowDeliveryError();
        } catch (...) {
          if (!FAborted) {
            FOutcome.Failed = true;
            FOutcome.FailReason = CurrentExceptionText();
          }
          FActive = false;
        }
        Algorithm->Processor()->TakeReport(FFilesForReport, FOutcome);
        if (!FActive) break;
      }
      // Every find reaches the owner while the scan still counts as running; one that
      // the owner's handler failed on fails the scan, and the others still go.
      for (bool Delivered = false; !Delivered && !FAborted;) {
        try {
          DeliverAllFinds();
          Delivered = true;
        } catch (...) {
          if (!FOutcome.Failed) {
            FOutcome.Failed = true;
            FOutcome.FailReason = CurrentExceptionText();
          }
        }
      }
    }
    if (FOutcome.Failed) Log(L"ScanManager: scan failed: " + FOutcome.FailReason);
    FCompleted = true;
    FActive = false;
    // The areas go now: their helper threads stop and the settings they walk can follow.
    FAlgoList.clear();
    FSettings.reset();
  }
  if (!FAborted) {
    try {
      Synchronize([this] {
        // A copy: the owner clears its events from inside this handler, which would
        // otherwise destroy the handler and what it captured while it still runs.
        const TCompletedEvent Event = FCompletedEvent;
        if (Event) Event(FFilesForReport, FOutcome);
      });
    } catch (...) {
    }
  }
  FFilesForReport.clear();
}

bool TScanManager::Synchronize(const std::function<void()>& Work) {
  return FCaller->Call(
      [this, &Work] {
        if (!FAborted) Work();
      },
      FAbortEvent);
}

void TScanManager::DoProgress(const std::wstring& TitleText, const std::wstring& Path, int64_t CurrentProgress) {
  std::lock_guard<std::mutex> Lock(FProgressLock);
  FProgressTitle = TitleText;
  FProgressPath = Path;
  FProgress = CurrentProgress;
}

void TScanManager::DoFound(std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware) {
  // An item that cannot be delivered any more is freed here, with this scope.
  if (FAborted) return;
  RethrowDeliveryError();
  bool Post = false, Full = false;
  {
    std::lock_guard<std::mutex> Lock(FFindsLock);
    FPendingFinds.push_back({std::move(Product), std::move(Spyware)});
    Post = !FDeliveryPosted;
    FDeliveryPosted = true;
    Full = FPendingFinds.size() >= kMaxPendingFinds;
  }
  if (Full)
    Synchronize([this] { DeliverFinds(); });
  else if (Post && !PostDelivery())
    DeliverAllFinds();
}

bool TScanManager::PostDelivery() {
  // The posted call holds the manager: it may run after the scan thread has ended.
  return FCaller->Post([Self = shared_from_this()] { Self->DeliverFinds(); }, FAbortEvent);
}

void TScanManager::DeliverFinds() {
  const ULONGLONG Until = GetTickCount64() + kDeliverySliceMs;
  for (;;) {
    TPendingFind Find;
    {
      std::lock_guard<std::mutex> Lock(FFindsLock);
      if (FPendingFinds.empty() || FDeliveryError) {
        FDeliveryPosted = false;
        return;
      }
      if (GetTickCount64() >= Until) break;
      Find = std::move(FPendingFinds.front());
      FPendingFinds.pop_front();
    }
    // The owner may abort or clear the event from inside its handler.
    if (FAborted) return;
    try {
      // A copy, for the same reason as the completed event.
      const TFoundEvent Event = FFoundEvent;
      if (Event) Event(std::move(Find.Product), std::move(Find.Spyware));
    } catch (...) {
      std::lock_guard<std::mutex> Lock(FFindsLock);
      FDeliveryError = std::current_exception();
      FDeliveryPosted = false;
      return;
    }
  }
  // The rest after the messages that came meanwhile; when even that fails the scan
  // thread delivers them before "completed".
  if (!PostDelivery()) {
    std::lock_guard<std::mutex> Lock(FFindsLock);
    FDeliveryPosted = false;
  }
}

void TScanManager::DeliverAllFinds() {
  for (;;) {
    RethrowDeliveryError();
    {
      std::lock_guard<std::mutex> Lock(FFindsLock);
      if (FPendingFinds.empty()) return;
    }
    if (!Synchronize([this] { DeliverFinds(); })) return;
  }
}

void TScanManager::RethrowDeliveryError() {
  std::exception_ptr Error;
  {
    std::lock_guard<std::mutex> Lock(FFindsLock);
    std::swap(Error, FDeliveryError);
  }
  if (Error) std::rethrow_exception(Error);
}
