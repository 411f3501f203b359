#pragma once
// One row of a scan's area table: the options.ini key (without prefix) that switches the
// area on, the settings flag that key sets, and the factory that builds the area. One key
// may switch several areas ("ScanRegistry": both registry areas). The product's table, in
// the order a scan runs the areas, is in areas/ScanAreas.cpp; it is the one place of the
// keys: the settings loader and the settings pages read them there.
#include <memory>

#include "scan/ScanAlgorithm.h"
#include "scan/ScanSettings.h"

struct TScanArea {
  const wchar_t* Key;
  bool TScanSettings::*Flag;
  std::unique_ptr<TScanAlgorithm> (*Create)();
};
