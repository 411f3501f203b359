#pragma once
// The cookie area: tracking cookies in the user's Cookies folder.
#include "scan/ScanAlgorithm.h"

class TCookiesScanAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput& Input) override;
  std::wstring ClassName() const override { return L"TCookiesScanAlgorithm"; }
};
