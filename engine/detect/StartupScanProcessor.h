#pragma once
// Reports startup values whose name and program file name both match one row of the
// startup table (unwanted, not malicious). Not gated by the found-threat id set.
#include <memory>
#include <string>
#include <vector>

#include "detect/StartupScanIterator.h"
#include "scan/ScanProcessor.h"

struct TStartupRule {
  std::wstring Value;     // pattern for the value name
  std::wstring FileName;  // pattern for the program's file name
  std::wstring ProgramName;
};

// The first rule, in table order, whose patterns match both names; nullptr when none.
const TStartupRule* FindStartupRule(const std::vector<TStartupRule>& Rules, const std::wstring& ValueName,
                                    const std::wstring& FileName);

class TStartupScanProcessor : public TScanProcessor {
public:
  explicit TStartupScanProcessor(std::unique_ptr<TStartupScanIterator> Iterator)
      : TScanProcessor(std::move(Iterator)) {}
  // Reads the startup table once (raises ESQLite3 when it cannot), then judges every
  // value against it in table order.
  void Work() override;
};
