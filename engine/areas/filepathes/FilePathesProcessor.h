#pragma once
// Reports the known file paths that exist, and adds their threats to the found-id set
// so the registry areas may report those threats' keys and values.
#include <string>

#include "items/SpywareRecords.h"
#include "scan/BackupStoreFilter.h"
#include "scan/ScanProcessor.h"

class TFilePathesIterator;
class TIntSet;

class TFilePathesProcessor : public TScanProcessor {
public:
  TFilePathesProcessor(std::unique_ptr<TFilePathesIterator> Iterator, const std::wstring& ProgressString,
                       TIntSet& FoundSpywares);
  void Work() override;

private:
  TSpywareRecords FSpywares;
  TFilePathesIterator& Iterator();
  TIntSet& FFoundSpywares;
  std::wstring FProgressString;
  TBackupStoreFilter FBackupStore;
};
