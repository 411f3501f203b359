#pragma once
// What one scan does: which areas run, how large a file may be to have its contents
// examined, and which folders and drives the file areas walk. Built from options.ini
// under a key prefix ("" for the user's scan, "Schedule" for a scheduled one).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scan/ScanPath.h"
#include "scan/ScanPathes.h"

class TOptions;
struct TScanArea;

class TScanSettings {
public:
  bool Files = false;
  // As stored: mebibytes, or a byte count when 1,048,576 or more (MaxFileSizeBytes).
  int64_t MaxFileSize = 0;
  TScanPathList Pathes;
  // Folders inside the paths that the file walk leaves out (a custom area's unchecked
  // folders); empty for every other region.
  std::vector<std::wstring> ExcludePathes;
  std::wstring scanType;  // "express" or "deep"
  bool AutorunInf = false;
  bool Cookies = false;
  bool Folders = false;
  bool Hosts = false;
  bool Processes = false;
  bool RegKeys = false;
  bool RegValues = false;
  bool Startup = false;
  bool Recursive = false;
};

// The stored values of "ScanRegion", the region a deep scan walks.
enum TScanRegion { kRegionNone = 0, kRegionWholeComputer = 1, kRegionWindowsDrive = 2, kRegionCustomArea = 3 };
// A stored "ScanRegion" value as a region: None for a value that names none.
TScanRegion ToScanRegion(int Stored);
// The folders a deep scan of Region walks: the ready drives as "C:" (no CD-ROM drive),
// the Windows folder's drive as "C:\", or Custom's folders with its excluded folders;
// none for no region. The settings pages store these, and a scan is built from them.
TScanPathes RegionPathes(TScanRegion Region, const TScanPathes& Custom);

// MaxFileSize when options.ini has none, or none above 0: 12 mebibytes.
constexpr int kDefaultMaxFileSize = 12;

// The size limit in bytes for a stored MaxFileSize: values of 1,048,576 and more are
// already bytes, smaller ones count mebibytes.
int64_t MaxFileSizeBytes(int64_t MaxFileSize);

// The settings stored under Prefix; each area's flag from its row's key in Areas (the
// product's table is areas/ScanAreas.h's ScanAreas()).
std::unique_ptr<TScanSettings> LoadScanSettings(const TOptions& Options, const std::wstring& Prefix,
                                                const std::vector<TScanArea>& Areas);

// Appends the express scan's folders, each with a trailing backslash; drive roots and
// the Windows folder itself without their subfolders.
void AddExpressScanPathes(TScanPathList& List);
