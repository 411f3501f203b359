#pragma once
// The registry key area: keys of the threats found earlier in this scan.
#include "scan/ScanAlgorithm.h"

class TRegKeyScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"TRegKeyScanAlgorithm"; }
};
