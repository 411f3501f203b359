#pragma once
// The autorun.inf area; it has no iterator, its processor walks its places itself.
#include "scan/ScanAlgorithm.h"

class TAutorunInfScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"TAutorunInfScanAlgorithm"; }
};
