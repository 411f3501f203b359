#pragma once
// The known file paths area: runs before the file scan, under the same setting.
#include "scan/ScanAlgorithm.h"

class TFilePathesScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"TFilePathesScanAlgorithm"; }
};
