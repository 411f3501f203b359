#include "areas/RegKeyScanAlgorithm.h"

#include "areas/RegKeyScanIterator.h"
#include "areas/RegKeyScanProcessor.h"

void TRegKeyScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  SetProcessor(std::make_unique<TRegKeyScanProcessor>(std::make_unique<TRegKeyScanIterator>(Input.FoundSpywares)));
}
