/*
 * Declares the scan algorithm whose Prepare builds the processor for the hosts file.
 */
#pragma once
// The hosts file area.
#include "scan/ScanAlgorithm.h"

class THostsScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"THostsScanAlgorithm"; }
};
