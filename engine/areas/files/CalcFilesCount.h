#pragma once
// Counts the files under the scan paths on a thread of its own, beside the walk, so
// the file scan can give its progress as the share of files done without waiting for
// a count first. Agrees with the walker: the same folders are entered (those its
// TWalkFilter lets in, none below a path whose info forbids subfolders), and every
// file it walks is counted.
#include <atomic>
#include <cstdint>
#include <thread>

#include <string>
#include <vector>

#include "areas/files/WalkFilter.h"
#include "scan/ScanPath.h"

class TCalcFilesCount {
public:
  // Starts counting at once, leaving out the folders of ExcludePathes. Pathes must stay
  // unchanged and alive until this object is destroyed.
  TCalcFilesCount(const TScanPathList& Pathes, const std::vector<std::wstring>& ExcludePathes = {});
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
  const TWalkFilter FFilter;
  std::thread FThread;
};
