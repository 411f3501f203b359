#pragma once
// Threat records for the finds of one area. Every find gets a record of its own, as
// always; what the database says about a threat is asked once per threat id and area
// instead of once per find.
#include <memory>
#include <unordered_map>

#include "items/Spyware.h"

class TSpywareRecords {
public:
  // Raises ESQLite3 when the database cannot tell (LoadSpywareInfo).
  std::shared_ptr<TSpyware> NewSpyware(int SpywareId);

private:
  std::unordered_map<int, TSpywareInfo> FInfos;
};
