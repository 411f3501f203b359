#include "areas/StartupScanAlgorithm.h"

#include "areas/StartupScanProcessor.h"

void TStartupScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TStartupScanProcessor>(std::make_unique<TStartupScanIterator>()));
}
