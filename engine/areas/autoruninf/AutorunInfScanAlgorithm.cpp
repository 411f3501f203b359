/*
 * Hands over a processor without places, so it checks its default ones.
 */
#include "areas/autoruninf/AutorunInfScanAlgorithm.h"

#include "areas/autoruninf/AutorunInfScanProcessor.h"

void TAutorunInfScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TAutorunInfScanProcessor>());
}
