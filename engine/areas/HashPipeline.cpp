#include "areas/HashPipeline.h"

THashPipeline::THashPipeline() = default;

THashPipeline::~THashPipeline() {
  {
    std::lock_guard<NWindows::CSrwLock> Lock(FLock);
    FStop = true;
  }
  FChanged.WakeAll();
  if (FWorker.joinable()) FWorker.join();
}

int64_t THashPipeline::ReadChunk(HANDLE File, int Slot, int64_t& Left) {
  DWORD Want = static_cast<DWORD>(ChunkSize);
  if (Left >= 0 && Left < Want) Want = static_cast<DWORD>(Left);
  if (Want == 0) return 0;
  DWORD Got = 0;
  if (!ReadFile(File, FBuffer[Slot].data(), Want, &Got, nullptr)) return -1;
  if (Left >= 0) Left -= Got;
  return Got;
}

bool THashPipeline::HashFile(HANDLE File, int64_t Limit, std::wstring& Hex) {
  // The buffers are made on first use: a detector that is handed its digests by the
  // file scan's workers never reads a file itself.
  if (FBuffer[0].empty()) FBuffer[0].resize(ChunkSize);
  FMd5.Reset();
  int64_t Left = Limit;
  // The worker is idle here and starts every file at slot 0.
  const int64_t First = ReadChunk(File, 0, Left);
  if (First < 0) return false;
  if (First < static_cast<int64_t>(ChunkSize)) {
    // All of a small file is in the first chunk.
    FMd5.Update(FBuffer[0].data(), static_cast<size_t>(First));
  } else {
    bool ReadFailed = false;
    HashInBackground(File, Left, First, ReadFailed);
    if (ReadFailed) return false;
  }
  Hex = FMd5.FinalHex();
  return true;
}

void THashPipeline::HashInBackground(HANDLE File, int64_t Left, int64_t FirstLength, bool& ReadFailed) {
  if (FBuffer[1].empty()) FBuffer[1].resize(ChunkSize);
  if (!FWorker.joinable()) FWorker = std::thread([this] { WorkerLoop(); });
  DWORD ReadError = 0;
  int Slot = 0;
  int64_t Length = FirstLength;
  for (;;) {
    {
      std::lock_guard<NWindows::CSrwLock> Lock(FLock);
      FLength[Slot] = static_cast<size_t>(Length);
      FFull[Slot] = true;
    }
    FChanged.WakeAll();
    Slot ^= 1;
    {
      std::unique_lock<NWindows::CSrwLock> Lock(FLock);
      FChanged.WaitUntil(Lock, [&] { return !FFull[Slot]; });
    }
    Length = ReadChunk(File, Slot, Left);
    if (Length <= 0) {
      if (Length < 0) {
        ReadFailed = true;
        ReadError = GetLastError();
      }
      break;
    }
  }
  // Let the worker finish what it holds; it then waits at slot 0 for the next file.
  std::unique_lock<NWindows::CSrwLock> Lock(FLock);
  FChanged.WaitUntil(Lock, [&] { return !FFull[0] && !FFull[1]; });
  FNextToHash = 0;
  if (ReadFailed) SetLastError(ReadError);
}

void THashPipeline::WorkerLoop() {
  std::unique_lock<NWindows::CSrwLock> Lock(FLock);
  for (;;) {
    FChanged.WaitUntil(Lock, [&] { return FStop || FFull[FNextToHash]; });
    if (FStop) return;
    const int Slot = FNextToHash;
    const size_t Length = FLength[Slot];
    Lock.unlock();
    FMd5.Update(FBuffer[Slot].data(), Length);
    Lock.lock();
    FFull[Slot] = false;
    FNextToHash ^= 1;
    FChanged.WakeAll();
  }
}
