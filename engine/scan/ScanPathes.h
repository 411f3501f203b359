#pragma once
// The custom scan area as options.ini keeps it under a prefix ("" for the user's scan
// settings, "Schedule" for the scan schedule): the included folders as
// <P>ScanIncludePathesCount and <P>ScanIncludePath0 ... <P>ScanIncludePath<n-1>, and
// the folders left out inside them, in the same form, as <P>ScanExcludePathesCount and
// <P>ScanExcludePath<i>. A file without the exclusion keys has no exclusions.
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
  void AddExcludePathes(const std::vector<std::wstring>& List) {
    FExcludePathes.insert(FExcludePathes.end(), List.begin(), List.end());
  }
  // A path list for the scan settings, each walked with its subfolders.
  TScanPathList ConstructPathesList() const;
  const std::vector<std::wstring>& Pathes() const { return FPathes; }
  const std::vector<std::wstring>& ExcludePathes() const { return FExcludePathes; }

  // Appends the stored paths of both lists. An empty stored path is skipped: it would
  // make the file walker list the current folder.
  void Load(const TOptions& Options, const std::wstring& Prefix);
  // Replaces the stored paths of both lists by this object's, the first MaxPathCount
  // of each.
  void Save(TOptions& Options, const std::wstring& Prefix) const;

private:
  std::vector<std::wstring> FPathes;
  std::vector<std::wstring> FExcludePathes;
};
