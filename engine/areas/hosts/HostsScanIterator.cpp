/*
 * Loads the whole hosts file in First, then parses single lines from memory on demand. The line
 * index serves as walk position, progress count and item position alike.
 */
#include "areas/hosts/HostsScanIterator.h"

#include "base/Logger.h"
#include "items/HostsScanProduct.h"

int64_t THostsScanIterator::ProgressPosition() {
  return PercentDone(FDoneHosts, FAllHosts);
}

void THostsScanIterator::First() {
  std::wstring FileName = FFileName.empty() ? GetHostsFileName() : FFileName;
  if (!FHostsFile.LoadFromFile(FileName)) {
    Log(L"Hosts file not scanned, taken as empty: " + FileName + L" " + FormatErrorCode(FHostsFile.LastError));
    // With no lines, FAllHosts becomes 0 and IsDone is true at once.
    FHostsFile.Lines.clear();
  }
  FDoneHosts = 0;
  FAllHosts = static_cast<int64_t>(FHostsFile.Lines.size());
}

std::unique_ptr<TScanProduct> THostsScanIterator::ConstructCurrentItem() {
  THostsEntry E = CurrentEntry();
  return std::make_unique<THostsScanProduct>(E.IP, E.HostName, CurrentPos());
}
