/*
 * Writes one option for each area in the product's table, named by the prefix and the area's key,
 * and true only where that key belongs to the chosen flag.
 */
#include "ScanOptions.h"

#include "areas/ScanAreas.h"
#include "base/Options.h"

namespace vnktest {

void StoreAreasAlone(TOptions& Options, const std::wstring& Prefix, bool TScanSettings::*Flag) {
  const std::wstring On = AreaKey(Flag);
  for (const TScanArea& Area : ScanAreas()) Options.SetOption(Prefix + Area.Key, Area.Key == On);
}

}  // namespace vnktest
