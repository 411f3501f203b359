#pragma once
// The backup store ("backuped\" in the data folder) holds what earlier solves removed.
// A scan must never walk into it: a backed-up file found and solved again would move
// over, and so destroy, the earlier backup. Paths are compared without regard to case,
// as the file system does.
#include <string>

class TBackupStoreFilter {
public:
  // Takes the data folder as it is now.
  TBackupStoreFilter();
  // True when Path lies in the store, or is the store folder itself written with a
  // trailing backslash.
  bool Contains(const std::wstring& Path) const;

private:
  std::wstring FStoreUpper;
};
