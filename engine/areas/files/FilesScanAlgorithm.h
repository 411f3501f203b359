#pragma once
// The file area: every file below the scan paths, hashed and looked up.
#include "scan/ScanAlgorithm.h"

class TFilesScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"TFilesScanAlgorithm"; }
};
