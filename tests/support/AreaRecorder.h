#pragma once
// Surroundings for running one scan area in a test: a signature database of the
// test's own (in memory, made the process-wide connection), and a recorder of what
// the area reports.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "items/ScanProduct.h"
#include "items/Spyware.h"
#include "scan/ScanAlgorithm.h"

namespace vnktest {

// An empty signature database with the tables the areas read; the process-wide
// connection while it lives.
class TTestSignatures {
public:
  TTestSignatures();
  ~TTestSignatures();
  TTestSignatures(const TTestSignatures&) = delete;
  TTestSignatures& operator=(const TTestSignatures&) = delete;
  void Exec(const std::string& Sql);  // UTF-8; fails the test on an error
};

struct TFound {
  std::unique_ptr<TScanProduct> Product;
  std::shared_ptr<TSpyware> Spyware;
};

struct TProgressRecord {
  std::wstring Title;
  std::wstring Path;
  int64_t Position;
};

// Collects what an area reports. AbortAfterPolls: OnAbort says stop from that poll on
// (counted from 1); 0 never.
class TAreaRecorder {
public:
  void Wire(TScanAlgorithm& Algorithm);
  void Wire(TScanProcessor& Processor);
  std::vector<std::wstring> Descriptions() const;

  std::vector<TFound> Found;
  std::vector<TProgressRecord> Progress;
  int Polls = 0;
  int AbortAfterPolls = 0;
};

// Runs one area as the scan manager does: events first, then Prepare, then Work.
void RunArea(TScanAlgorithm& Algorithm, TAreaRecorder& Recorder);

// Holds a named mutex, so test programs that change the system's hosts file take
// turns, and puts the file's bytes (or its absence) back at the end.
class THostsFileGuard {
public:
  THostsFileGuard();
  ~THostsFileGuard();
  THostsFileGuard(const THostsFileGuard&) = delete;
  THostsFileGuard& operator=(const THostsFileGuard&) = delete;
  const std::wstring& FileName() const { return FFileName; }

private:
  HANDLE FMutex;
  std::wstring FFileName;
  bool FExisted;
  std::string FBytes;
  DWORD FAttributes;
};

}  // namespace vnktest
