#pragma once
// The registry value area: values of the threats found earlier in this scan.
#include "scan/ScanAlgorithm.h"

class TRegValueScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"TRegValueScanAlgorithm"; }
};
