#pragma once
// Walks the values of the Run-type keys, as they were when the iterator was made.
#include <memory>
#include <vector>

#include "areas/StartupValues.h"
#include "scan/ScanIterator.h"

class TStartupScanIterator : public TScanIterator {
public:
  // Takes the snapshot of the values of Keys.
  explicit TStartupScanIterator(const std::vector<TStartupKey>& Keys = StartupKeyList());

  int64_t ProgressPosition() override;
  void First() override { FDoneStartups = 0; }
  // A new TNStartupScanProduct of the current record.
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override;
  void Next() override { ++FDoneStartups; }
  bool IsDone() override { return FDoneStartups >= FAllStartups; }

  const TStartupItem& Current() const { return StartupItems[static_cast<size_t>(FDoneStartups)]; }

private:
  std::vector<TStartupItem> StartupItems;
  int64_t FDoneStartups = 0;
  int64_t FAllStartups = 0;
};
