#pragma once
// Looks for autorun.inf files that start a program, in the system folder, the Windows
// folder and the root of every drive; judges them by content, not by signatures.
// Every infected file of a run is reported under one threat record.
#include <memory>
#include <string>
#include <vector>

#include "scan/ScanProcessor.h"

class TSpyware;

class TAutorunInfScanProcessor : public TScanProcessor {
public:
  TAutorunInfScanProcessor() : TScanProcessor(nullptr) {}
  // Places: the autorun.inf files to check, in order; empty means the system folder,
  // the Windows folder and the root of every drive of the drives list.
  explicit TAutorunInfScanProcessor(std::vector<std::wstring> Places)
      : TScanProcessor(nullptr), FPlaces(std::move(Places)) {}

  void Work() override;
  // Reports FileName when it is an existing file (not a folder) and infected.
  bool CheckAutorunFile(const std::wstring& FileName);
  std::shared_ptr<TSpyware> GetAutorunSpyware();

private:
  std::vector<std::wstring> FPlaces;
  std::shared_ptr<TSpyware> FSpyware;
};
