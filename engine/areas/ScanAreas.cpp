#include "areas/ScanAreas.h"

#include "areas/AutorunInfScanAlgorithm.h"
#include "areas/CookiesScanAlgorithm.h"
#include "areas/FilePathesAlgorithm.h"
#include "areas/FoldersScanAlgorithm.h"
#include "areas/HostsScanAlgorithm.h"
#include "areas/ProcessesScanAlgorithm.h"
#include "areas/RegKeyScanAlgorithm.h"
#include "areas/RegValueScanAlgorithm.h"
#include "areas/StartupScanAlgorithm.h"
#include "areas/FilesScanAlgorithm.h"

namespace {

template <class TAlgorithm>
std::unique_ptr<TScanAlgorithm> Make() {
  return std::make_unique<TAlgorithm>();
}

}  // namespace

const std::vector<TScanArea>& ScanAreas() {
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
