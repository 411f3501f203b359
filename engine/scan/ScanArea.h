#pragma once
// One row of a scan's area table: the settings flag that switches the area on and the
// factory that builds it. The product's table, in the order a scan runs the areas, is
// in areas/ScanAreas.cpp.
#include <memory>

#include "scan/ScanAlgorithm.h"
#include "scan/ScanSettings.h"

struct TScanArea {
  bool TScanSettings::*Flag;
  std::unique_ptr<TScanAlgorithm> (*Create)();
};
