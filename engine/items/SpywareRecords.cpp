/*
 * Makes a new record on each call, filled from a cache keyed by threat id.
 */
#include "items/SpywareRecords.h"

std::shared_ptr<TSpyware> TSpywareRecords::NewSpyware(int SpywareId) {
  auto It = FInfos.find(SpywareId);
  if (It == FInfos.end()) {
    TSpywareInfo Info;
    LoadSpywareInfo(SpywareId, Info);
    // Not reached when loading raises, so a failed id is asked again.
    It = FInfos.emplace(SpywareId, std::move(Info)).first;
  }
  return std::make_shared<TSpyware>(It->second.Name, It->second.Category, It->second.Severity);
}
