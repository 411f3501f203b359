#include "areas/AutorunInfScanAlgorithm.h"

#include "areas/AutorunInfScanProcessor.h"

void TAutorunInfScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TAutorunInfScanProcessor>());
}
