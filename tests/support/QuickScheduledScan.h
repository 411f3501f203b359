#pragma once
// Options (in the data folder's options.ini) of a computer whose scanner window has been
// seen before, so no first-run or update question comes up, and whose scheduled scan
// walks only the signature fixtures: it ends in moments.
#include <string>

#include "ScanOptions.h"
#include "base/DateTime.h"
#include "base/Options.h"
#include "scan/ScanPathes.h"
#include "TestSupport.h"

namespace vnktest {

inline void SetQuickScheduledScan() {
  TOptions Options;
  Options.SetOption(L"FirstRun", false);
  Options.SetOption(L"LastRemind", Now());
  StoreAreasAlone(Options, L"Schedule", &TScanSettings::Files);
  Options.SetOption(L"ScheduleScanMode", 2);
  Options.SetOption(L"ScheduleScanRegion", 3);
  TScanPathes Pathes;
  Pathes.AddPath(EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\fixtures\\signatures\\");
  Pathes.Save(Options, L"Schedule");
}

}  // namespace vnktest
