#include "scan/ScanPathes.h"

#include <algorithm>

#include "base/Options.h"

namespace {

// The keys of one stored list: <Prefix><Name>PathesCount and <Prefix><Name>Path<i>.
struct TListKeys {
  std::wstring Count;
  std::wstring Path;

  TListKeys(const std::wstring& Prefix, const wchar_t* Name)
      : Count(Prefix + Name + L"PathesCount"), Path(Prefix + Name + L"Path") {}
  std::wstring PathKey(int Index) const { return Path + std::to_wstring(Index); }
};

int StoredCount(const TOptions& Options, const TListKeys& Keys) {
  return std::clamp(Options.GetOption(Keys.Count, 0), 0, TScanPathes::MaxPathCount);
}

void LoadList(const TOptions& Options, const TListKeys& Keys, std::vector<std::wstring>& List) {
  const int Count = StoredCount(Options, Keys);
  for (int i = 0; i < Count; ++i) {
    std::wstring Path = Options.GetOption(Keys.PathKey(i), L"");
    if (!Path.empty()) List.push_back(std::move(Path));
  }
}

void SaveList(TOptions& Options, const TListKeys& Keys, const std::vector<std::wstring>& List) {
  const int OldCount = StoredCount(Options, Keys);
  for (int i = 0; i < OldCount; ++i) Options.DeleteKey(Keys.PathKey(i));
  // No more than a load reads: a key above the cap would never be read, nor deleted by
  // a later save.
  const int Count = static_cast<int>(std::min<size_t>(List.size(), TScanPathes::MaxPathCount));
  Options.SetOption(Keys.Count, Count);
  for (int i = 0; i < Count; ++i) Options.SetOption(Keys.PathKey(i), List[i]);
}

}  // namespace

TScanPathList TScanPathes::ConstructPathesList() const {
  TScanPathList List;
  List.reserve(FPathes.size());
  for (const std::wstring& Path : FPathes) List.push_back(TScanPath{Path, std::nullopt});
  return List;
}

void TScanPathes::Load(const TOptions& Options, const std::wstring& Prefix) {
  LoadList(Options, TListKeys(Prefix, L"ScanInclude"), FPathes);
  LoadList(Options, TListKeys(Prefix, L"ScanExclude"), FExcludePathes);
}

void TScanPathes::Save(TOptions& Options, const std::wstring& Prefix) const {
  // The old numbered keys go and the new ones come in one save: never half a list.
  TOptionsChanges Changes(Options);
  SaveList(Options, TListKeys(Prefix, L"ScanInclude"), FPathes);
  SaveList(Options, TListKeys(Prefix, L"ScanExclude"), FExcludePathes);
}
