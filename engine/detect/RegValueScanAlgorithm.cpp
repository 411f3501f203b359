/*
 * Builds the iterator on the set of found threats, then gives it to the scan's processor.
 */
#include "detect/RegValueScanAlgorithm.h"

#include "detect/RegValueScanIterator.h"
#include "detect/RegValueScanProcessor.h"

void TRegValueScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  SetProcessor(
      std::make_unique<TRegValueScanProcessor>(std::make_unique<TRegValueScanIterator>(Input.FoundSpywares)));
}
