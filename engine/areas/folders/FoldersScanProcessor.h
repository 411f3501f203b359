#pragma once
// Reports every existing folder that the signature database names for a threat,
// with each file and subfolder below it as an item of its own, all under one threat
// record per folder.
#include <memory>
#include <string>

#include "areas/folders/FoldersScanIterator.h"
#include "scan/ScanProcessor.h"

class TSpyware;

class TFoldersScanProcessor : public TScanProcessor {
public:
  explicit TFoldersScanProcessor(std::unique_ptr<TFoldersScanIterator> Iterator)
      : TScanProcessor(std::move(Iterator)) {}
  void Work() override;

  // Reports everything below Folder (ending in a backslash), depth first, a folder
  // before its contents. Links (junctions, folder symlinks) are reported but not
  // entered. False when OnAbort asked to stop.
  bool ReportFolderContents(const std::wstring& Folder, const std::shared_ptr<TSpyware>& Spyware);
};
