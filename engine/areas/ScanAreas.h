#pragma once
// The scan areas in the order a scan runs them, each with its options.ini key and the
// settings flag that key sets. The order matters: the file-based areas fill the
// found-threat id set that the registry areas read. A new area is one folder of its own
// under areas/ and one more row in ScanAreas.cpp.
#include <memory>
#include <vector>

#include "scan/ScanArea.h"

const std::vector<TScanArea>& ScanAreas();

// The options.ini key (without prefix) of the areas that Flag switches on, such as
// "ScanRegistry" for RegKeys; nullptr for a flag no row has.
const wchar_t* AreaKey(bool TScanSettings::*Flag);

// Builds one area: the rows of ScanAreas() and whoever runs a single area use it.
template <class TAlgorithm>
std::unique_ptr<TScanAlgorithm> MakeScanAlgorithm() {
  return std::make_unique<TAlgorithm>();
}
