/*
 * Gives the scan a new processor; the input is not used.
 */
#include "detect/AutorunInfScanAlgorithm.h"

#include "detect/AutorunInfScanProcessor.h"

void TAutorunInfScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TAutorunInfScanProcessor>());
}
