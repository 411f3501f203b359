#pragma once
// Runs one scan area in a test as the scan manager would, and records what it reports.
#include <memory>
#include <string>
#include <vector>

#include "items/IntSet.h"
#include "items/ScanProduct.h"
#include "items/Spyware.h"
#include "scan/ScanAlgorithm.h"
#include "scan/ScanSettings.h"

namespace vnktest {

struct TFound {
  std::unique_ptr<TScanProduct> Item;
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
  // "ROOT\Key" of a registry key item, "ROOT\Key|Value" of a value item, the path of a
  // file item; "?" for another kind.
  std::wstring Text(size_t i) const;
  std::vector<std::wstring> Texts() const;

  std::vector<TFound> Found;
  std::vector<TProgressRecord> Progress;
  int Polls = 0;
  int AbortAfterPolls = 0;
};

// Runs one area as the scan manager does: events first, then Prepare, then Work; with
// empty settings and found-threat set unless given.
void RunArea(TScanAlgorithm& Algorithm, TAreaRecorder& Recorder);
void RunArea(TScanAlgorithm& Algorithm, TAreaRecorder& Recorder, TScanSettings& Settings, TIntSet& FoundSpywares);

}  // namespace vnktest
