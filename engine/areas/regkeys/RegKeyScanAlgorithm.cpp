/*
 * Builds the registry key area: the processor takes ownership of an iterator bound to the
 * found-threat set.
 */
#include "areas/regkeys/RegKeyScanAlgorithm.h"

#include "areas/regkeys/RegKeyScanIterator.h"
#include "areas/regkeys/RegKeyScanProcessor.h"

void TRegKeyScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  SetProcessor(std::make_unique<TRegKeyScanProcessor>(std::make_unique<TRegKeyScanIterator>(Input.FoundSpywares)));
}
