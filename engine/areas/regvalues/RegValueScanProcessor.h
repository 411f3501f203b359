/*
 * Joins a value iterator, handed over at construction, with the threat records its finds are
 * reported under.
 */
#pragma once
// Reports the values the iterator finds.
#include <memory>

#include "items/SpywareRecords.h"
#include "scan/ScanProcessor.h"

class TRegValueScanIterator;

class TRegValueScanProcessor : public TScanProcessor {
public:
  explicit TRegValueScanProcessor(std::unique_ptr<TRegValueScanIterator> Iterator);
  void Work() override;

private:
  TSpywareRecords FSpywares;
};
