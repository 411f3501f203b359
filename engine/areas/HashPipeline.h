#pragma once
// MD5 of a file read with ReadFile, with the reading and the hashing of large files
// overlapped: the scan thread reads the next chunk while a helper thread hashes the
// previous one. Reading through the system costs about as much as hashing, so this
// nearly halves the time per large file. Small files are read and hashed at once, on
// the caller's thread. The two chunk buffers are made on first use and reused for
// every file.
#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "areas/Md5.h"
#include "win/SrwLock.h"

class THashPipeline {
public:
  THashPipeline();
  ~THashPipeline();
  THashPipeline(const THashPipeline&) = delete;
  THashPipeline& operator=(const THashPipeline&) = delete;

  // Hashes up to Limit bytes (all when negative) of File from its current position.
  // False, with the system's last error set, when a read fails.
  bool HashFile(HANDLE File, int64_t Limit, std::wstring& Hex);

private:
  static constexpr size_t ChunkSize = 1024 * 1024;

  // Reads the next piece into Slot; its length (0 at the end), or -1 on an error.
  int64_t ReadChunk(HANDLE File, int Slot, int64_t& Left);
  void HashInBackground(HANDLE File, int64_t Left, int64_t FirstLength, bool& ReadFailed);
  void WorkerLoop();

  std::vector<uint8_t> FBuffer[2];
  TMd5 FMd5;

  // In-process lock and wakes, as in THashWorkers: no server round trip per chunk.
  NWindows::CSrwLock FLock;
  NWindows::CConditionVariable FChanged;
  size_t FLength[2] = {0, 0};
  bool FFull[2] = {false, false};
  int FNextToHash = 0;
  bool FStop = false;
  std::thread FWorker;
};
