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

const std::vector<TScanArea>& ScanAreas() {
  static const std::vector<TScanArea> Areas = {
      {&TScanSettings::Files, MakeScanAlgorithm<TFilePathesScanAlgorithm>},
      {&TScanSettings::Files, MakeScanAlgorithm<TFilesScanAlgorithm>},
      {&TScanSettings::Processes, MakeScanAlgorithm<TProcessesScanAlgorithm>},
      {&TScanSettings::Folders, MakeScanAlgorithm<TFoldersScanAlgorithm>},
      {&TScanSettings::RegKeys, MakeScanAlgorithm<TRegKeyScanAlgorithm>},
      {&TScanSettings::RegValues, MakeScanAlgorithm<TRegValueScanAlgorithm>},
      {&TScanSettings::Startup, MakeScanAlgorithm<TStartupScanAlgorithm>},
      {&TScanSettings::Cookies, MakeScanAlgorithm<TCookiesScanAlgorithm>},
      {&TScanSettings::Hosts, MakeScanAlgorithm<THostsScanAlgorithm>},
      {&TScanSettings::AutorunInf, MakeScanAlgorithm<TAutorunInfScanAlgorithm>},
  };
  return Areas;
}
