/*
 * Builds the registry value area: the processor takes ownership of an iterator that filters by the
 * found-threat set.
 */
#include "areas/regvalues/RegValueScanAlgorithm.h"

#include "areas/regvalues/RegValueScanIterator.h"
#include "areas/regvalues/RegValueScanProcessor.h"

void TRegValueScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  SetProcessor(
      std::make_unique<TRegValueScanProcessor>(std::make_unique<TRegValueScanIterator>(Input.FoundSpywares)));
}
