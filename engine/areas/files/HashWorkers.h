#pragma once
// Reads and hashes the files of a walk on worker threads while the walk goes on, and
// gives the digests back in the order in which the files were given, so that what the
// scan does with them (lookups, log lines, finds) keeps the order of the walk. Under
// Wine each open and close of a small file costs far more than hashing it, and those
// calls run side by side on several threads.
//
// Memory stays bounded: a fixed number of threads, each with the buffers of its own
// hasher reused for every file, and at most Capacity files in flight.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "areas/FileDetector.h"
#include "win/SrwLock.h"

class THashWorkers {
public:
  // Starts Workers threads (at least one) that hash with the size limit MaxFileSizeBytes.
  THashWorkers(int64_t MaxFileSizeBytes, unsigned Workers, size_t Capacity);
  // Stops the threads and waits for them: each finishes at most the file it is reading.
  ~THashWorkers();
  THashWorkers(const THashWorkers&) = delete;
  THashWorkers& operator=(const THashWorkers&) = delete;

  // One per processor this process may run on, at least one and at most MaxWorkers.
  static unsigned DefaultWorkers();
  // Every open and close goes through one server process under Wine, which serializes
  // them: measured on 8 cores, a fifth thread and more only contend for it (and on
  // small files make the scan slower), while four still gain on large files.
  static constexpr unsigned MaxWorkers = 4;

  size_t Capacity() const { return FSlots.size(); }
  size_t InFlight() const { return static_cast<size_t>(FTail - FHead); }
  // Gives the next file to hash. The caller keeps InFlight below Capacity.
  void Push(const std::wstring& FilePath);
  // Waits for the digest of the oldest file given and not yet taken, and takes it.
  // False, taking nothing, when Abort returns True while waiting (it is asked now
  // and then, on this thread).
  bool TakeOldest(TFileDigest& Digest, const std::function<bool()>& Abort);

private:
  struct TSlot {
    std::wstring Path;
    TFileDigest Digest;
    bool Done = false;
  };

  void WorkerLoop(TFileHasher& Hasher);

  std::vector<TSlot> FSlots;  // a ring: FHead (oldest) <= FNext (next to hash) <= FTail
  uint64_t FHead = 0, FNext = 0, FTail = 0;
  // In-process lock and wakes: a worker takes and hands back every file through them,
  // and a kernel object there would add a server round trip to each small file.
  NWindows::CSrwLock FLock;
  NWindows::CConditionVariable FWork;   // a file to hash, or stop
  NWindows::CConditionVariable FReady;  // the oldest file is hashed
  unsigned FIdle = 0;
  bool FTaking = false;
  bool FStop = false;
  std::vector<std::unique_ptr<TFileHasher>> FHashers;
  std::vector<std::thread> FThreads;
};
