#pragma once
// The startup area: unwanted programs started from the Run-type keys.
#include "scan/ScanAlgorithm.h"

class TStartupScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"TStartupScanAlgorithm"; }
};
