#pragma once
// The folders a scan of a custom area leaves out: the user included a folder and
// unchecked folders inside it. The file walk and its counter enter none of them. A
// folder inside an excluded one is still walked when it is a scan path of its own (the
// user checked it again), because only the excluded folder itself is refused and the
// walk reaches that scan path from its own start. Compared without regard to case, as
// the file system compares names.
#include <string>
#include <vector>

class TExcludedFolders {
public:
  // Each folder with or without its trailing backslash; empty entries are dropped.
  explicit TExcludedFolders(const std::vector<std::wstring>& Folders);

  // True when Folder (with or without its trailing backslash) is one of the folders.
  bool Contains(const std::wstring& Folder) const;

private:
  std::vector<std::wstring> FFolders;  // each with a trailing backslash
};
