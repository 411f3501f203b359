#pragma once
// The scan areas in the order a scan runs them, each with the settings flag that
// switches it on. The order matters: the file-based areas fill the found-threat id set
// that the registry areas read. A new area is one more row in ScanAreas.cpp.
#include <memory>
#include <vector>

#include "scan/ScanAlgorithm.h"
#include "scan/ScanSettings.h"

struct TScanArea {
  bool TScanSettings::*Flag;
  std::unique_ptr<TScanAlgorithm> (*Create)();
};

const std::vector<TScanArea>& ScanAreas();
