#pragma once
// The processor of the file area (and of the process area): applies the size limit,
// asks the file detector, reports each find, and pairs a found file with the Run-type
// registry values that start exactly that file, which are reported under the same
// threat record. Keeps an entry for the scan report for files in system places.
//
// Files are read and hashed on worker threads (areas/HashWorkers.h) while the walk goes
// on; everything else (the progress, the lookup, the log lines, the finds, the report
// entries and the counts) happens on the scan's thread, file by file in the walk's
// order, so the scan sends exactly what reading one file after the other would.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "areas/StartupValues.h"
#include "scan/BackupStoreFilter.h"
#include "areas/FileDetector.h"
#include "areas/files/HashWorkers.h"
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
  // A file the walk has given and the scan has not judged yet.
  struct TWalkedFile {
    enum TPass { Hash, InBackupStore, DataElsewhere, TooBig };
    std::unique_ptr<TScanProduct> Item;
    std::wstring Path;
    int64_t Size = -1;      // as the walk saw it
    int64_t Position = 0;   // the progress when it was walked
    TPass Pass = Hash;      // read and hashed, or why not
  };
  // Files walked ahead of the one being judged, for each worker: enough to keep the
  // workers busy while one of them reads a large file.
  static constexpr unsigned FilesInFlightPerWorker = 64;

  // Reports the file's progress, its find and its report entry, as the walk gave it;
  // False when the scan was aborted.
  bool Judge(TWalkedFile& Walk, THashWorkers& Hashers);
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
