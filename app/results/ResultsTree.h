#pragma once
// The model behind the results tree of the Scan page: threat rows at the top level,
// the rows of their items below them, a tri-state check box on every row, and which
// threat rows are expanded. The window's list view shows its visible rows; all
// logic lives here, so it is tested without a window.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSpyware;
class TScanProduct;

// The record behind every row: a threat row has no Product.
struct TResultNodeData {
  std::wstring Caption;
  // Why an item row is listed again after a solve (the elevated copy left it); shown
  // in the Details column.
  std::wstring Note;
  int ImageIndex = 0;
  std::wstring TypeText;
  TSpyware* Spyware = nullptr;
  TScanProduct* Product = nullptr;
};

enum class TCheckState { Unchecked, Checked, Mixed };

class TResultsTree {
public:
  struct TNode {
    TResultNodeData Data;
    TCheckState CheckState = TCheckState::Checked;
    bool Expanded = false;
    TNode* Parent = nullptr;  // none for a threat row
    std::vector<std::unique_ptr<TNode>> Children;

    bool IsThreat() const { return Parent == nullptr; }
    int Level() const { return Parent ? 1 : 0; }
  };

  // A threat row at the end, checked.
  TNode* AddRoot(TResultNodeData Data);
  // An item row at the end of Parent's rows. It takes its threat's check state; under
  // a mixed threat row a new item starts checked, like every new find.
  TNode* AddChild(TNode* Parent, TResultNodeData Data);
  // Removes a row with its item rows. The threat row's state is not recomputed: the
  // solve sets it itself.
  void DeleteNode(TNode* Node);
  // Removes these rows of Parent at once, in one pass over its rows however many. Their
  // memory is given back with the rest of the tree's (Clear): thousands of small blocks
  // freed at once took the window up to a tenth of a second under Wine.
  void DeleteChildren(TNode* Parent, const std::vector<TNode*>& Rows);
  void Clear();

  const std::vector<std::unique_ptr<TNode>>& Roots() const { return FRoots; }

  // A click on a row's check box: checks or unchecks the row with all rows below it
  // (a mixed row becomes checked) and recomputes its threat row: checked when all its
  // items are, unchecked when none is, mixed otherwise.
  void ToggleCheck(TNode* Node);
  void SetCheckState(TNode* Node, TCheckState State);
  // Writes State into every row below Node (every row of the tree for nullptr),
  // without recomputing anything: Check all and Uncheck all.
  void SetChildrenCheckState(TNode* Node, TCheckState State);
  // The number of checked item rows (mixed rows do not count).
  int GetFoundItemsCount() const;

  void SetExpanded(TNode* Node, bool Expanded);

  // The rows a viewer shows, in order: every threat row, and the item rows of the
  // expanded ones.
  int VisibleCount() const;
  TNode* VisibleRow(int Index) const;
  // The visible position of Node, or -1.
  int VisibleIndexOf(const TNode* Node) const;

  // Called after every change of rows, states or expansion (the viewer repaints).
  std::function<void()> OnChanged;

private:
  void Changed();
  void Flatten() const;
  static void SetSubtree(TNode* Node, TCheckState State);
  static void UpdateThreatState(TNode* Threat);

  std::vector<std::unique_ptr<TNode>> FRoots;
  std::vector<std::unique_ptr<TNode>> FRemoved;  // rows DeleteChildren took out
  mutable std::vector<TNode*> FVisible;
  mutable bool FVisibleValid = false;
};
