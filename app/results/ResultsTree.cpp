/*
 * Holds the threat rows with their item rows, two levels in which a parent owns its children, and
 * a flat list of the visible rows made from them. Changes end in Changed, which marks the flat
 * list stale and tells the listener; the next question about visible rows rebuilds it in Flatten.
 * Check states run both ways: down to the children, then up into the threat's own state.
 */
#include "ResultsTree.h"

#include <algorithm>
#include <iterator>

using TNode = TResultsTree::TNode;

void TResultsTree::Changed() {
  // Marked stale before the callback, so a handler that asks for rows gets the new ones.
  FVisibleValid = false;
  if (OnChanged) OnChanged();
}

TNode* TResultsTree::AddRoot(TResultNodeData Data) {
  auto Node = std::make_unique<TNode>();
  Node->Data = std::move(Data);
  TNode* Result = Node.get();
  FRoots.push_back(std::move(Node));
  Changed();
  return Result;
}

TNode* TResultsTree::AddChild(TNode* Parent, TResultNodeData Data) {
  auto Node = std::make_unique<TNode>();
  Node->Data = std::move(Data);
  Node->Parent = Parent;
  // A Mixed threat also gives a checked child; the threat's own state stays as it was.
  Node->CheckState = Parent->CheckState == TCheckState::Unchecked ? TCheckState::Unchecked : TCheckState::Checked;
  TNode* Result = Node.get();
  Parent->Children.push_back(std::move(Node));
  Changed();
  return Result;
}

// Frees the row and its children at once, so pointers to them must not be used afterwards.
void TResultsTree::DeleteNode(TNode* Node) {
  auto& Siblings = Node->Parent ? Node->Parent->Children : FRoots;
  auto It = std::find_if(Siblings.begin(), Siblings.end(), [Node](const auto& P) { return P.get() == Node; });
  if (It == Siblings.end()) return;
  Siblings.erase(It);
  Changed();
}

// The removed rows move to FRemoved instead of being freed, so pointers to them hold until Clear.
// The rest keep their order: of A B C D without B and D, A C stay.
void TResultsTree::DeleteChildren(TNode* Parent, const std::vector<TNode*>& Rows) {
  std::vector<const TNode*> Gone(Rows.begin(), Rows.end());
  std::sort(Gone.begin(), Gone.end());
  auto& Children = Parent->Children;
  const auto Kept = std::stable_partition(Children.begin(), Children.end(), [&](const std::unique_ptr<TNode>& Child) {
    return !std::binary_search(Gone.begin(), Gone.end(), Child.get());
  });
  FRemoved.insert(FRemoved.end(), std::make_move_iterator(Kept), std::make_move_iterator(Children.end()));
  Children.erase(Kept, Children.end());
  Changed();
}

void TResultsTree::Clear() {
  FRoots.clear();
  FRemoved.clear();
  Changed();
}

void TResultsTree::SetSubtree(TNode* Node, TCheckState State) {
  Node->CheckState = State;
  for (auto& Child : Node->Children) SetSubtree(Child.get(), State);
}

void TResultsTree::UpdateThreatState(TNode* Threat) {
  // Without children All would stay true and check an empty threat.
  if (Threat->Children.empty()) return;
  bool Any = false, All = true;
  for (const auto& Child : Threat->Children) {
    const bool Checked = Child->CheckState == TCheckState::Checked;
    Any |= Checked;
    All &= Checked;
  }
  // One checked row of three gives Any without All: Mixed.
  Threat->CheckState = All ? TCheckState::Checked : Any ? TCheckState::Mixed : TCheckState::Unchecked;
}

void TResultsTree::SetCheckState(TNode* Node, TCheckState State) {
  SetSubtree(Node, State);
  if (Node->Parent) UpdateThreatState(Node->Parent);
  Changed();
}

void TResultsTree::ToggleCheck(TNode* Node) {
  // A Mixed threat toggles to Checked.
  SetCheckState(Node, Node->CheckState == TCheckState::Checked ? TCheckState::Unchecked : TCheckState::Checked);
}

// A null Node means the whole tree, threat rows included.
void TResultsTree::SetChildrenCheckState(TNode* Node, TCheckState State) {
  if (Node) {
    for (auto& Child : Node->Children) SetSubtree(Child.get(), State);
  } else {
    for (auto& Root : FRoots) SetSubtree(Root.get(), State);
  }
  Changed();
}

int TResultsTree::GetFoundItemsCount() const {
  int Count = 0;
  for (const auto& Root : FRoots)
    for (const auto& Child : Root->Children)
      if (Child->CheckState == TCheckState::Checked) ++Count;
  return Count;
}

void TResultsTree::SetExpanded(TNode* Node, bool Expanded) {
  if (Node->Expanded == Expanded) return;
  Node->Expanded = Expanded;
  Changed();
}

void TResultsTree::Flatten() const {
  if (FVisibleValid) return;
  FVisible.clear();
  for (const auto& Root : FRoots) {
    FVisible.push_back(Root.get());
    if (Root->Expanded)
      for (const auto& Child : Root->Children) FVisible.push_back(Child.get());
  }
  FVisibleValid = true;
}

int TResultsTree::VisibleCount() const {
  Flatten();
  return static_cast<int>(FVisible.size());
}

TNode* TResultsTree::VisibleRow(int Index) const {
  Flatten();
  return Index >= 0 && Index < static_cast<int>(FVisible.size()) ? FVisible[Index] : nullptr;
}

// Also -1 for an item whose threat is collapsed, since Flatten leaves it out.
int TResultsTree::VisibleIndexOf(const TNode* Node) const {
  Flatten();
  auto It = std::find(FVisible.begin(), FVisible.end(), Node);
  return It == FVisible.end() ? -1 : static_cast<int>(It - FVisible.begin());
}
