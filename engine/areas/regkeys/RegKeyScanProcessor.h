#pragma once
// Reports the keys the iterator finds, and for each the file its InprocServer32 key
// names when that file's digest is a known threat.
#include <memory>
#include <string>

#include "items/SpywareRecords.h"
#include "scan/BackupStoreFilter.h"
#include "scan/ScanProcessor.h"

class TFileDetector;
class TRegKeyScanIterator;

class TRegKeyScanProcessor : public TScanProcessor {
public:
  explicit TRegKeyScanProcessor(std::unique_ptr<TRegKeyScanIterator> Iterator);
  ~TRegKeyScanProcessor() override;
  void Work() override;

private:
  TSpywareRecords FSpywares;
  // True when the key's InprocServer32 names a local file whose digest is a known
  // threat (the detector then holds its threat record).
  bool IsSpywareServer(const std::wstring& Key, std::wstring& Path);
  std::unique_ptr<TFileDetector> FDetector;
  TBackupStoreFilter FBackupStore;
};
