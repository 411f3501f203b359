#include "areas/RegValueScanAlgorithm.h"

#include "areas/RegValueScanIterator.h"
#include "areas/RegValueScanProcessor.h"

void TRegValueScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  SetProcessor(
      std::make_unique<TRegValueScanProcessor>(std::make_unique<TRegValueScanIterator>(Input.FoundSpywares)));
}
