#pragma once
// Tests the candidates of one area and reports what it finds. Work walks the
// iterator, reports finds through OnFound, progress through OnProgress, and stops when
// OnAbort says so. The scan manager always sets all three events.
#include <memory>

#include "scan/ScanEvents.h"
#include "scan/ScanIterator.h"

class TScanProcessor {
public:
  explicit TScanProcessor(std::unique_ptr<TScanIterator> Iterator) : FIterator(std::move(Iterator)) {}
  virtual ~TScanProcessor() = default;
  TScanProcessor(const TScanProcessor&) = delete;
  TScanProcessor& operator=(const TScanProcessor&) = delete;

  // Runs the whole area.
  virtual void Work() = 0;
  // After Work: hands what the area keeps for the scan report to the manager (the file
  // areas list the files they scanned and count them; the others keep nothing).
  virtual void TakeReport(TFilesForReport& /*Files*/, TScanOutcome& /*Outcome*/) {}

  TFoundEvent OnFound;
  TProgressEvent OnProgress;
  TAbortEvent OnAbort;

protected:
  std::unique_ptr<TScanIterator> FIterator;
};
