/*
 * Decides whether the walk descends into a listed folder, testing the entry's own data before its
 * path.
 */
#include "areas/files/WalkFilter.h"

#include "win/FindFile.h"

bool TWalkFilter::EntersSubfolder(const WIN32_FIND_DATAW& Data, const std::wstring& Sub) const {
  return !NWindows::CFindFile::IsDots(Data.cFileName) && NWindows::CFindFile::IsFolderToEnter(Data) &&
         !FBackupStore.Contains(Sub) && !FExcluded.Contains(Sub);
}
