#pragma once
// The file walker's stack of pending folders: a folder path with the TScanPathInfo of
// the scan path it came from (none for folders found on the way). The stack never owns
// the infos: they belong to the scan settings' path list, which outlives the walk.
#include <string>
#include <utility>
#include <vector>

#include "scan/ScanPath.h"

class TStringStack {
public:
  void Push(const std::wstring& APath, const TScanPathInfo* AObject = nullptr);
  // The top path, removed; empty text on an empty stack.
  std::wstring Pop();
  // The info of the top entry, which is detached from it; the path stays on top
  // (the walk takes PopObject, then Pop).
  const TScanPathInfo* PopObject();
  bool IsEmpty() const { return FStack.empty(); }
  void Clear() { FStack.clear(); }
  // Clear, then every entry of the list in list order, so its last entry is on top.
  void GetInfoFromList(const TScanPathList& List);
  std::wstring Top() const;
  // All paths as lines, bottom first.
  std::wstring Text() const;

private:
  std::vector<std::pair<std::wstring, const TScanPathInfo*>> FStack;
};
