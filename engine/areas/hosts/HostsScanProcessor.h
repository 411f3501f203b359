#pragma once
// Reports hosts file lines that redirect a host name the signature database knows, or
// map an address it knows. A line pointing a listed host name at 127.0.0.1 blocks it
// and is left alone.
#include <memory>

#include "areas/hosts/HostsScanIterator.h"
#include "scan/ScanProcessor.h"

class THostsScanProcessor : public TScanProcessor {
public:
  explicit THostsScanProcessor(std::unique_ptr<THostsScanIterator> Iterator) : TScanProcessor(std::move(Iterator)) {}
  // Reads the hosts table once (raises ESQLite3 when it cannot; a row that would take
  // lines of this computer's own address is left out with a log line), then looks every
  // line up in memory. A line is tested with its host name and then its aliases, and
  // reported once, under the first name that a row judges unwanted.
  void Work() override;
};
