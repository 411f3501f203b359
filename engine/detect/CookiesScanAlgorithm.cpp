/*
 * Gives the scan a processor that owns its iterator; input is unused.
 */
#include "detect/CookiesScanAlgorithm.h"

#include "detect/CookiesScanProcessor.h"

void TCookiesScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TCookiesScanProcessor>(std::make_unique<TCookiesScanIterator>()));
}
