#pragma once
// The scan areas in the order a scan runs them, each with the settings flag that
// switches it on. The order matters: the file-based areas fill the found-threat id set
// that the registry areas read. A new area is one more row in ScanAreas.cpp.
#include <memory>
#include <vector>

#include "scan/ScanArea.h"

const std::vector<TScanArea>& ScanAreas();

// Builds one area: the rows of ScanAreas() and whoever runs a single area use it.
template <class TAlgorithm>
std::unique_ptr<TScanAlgorithm> MakeScanAlgorithm() {
  return std::make_unique<TAlgorithm>();
}
