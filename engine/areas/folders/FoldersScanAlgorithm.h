#pragma once
// The folder area: threats' own folders named by the signature database.
#include "scan/ScanAlgorithm.h"

class TFoldersScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"TFoldersScanAlgorithm"; }
};
