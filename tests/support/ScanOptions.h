#pragma once
// Scan settings in options.ini for tests, through the product's area table.
#include <string>

#include "scan/ScanSettings.h"

class TOptions;

namespace vnktest {

// Stores under Prefix the settings that switch on the areas of Flag alone: their key
// true, every other area's key false.
void StoreAreasAlone(TOptions& Options, const std::wstring& Prefix, bool TScanSettings::*Flag);

}  // namespace vnktest
