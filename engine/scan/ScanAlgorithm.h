#pragma once
// One scan area: builds its iterator and processor (Prepare) from what the scan
// manager gives every area, and hands the manager's events on to the processor.
#include <memory>
#include <string>

#include "scan/ScanEvents.h"
#include "scan/ScanProcessor.h"

class TIntSet;
class TScanSettings;

// What an area may take when it is prepared: the scan's settings and its found-threat
// id set (the file areas fill it, the registry areas read it).
struct TScanAreaInput {
  TScanSettings& Settings;
  TIntSet& FoundSpywares;
};

class TScanAlgorithm {
public:
  virtual ~TScanAlgorithm() = default;
  TScanAlgorithm() = default;
  TScanAlgorithm(const TScanAlgorithm&) = delete;
  TScanAlgorithm& operator=(const TScanAlgorithm&) = delete;

  // Creates the iterator and the processor; the events must be set before.
  virtual void Prepare(const TScanAreaInput& Input) = 0;
  // The area's name in the log ("TFilesScanAlgorithm").
  virtual std::wstring ClassName() const = 0;

  TScanProcessor* Processor() const { return FProcessor.get(); }

  TFoundEvent OnFound;
  TProgressEvent OnProgress;
  TAbortEvent OnAbort;

protected:
  // Keeps the processor and gives it this area's events.
  void SetProcessor(std::unique_ptr<TScanProcessor> AProcessor) {
    FProcessor = std::move(AProcessor);
    FProcessor->OnFound = OnFound;
    FProcessor->OnProgress = OnProgress;
    FProcessor->OnAbort = OnAbort;
  }

private:
  std::unique_ptr<TScanProcessor> FProcessor;
};
