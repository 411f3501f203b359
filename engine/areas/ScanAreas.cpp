/*
 * Holds the one table that ties each scan area's settings key and flag to the function that builds
 * its algorithm, and finds a key by its flag. Rows may share a key or a flag, so neither
 * identifies a single area.
 */
#include "areas/ScanAreas.h"

#include "areas/autoruninf/AutorunInfScanAlgorithm.h"
#include "areas/cookies/CookiesScanAlgorithm.h"
#include "areas/filepathes/FilePathesAlgorithm.h"
#include "areas/files/FilesScanAlgorithm.h"
#include "areas/folders/FoldersScanAlgorithm.h"
#include "areas/hosts/HostsScanAlgorithm.h"
#include "areas/processes/ProcessesScanAlgorithm.h"
#include "areas/regkeys/RegKeyScanAlgorithm.h"
#include "areas/regvalues/RegValueScanAlgorithm.h"
#include "areas/startup/StartupScanAlgorithm.h"

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<TScanArea>& ScanAreas() {
  // The keys are those options.ini has always kept: "ScanDeep" is the folder area, not
  // the deep scan mode.
  static const std::vector<TScanArea> Areas = {
      {L"ScanFiles", &TScanSettings::Files, MakeScanAlgorithm<TFilePathesScanAlgorithm>},
      {L"ScanFiles", &TScanSettings::Files, MakeScanAlgorithm<TFilesScanAlgorithm>},
      {L"ScanProcesses", &TScanSettings::Processes, MakeScanAlgorithm<TProcessesScanAlgorithm>},
      {L"ScanDeep", &TScanSettings::Folders, MakeScanAlgorithm<TFoldersScanAlgorithm>},
      {L"ScanRegistry", &TScanSettings::RegKeys, MakeScanAlgorithm<TRegKeyScanAlgorithm>},
      {L"ScanRegistry", &TScanSettings::RegValues, MakeScanAlgorithm<TRegValueScanAlgorithm>},
      {L"ScanStartup", &TScanSettings::Startup, MakeScanAlgorithm<TStartupScanAlgorithm>},
      {L"ScanCookies", &TScanSettings::Cookies, MakeScanAlgorithm<TCookiesScanAlgorithm>},
      {L"ScanHosts", &TScanSettings::Hosts, MakeScanAlgorithm<THostsScanAlgorithm>},
      {L"ScanAutorunInf", &TScanSettings::AutorunInf, MakeScanAlgorithm<TAutorunInfScanAlgorithm>},
  };
  return Areas;
}

const wchar_t* AreaKey(bool TScanSettings::*Flag) {
  // The first match is enough: the two rows with the Files flag have the same key. RegKeys and
  // RegValues are separate flags that both give "ScanRegistry".
  for (const TScanArea& Area : ScanAreas())
    if (Area.Flag == Flag) return Area.Key;
  return nullptr;
}
