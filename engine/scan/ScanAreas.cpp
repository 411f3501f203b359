/*
 * Holds the table that pairs a settings flag with a factory for one area. A caller goes through
 * the rows in order, tests the flag in its settings and calls Create for a new area object.
 */
#include "scan/ScanAreas.h"

#include "detect/AutorunInfScanAlgorithm.h"
#include "detect/CookiesScanAlgorithm.h"
#include "detect/FilePathesAlgorithm.h"
#include "detect/FoldersScanAlgorithm.h"
#include "detect/HostsScanAlgorithm.h"
#include "detect/ProcessesScanAlgorithm.h"
#include "detect/RegKeyScanAlgorithm.h"
#include "detect/RegValueScanAlgorithm.h"
#include "detect/StartupScanAlgorithm.h"
#include "scan/FilesScanAlgorithm.h"

namespace {

// Gives each area type a plain function whose address fits the Create pointer.
template <class TAlgorithm>
std::unique_ptr<TScanAlgorithm> Make() {
  return std::make_unique<TAlgorithm>();
}

}  // namespace

const std::vector<TScanArea>& ScanAreas() {
  // Two rows may share a flag: with just Files and Hosts set, three areas run, the two file areas
  // first and hosts last.
  static const std::vector<TScanArea> Areas = {
      {&TScanSettings::Files, Make<TFilePathesScanAlgorithm>},
      {&TScanSettings::Files, Make<TFilesScanAlgorithm>},
      {&TScanSettings::Processes, Make<TProcessesScanAlgorithm>},
      {&TScanSettings::Folders, Make<TFoldersScanAlgorithm>},
      {&TScanSettings::RegKeys, Make<TRegKeyScanAlgorithm>},
      {&TScanSettings::RegValues, Make<TRegValueScanAlgorithm>},
      {&TScanSettings::Startup, Make<TStartupScanAlgorithm>},
      {&TScanSettings::Cookies, Make<TCookiesScanAlgorithm>},
      {&TScanSettings::Hosts, Make<THostsScanAlgorithm>},
      {&TScanSettings::AutorunInf, Make<TAutorunInfScanAlgorithm>},
  };
  return Areas;
}
