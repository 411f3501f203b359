#pragma once
// Counts the files under the scan paths on a thread of its own, beside the walk, so
// the file scan can give its progress as the share of files done without waiting for
// a count first. Agrees with the walker: the same folders are entered (no folder links,
// not the backup store, none below a path whose info forbids subfolders), and every
// file it walks is counted.
#include <atomic>
#include <cstdint>
#include <thread>

#include "scan/BackupStoreFilter.h"
#include "scan/ScanPath.h"

class TCalcFilesCount {
public:
  // Starts counting at once. Pathes must stay unchanged and alive until this object
  // is destroyed.
  explicit TCalcFilesCount(const TScanPathList& Pathes);
  // Asks the thread to stop and waits for it.
  ~TCalcFilesCount();
  TCalcFilesCount(const TCalcFilesCount&) = delete;
  TCalcFilesCount& operator=(const TCalcFilesCount&) = delete;

  // True when the count is complete (or was stopped).
  bool Done() const { return FDone; }
  uint64_t FilesCount() const { return FFilesCount; }

private:
  void Execute();
  void CountFiles(const std::wstring& Path, bool Recursive);

  std::atomic<bool> FDone{false};
  std::atomic<uint64_t> FFilesCount{0};
  std::atomic<bool> FStop{false};
  const TScanPathList& FPathes;
  TBackupStoreFilter FBackupStore;
  std::thread FThread;
};
