/*
 * Sets up the hosts area to scan the system's own hosts file.
 */
#include "areas/hosts/HostsScanAlgorithm.h"

#include "areas/hosts/HostsScanProcessor.h"

void THostsScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<THostsScanProcessor>(std::make_unique<THostsScanIterator>()));
}
