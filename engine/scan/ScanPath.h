#pragma once
// The folders and drives a file scan walks. An entry may carry a TScanPathInfo that
// forbids descending into its subfolders (the express scan uses it for drive roots and
// the Windows folder); an entry without one is walked with its whole subtree.
#include <optional>
#include <string>
#include <vector>

struct TScanPathInfo {
  explicit TScanPathInfo(bool ASubFolders) : SubFolders(ASubFolders) {}
  bool SubFolders;
};

struct TScanPath {
  std::wstring Path;
  std::optional<TScanPathInfo> Info;

  // The entry's own files only, or its whole subtree.
  bool WalkSubFolders() const { return !Info || Info->SubFolders; }
};

using TScanPathList = std::vector<TScanPath>;
