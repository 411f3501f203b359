#pragma once
// The tree of the custom scan area dialog without its window: drives and folders with a
// three-state mark each, read from disk lazily, and the marks' effect on the custom
// area's two lists. A folder's sub-folders are read when it is expanded; until then it
// carries one placeholder child when it has any, so that the view shows an expand
// button. The view mirrors the nodes: each node keeps the view's item.
#include <memory>
#include <string>
#include <vector>

#include "CustomArea.h"

// The marks, which are also the indexes of their pictures in the tree's state images.
enum TAreaMark { kMarkNone = 0, kMarkChecked = 1, kMarkPartly = 2, kMarkUnchecked = 3 };

struct TAreaNode {
  std::wstring Text;  // "C:" for a drive, the folder's name for a folder
  int Mark = kMarkNone;
  bool Placeholder = false;
  TAreaNode* Parent = nullptr;
  std::vector<std::unique_ptr<TAreaNode>> Children;  // sorted by text
  void* ViewItem = nullptr;

  // The child with this text, or nullptr.
  TAreaNode* Child(const std::wstring& Name) const;
};

class TAreaTree {
public:
  static constexpr const wchar_t* kPlaceholderText = L"dummy_path_item";

  // The tree edits Area, which must outlive it.
  explicit TAreaTree(TCustomArea& Area) : FArea(Area) {}

  // Deletes all nodes, then adds one root per entry of Roots (a drive as "C:"; an
  // entry is cut at its first blank), each with a placeholder child, marked from the
  // lists (BuildFilesTree).
  void Build(const std::vector<std::wstring>& Roots);
  const std::vector<std::unique_ptr<TAreaNode>>& Roots() const { return FRoots; }
  // Replaces Node's children by the sub-folders on disk, marked from the lists
  // (FilesTreeViewExpanding).
  void Expand(TAreaNode& Node);
  // A click on Node's mark: an unchecked node and all its loaded nodes below become
  // checked, a checked or partly checked one unchecked; then its ancestors show what
  // the lists say of them (ToggleTreeViewCheckBoxes). A placeholder changes nothing.
  void Toggle(TAreaNode& Node);

  // The node's folder path with a trailing backslash (C:\ for drive C).
  static std::wstring GetFullPathByTree(const TAreaNode& Node);
  // Whether Folder (with its trailing backslash) has a sub-folder other than "." and
  // "..": one look, stopping at the first; false when it cannot be listed.
  static bool HasSubFolders(const std::wstring& Folder);

private:
  void AddFilesToTree(const std::wstring& Path, TAreaNode& Parent);
  void AddPlaceholder(TAreaNode& Node);
  // Marks the children of Parent (the roots for none) from the lists.
  void UpdateCheckboxes(TAreaNode* Parent);
  void RecurseSetState(TAreaNode& Node, bool Checked);
  void WalkUp(TAreaNode& Node);
  // Checked when the lists put the node's folder in the area with nothing excluded or
  // included below it, partly checked when they name anything below it, else unchecked.
  int MarkFromLists(const TAreaNode& Node) const;
  void SetStatus(TAreaNode& Node, int Mark);

  TCustomArea& FArea;
  std::vector<std::unique_ptr<TAreaNode>> FRoots;
};
