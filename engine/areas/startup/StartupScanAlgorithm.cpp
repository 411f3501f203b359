/*
 * Builds the startup area; the scan input plays no part in it.
 */
#include "areas/startup/StartupScanAlgorithm.h"

#include "areas/startup/StartupScanProcessor.h"

void TStartupScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TStartupScanProcessor>(std::make_unique<TStartupScanIterator>()));
}
