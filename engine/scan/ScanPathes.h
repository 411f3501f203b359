#pragma once
// The custom scan paths as options.ini keeps them under a prefix ("" for the user's
// scan settings, "Schedule" for the scan schedule): <P>ScanIncludePathesCount and
// <P>ScanIncludePath0 ... <P>ScanIncludePath<n-1>.
#include <string>
#include <vector>

#include "scan/ScanPath.h"

class TOptions;

class TScanPathes {
public:
  // A stored count larger than this is taken as this many: a damaged or hostile
  // options.ini must not make a load or save walk billions of keys.
  static constexpr int MaxPathCount = 1000;

  void AddPath(const std::wstring& Path) { FPathes.push_back(Path); }
  void AddPathes(const std::vector<std::wstring>& List) { FPathes.insert(FPathes.end(), List.begin(), List.end()); }
  // A path list for the scan settings, each walked with its subfolders.
  TScanPathList ConstructPathesList() const;
  const std::vector<std::wstring>& Pathes() const { return FPathes; }

  // Appends the stored paths. An empty stored path is skipped: it would make the
  // file walker list the current folder.
  void Load(const TOptions& Options, const std::wstring& Prefix);
  // Replaces the stored paths by this object's paths, the first MaxPathCount of them.
  void Save(TOptions& Options, const std::wstring& Prefix) const;

private:
  std::vector<std::wstring> FPathes;
};
