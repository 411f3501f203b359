/*
 * Builds the iterator on the set of found threats and hands it to the processor.
 */
#include "detect/RegKeyScanAlgorithm.h"

#include "detect/RegKeyScanIterator.h"
#include "detect/RegKeyScanProcessor.h"

void TRegKeyScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  SetProcessor(std::make_unique<TRegKeyScanProcessor>(std::make_unique<TRegKeyScanIterator>(Input.FoundSpywares)));
}
