/*
 * Pairs the cookie processor with an iterator over the user's own Cookies folder.
 */
#include "areas/cookies/CookiesScanAlgorithm.h"

#include "areas/cookies/CookiesScanProcessor.h"

void TCookiesScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TCookiesScanProcessor>(std::make_unique<TCookiesScanIterator>()));
}
