#pragma once
// Which folders the file walk and its counter list, in one place so that the count
// agrees with the walk: never the backup store, never a folder the user left out of
// a custom area, and no subfolder that is a folder link.
#include <windows.h>

#include <string>
#include <vector>

#include "scan/BackupStoreFilter.h"
#include "scan/ExcludedFolders.h"

class TWalkFilter {
public:
  explicit TWalkFilter(const std::vector<std::wstring>& ExcludePathes) : FExcluded(ExcludePathes) {}

  // Whether a scan path (with its trailing backslash) is listed at all.
  bool ListsScanPath(const std::wstring& Path) const { return !FBackupStore.Contains(Path) && !FExcluded.Contains(Path); }
  // Whether a folder entry of a listing is entered; Sub is its path with a trailing
  // backslash.
  bool EntersSubfolder(const WIN32_FIND_DATAW& Data, const std::wstring& Sub) const;

private:
  TBackupStoreFilter FBackupStore;
  TExcludedFolders FExcluded;
};
