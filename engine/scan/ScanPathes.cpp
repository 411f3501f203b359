#include "scan/ScanPathes.h"

#include <algorithm>

#include "base/Options.h"

namespace {

int StoredCount(const TOptions& Options, const std::wstring& Prefix) {
  const int Count = Options.GetOption(Prefix + L"ScanIncludePathesCount", 0);
  return std::clamp(Count, 0, TScanPathes::MaxPathCount);
}

std::wstring PathKey(const std::wstring& Prefix, int Index) {
  return Prefix + L"ScanIncludePath" + std::to_wstring(Index);
}

}  // namespace

TScanPathList TScanPathes::ConstructPathesList() const {
  TScanPathList List;
  List.reserve(FPathes.size());
  for (const std::wstring& Path : FPathes) List.push_back(TScanPath{Path, std::nullopt});
  return List;
}

void TScanPathes::Load(const TOptions& Options, const std::wstring& Prefix) {
  const int Count = StoredCount(Options, Prefix);
  for (int i = 0; i < Count; ++i) {
    std::wstring Path = Options.GetOption(PathKey(Prefix, i), L"");
    if (!Path.empty()) FPathes.push_back(std::move(Path));
  }
}

void TScanPathes::Save(TOptions& Options, const std::wstring& Prefix) const {
  const int OldCount = StoredCount(Options, Prefix);
  for (int i = 0; i < OldCount; ++i) Options.DeleteKey(PathKey(Prefix, i));
  // No more than a load reads: a key above the cap would never be read, nor deleted by
  // a later save.
  const int Count = static_cast<int>(std::min<size_t>(FPathes.size(), MaxPathCount));
  Options.SetOption(Prefix + L"ScanIncludePathesCount", Count);
  for (int i = 0; i < Count; ++i) Options.SetOption(PathKey(Prefix, i), FPathes[i]);
}
