#pragma once
// Runs one scan area's processor directly, as the scan manager would, and records what
// it reports.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "items/FileProduct.h"
#include "items/IntSet.h"
#include "items/RegKeyProduct.h"
#include "items/RegValueProduct.h"
#include "items/Spyware.h"
#include "scan/ScanAlgorithm.h"
#include "scan/ScanSettings.h"
#include "system/RegistryUtils.h"

namespace vnktest {

struct TFound {
  std::unique_ptr<TScanProduct> Item;
  std::shared_ptr<TSpyware> Spyware;
};

struct TProgress {
  std::wstring Title;
  std::wstring Path;
  int64_t Position;
};

// Runs one area's processor directly, as the scan manager would, and records its events.
struct TAreaRun {
  std::vector<TFound> Found;
  std::vector<TProgress> Progress;
  // OnAbort answers True once this many progress events were seen (never when < 0).
  int AbortAfter = -1;

  void Run(TScanAlgorithm& Area, TScanSettings& Settings, TIntSet& FoundSpywares) {
    Area.OnFound = [this](std::unique_ptr<TScanProduct> P, std::shared_ptr<TSpyware> S) {
      Found.push_back({std::move(P), std::move(S)});
    };
    Area.OnProgress = [this](const std::wstring& T, const std::wstring& P, int64_t Pos) {
      Progress.push_back({T, P, Pos});
    };
    Area.OnAbort = [this] { return AbortAfter >= 0 && static_cast<int>(Progress.size()) >= AbortAfter; };
    Area.Prepare({Settings, FoundSpywares});
    Area.Processor()->Work();
  }

  // "ROOT\Key" of a registry key item, "ROOT\Key|Value" of a value item, the path of a file item.
  std::wstring Text(size_t i) const {
    const TScanProduct& P = *Found.at(i).Item;
    if (auto* K = dynamic_cast<const TRegKeyProduct*>(&P)) return RootKeyToName(K->RootKey()) + L"\\" + K->Key();
    if (auto* V = dynamic_cast<const TRegValueProduct*>(&P))
      return RootKeyToName(V->RootKey()) + L"\\" + V->Key() + L"|" + V->Value();
    if (auto* F = dynamic_cast<const TFileProduct*>(&P)) return F->FilePath();
    return L"?";
  }
  std::vector<std::wstring> Texts() const {
    std::vector<std::wstring> T;
    for (size_t i = 0; i < Found.size(); ++i) T.push_back(Text(i));
    return T;
  }
};

}  // namespace vnktest
