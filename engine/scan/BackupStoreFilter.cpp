/*
 * Tells whether a path touches the backup store by looking for the store's upper-cased path in the
 * upper-cased candidate.
 */
#include "scan/BackupStoreFilter.h"

#include <windows.h>

#include "base/AppFolders.h"
#include "base/DataFolderNames.h"

namespace {

std::wstring Upper(std::wstring Text) {
  if (!Text.empty()) CharUpperBuffW(&Text[0], static_cast<DWORD>(Text.size()));
  return Text;
}

}  // namespace

TBackupStoreFilter::TBackupStoreFilter() {
  const std::wstring DataFolder = GetDataFolder();
  // The closing backslash keeps a sibling folder whose name merely begins the same from matching.
  if (!DataFolder.empty()) FStoreUpper = Upper(DataFolder + kBackupFolderName + L"\\");
}

bool TBackupStoreFilter::Contains(const std::wstring& Path) const {
  // An empty text would be found in every path.
  if (FStoreUpper.empty() || Path.size() < FStoreUpper.size()) return false;
  return Upper(Path).find(FStoreUpper) != std::wstring::npos;
}
