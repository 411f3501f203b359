/*
 * Tests a folder for equality with the excluded ones, not for lying inside them.
 */
#include "scan/ExcludedFolders.h"

#include <windows.h>

#include "base/AppFolders.h"

TExcludedFolders::TExcludedFolders(const std::vector<std::wstring>& Folders) {
  for (const std::wstring& Folder : Folders)
    if (!Folder.empty()) FFolders.push_back(IncludeTrailingBackslash(Folder));
}

bool TExcludedFolders::Contains(const std::wstring& Folder) const {
  if (FFolders.empty() || Folder.empty()) return false;
  // Brought to the stored form, so "C:\A" and "c:\a\" count as the same folder.
  const std::wstring Path = IncludeTrailingBackslash(Folder);
  for (const std::wstring& Excluded : FFolders)
    if (CompareStringOrdinal(Excluded.c_str(), static_cast<int>(Excluded.size()), Path.c_str(),
                             static_cast<int>(Path.size()), TRUE) == CSTR_EQUAL)
      return true;
  return false;
}
