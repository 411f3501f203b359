#include "areas/CookiesScanAlgorithm.h"

#include "areas/CookiesScanProcessor.h"

void TCookiesScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TCookiesScanProcessor>(std::make_unique<TCookiesScanIterator>()));
}
