#include "scan/ScanAreas.h"

#include "scan/FilesScanAlgorithm.h"

namespace {

template <class TAlgorithm>
std::unique_ptr<TScanAlgorithm> Make() {
  return std::make_unique<TAlgorithm>();
}

}  // namespace

const std::vector<TScanArea>& ScanAreas() {
  static const std::vector<TScanArea> Areas = {
      {&TScanSettings::Files, Make<TFilesScanAlgorithm>},
  };
  return Areas;
}
