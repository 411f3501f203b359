#pragma once
// Walks the program files loaded in the running processes: every module of every
// process we may read, 64-bit and 32-bit alike, each distinct file once per scan.
#include <windows.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "scan/ScanIterator.h"
#include "win/Handle.h"

class TProcessesScanIterator : public TScanIterator {
public:
  static constexpr DWORD kMaxProcesses = 4096;
  static constexpr DWORD kMaxModules = 4096;

  // Takes the list of running processes now; later ones are not seen.
  TProcessesScanIterator();

  int64_t ProgressPosition() override;
  void First() override;
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override { return std::move(FCurrentItem); }
  void Next() override;
  bool IsDone() override { return FDone; }

private:
  // Opens the next process of the list and takes its module list; false when the
  // list is exhausted.
  bool OpenNextProcess();

  // Upper-cased paths given so far: a library loaded by many processes is given once.
  std::unordered_set<std::wstring> ModulesProcessed;
  std::unique_ptr<TScanProduct> FCurrentItem;
  std::vector<DWORD> FPids;
  DWORD FPidCount = 0;
  DWORD FPid = 0;
  NWindows::CHandle FProcHandle;
  std::vector<HMODULE> FModules;
  DWORD FModule = 0;
  DWORD FAllModules = 0;
  bool FDone = false;
  std::vector<wchar_t> FPathBuffer;
};
