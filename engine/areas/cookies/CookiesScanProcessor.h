#pragma once
// Reports tracking cookies: cookie files whose names match a pattern of the cookie
// table. All cookies of one run share one threat record.
#include <memory>
#include <string>
#include <vector>

#include "areas/cookies/CookiesScanIterator.h"
#include "scan/ScanProcessor.h"

// True when Name matches one of Patterns (already trimmed), or is the browser's own
// record of local files, which is always reported.
bool IsTrackingCookie(const std::wstring& Name, const std::vector<std::wstring>& Patterns);

class TCookiesScanProcessor : public TScanProcessor {
public:
  explicit TCookiesScanProcessor(std::unique_ptr<TCookiesScanIterator> Iterator)
      : TScanProcessor(std::move(Iterator)) {}
  // Reads the cookie patterns once (raises ESQLite3 when the table cannot be read
  // whole), then judges every cookie file against them.
  void Work() override;
};
