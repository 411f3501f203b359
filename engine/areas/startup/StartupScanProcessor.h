#pragma once
// Reports startup values whose name and program file name both match one row of the
// startup table (unwanted, not malicious). Not gated by the found-threat id set.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "areas/startup/StartupScanIterator.h"
#include "scan/ScanProcessor.h"

struct TStartupRule {
  std::wstring Value;     // pattern for the value name
  std::wstring FileName;  // pattern for the program's file name
  std::wstring ProgramName;
};

// The startup table in memory, in table order. Find gives the first rule whose
// patterns match both names; a rule whose value pattern begins with a plain character
// is only tried on names that begin with it, which gives the same first match.
class TStartupRules {
public:
  void Add(TStartupRule Rule);
  const TStartupRule* Find(const std::wstring& ValueName, const std::wstring& FileName) const;

private:
  std::vector<TStartupRule> FRules;
  std::unordered_map<wchar_t, std::vector<size_t>> FByFirstChar;
  std::vector<size_t> FOthers;  // value patterns that begin with "*" or "?", or are empty
};

class TStartupScanProcessor : public TScanProcessor {
public:
  explicit TStartupScanProcessor(std::unique_ptr<TStartupScanIterator> Iterator)
      : TScanProcessor(std::move(Iterator)) {}
  // Reads the startup table once (raises ESQLite3 when it cannot), then judges every
  // value against it in table order.
  void Work() override;
};
