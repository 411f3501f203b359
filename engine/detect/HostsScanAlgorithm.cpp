/*
 * Gives the scan a processor that owns its iterator; input is unused.
 */
#include "detect/HostsScanAlgorithm.h"

#include "detect/HostsScanProcessor.h"

void THostsScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<THostsScanProcessor>(std::make_unique<THostsScanIterator>()));
}
