#include "areas/ScanAreas.h"

#include "areas/autoruninf/AutorunInfScanAlgorithm.h"
#include "areas/cookies/CookiesScanAlgorithm.h"
#include "areas/filepathes/FilePathesAlgorithm.h"
#include "areas/folders/FoldersScanAlgorithm.h"
#include "areas/hosts/HostsScanAlgorithm.h"
#include "areas/processes/ProcessesScanAlgorithm.h"
#include "areas/regkeys/RegKeyScanAlgorithm.h"
#include "areas/regvalues/RegValueScanAlgorithm.h"
#include "areas/startup/StartupScanAlgorithm.h"
#include "areas/files/FilesScanAlgorithm.h"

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
