#include "areas/files/HashWorkers.h"

#include <windows.h>

#include <algorithm>

THashWorkers::THashWorkers(int64_t MaxFileSizeBytes, unsigned Workers, size_t Capacity)
    : FSlots(std::max<size_t>(Capacity, 1)) {
  // Each thread has a hasher of its own, so its buffers are reused for every file it
  // reads; they are made here, where running out of memory can be raised.
  for (unsigned i = 0; i < std::max(Workers, 1u); ++i) FHashers.push_back(std::make_unique<TFileHasher>(MaxFileSizeBytes));
  try {
    for (auto& Hasher : FHashers) FThreads.emplace_back([this, &Hasher] { WorkerLoop(*Hasher); });
  } catch (...) {
    // Not even one thread could start: the caller cannot hash. With fewer than asked
    // the work is only slower.
    if (FThreads.empty()) throw;
  }
}

THashWorkers::~THashWorkers() {
  {
    std::lock_guard<NWindows::CSrwLock> Lock(FLock);
    FStop = true;
  }
  FWork.WakeAll();
  for (std::thread& Thread : FThreads) Thread.join();
}

unsigned THashWorkers::DefaultWorkers() {
  DWORD_PTR Process = 0, System = 0;
  unsigned Count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &Process, &System))
    for (; Process; Process &= Process - 1) ++Count;
  if (Count == 0) {
    SYSTEM_INFO Info;
    GetSystemInfo(&Info);
    Count = Info.dwNumberOfProcessors;
  }
  return std::min(std::max(Count, 1u), MaxWorkers);
}

void THashWorkers::Push(const std::wstring& FilePath) {
  bool Wake;
  {
    std::lock_guard<NWindows::CSrwLock> Lock(FLock);
    TSlot& Slot = FSlots[FTail % FSlots.size()];
    Slot.Path = FilePath;
    Slot.Digest = TFileDigest();
    Slot.Done = false;
    ++FTail;
    Wake = FIdle > 0;
  }
  if (Wake) FWork.WakeOne();
}

bool THashWorkers::TakeOldest(TFileDigest& Digest, const std::function<bool()>& Abort) {
  std::unique_lock<NWindows::CSrwLock> Lock(FLock);
  TSlot& Slot = FSlots[FHead % FSlots.size()];
  while (!Slot.Done) {
    FTaking = true;
    FReady.Wait(Lock, 20);
    FTaking = false;
    if (Slot.Done) break;
    Lock.unlock();
    const bool Stop = Abort();
    Lock.lock();
    if (Stop) return false;
  }
  Digest = std::move(Slot.Digest);
  ++FHead;
  return true;
}

void THashWorkers::WorkerLoop(TFileHasher& Hasher) {
  std::unique_lock<NWindows::CSrwLock> Lock(FLock);
  for (;;) {
    ++FIdle;
    FWork.WaitUntil(Lock, [this] { return FStop || FNext != FTail; });
    --FIdle;
    if (FStop) return;
    const uint64_t At = FNext++;
    TSlot& Slot = FSlots[At % FSlots.size()];
    // The slot is not given again before it is taken, and it is taken only when done.
    Lock.unlock();
    TFileDigest Digest;
    try {
      Digest = Hasher.Hash(Slot.Path);
    } catch (...) {
      Digest = TFileDigest();
      Digest.Exception = std::current_exception();
    }
    Lock.lock();
    Slot.Digest = std::move(Digest);
    Slot.Done = true;
    if (FTaking && At == FHead) FReady.WakeOne();
  }
}
