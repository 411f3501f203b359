#pragma once
// The processor of the file area (and of the process area): applies the size limit,
// asks the file detector, reports each find, and pairs a found file with the Run-type
// registry values that start exactly that file, which are reported under the same
// threat record. Keeps an entry for the scan report for files in system places.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "areas/StartupValues.h"
#include "scan/BackupStoreFilter.h"
#include "areas/FileDetector.h"
#include "scan/ScanProcessor.h"

class TIntSet;

class TFilesScanProcessor : public TScanProcessor {
public:
  // MaxFileSize: mebibytes, or bytes when 1,048,576 or more. Takes the snapshot of
  // the Run-type values. Raises ESQLite3 when the detector cannot be prepared.
  TFilesScanProcessor(std::unique_ptr<TScanIterator> Iterator, const std::wstring& ProgressString,
                      TIntSet& FoundSpywares, int64_t MaxFileSize);
  ~TFilesScanProcessor() override;

  void Work() override;
  void TakeReport(TFilesForReport& Files, TScanOutcome& Outcome) override;

  // Files in a drive's root, the Windows folder, the common application data folder
  // or the profiles are kept for the report even when clean.
  bool NeedsReport(const std::wstring& FilePath) const;
  const std::vector<TStartupItem>& StartupItems() const { return FStartupItems; }

  TFilesForReport FilesForReport;
  uint64_t FilesScanned = 0;
  uint64_t BytesHashed = 0;
  uint64_t FilesSkipped = 0;

private:
  // The first Run-type value whose data is exactly FilePath (letters A-Z compared
  // without case); nullptr when none.
  const TStartupItem* FindStartupItem(const std::wstring& FilePath) const;

  int64_t FMaxFileSize;  // bytes
  std::wstring FProgressString;
  std::unique_ptr<TFileDetector> FDetector;
  TIntSet& FFoundSpywares;
  std::vector<TStartupItem> FStartupItems;  // as they were when the scan began
  std::vector<std::wstring> FReportFolders;
  TBackupStoreFilter FBackupStore;
};
