#include "areas/HostsScanAlgorithm.h"

#include "areas/HostsScanProcessor.h"

void THostsScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<THostsScanProcessor>(std::make_unique<THostsScanIterator>()));
}
