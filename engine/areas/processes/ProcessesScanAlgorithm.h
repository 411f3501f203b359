#pragma once
// The process area: the modules of the running processes, tested as the file scan
// tests files.
#include "scan/ScanAlgorithm.h"

class TProcessesScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"TProcessesScanAlgorithm"; }
};
