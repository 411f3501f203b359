/*
 * Reads the startup values once and walks that copy by index, so later registry changes do not
 * alter the walk. ConstructCurrentItem needs IsDone to be false, since Current indexes the list
 * directly.
 */
#include "areas/startup/StartupScanIterator.h"

#include "items/NStartupScanProduct.h"

TStartupScanIterator::TStartupScanIterator(const std::vector<TStartupKey>& Keys)
    : StartupItems(ReadStartupItems(Keys)), FAllStartups(static_cast<int64_t>(StartupItems.size())) {}

int64_t TStartupScanIterator::ProgressPosition() {
  return PercentDone(FDoneStartups, FAllStartups);
}

std::unique_ptr<TScanProduct> TStartupScanIterator::ConstructCurrentItem() {
  const TStartupItem& R = Current();
  return std::make_unique<TNStartupScanProduct>(R.RootKey, R.SubKey, R.Value, R.Data);
}
