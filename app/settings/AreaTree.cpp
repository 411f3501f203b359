#include "AreaTree.h"

#include <windows.h>

#include <algorithm>

#include "win/FindFile.h"

namespace {

// The order a tree view sorts its items by text.
bool TextBefore(const std::unique_ptr<TAreaNode>& A, const std::unique_ptr<TAreaNode>& B) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, A->Text.c_str(), -1, B->Text.c_str(), -1) == CSTR_LESS_THAN;
}

bool IsSubFolder(const WIN32_FIND_DATAW& Data) {
  return NWindows::CFindFile::IsFolder(Data) && !NWindows::CFindFile::IsDots(Data.cFileName);
}

}  // namespace

TAreaNode* TAreaNode::Child(const std::wstring& Name) const {
  for (const auto& Node : Children)
    if (!Node->Placeholder && Node->Text == Name) return Node.get();
  return nullptr;
}

std::wstring TAreaTree::GetFullPathByTree(const TAreaNode& Node) {
  std::wstring Path = Node.Parent ? GetFullPathByTree(*Node.Parent) + Node.Text : Node.Text;
  if (Path.empty() || Path.back() != L'\\') Path += L'\\';
  return Path;
}

bool TAreaTree::HasSubFolders(const std::wstring& Folder) {
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(Folder + L"*.*", Data)) return false;
  do {
    if (IsSubFolder(Data)) return true;
  } while (Find.FindNext(Data));
  return false;
}

void TAreaTree::AddPlaceholder(TAreaNode& Node) {
  auto Placeholder = std::make_unique<TAreaNode>();
  Placeholder->Text = kPlaceholderText;
  Placeholder->Placeholder = true;
  Placeholder->Parent = &Node;
  Node.Children.push_back(std::move(Placeholder));
}

void TAreaTree::Build(const std::vector<std::wstring>& Roots) {
  FRoots.clear();
  for (const std::wstring& Entry : Roots) {
    auto Root = std::make_unique<TAreaNode>();
    Root->Text = Entry.substr(0, Entry.find(L' '));
    AddPlaceholder(*Root);
    FRoots.push_back(std::move(Root));
  }
  std::stable_sort(FRoots.begin(), FRoots.end(), TextBefore);
  UpdateCheckboxes(nullptr);
}

void TAreaTree::Expand(TAreaNode& Node) {
  Node.Children.clear();
  AddFilesToTree(GetFullPathByTree(Node), Node);
  UpdateCheckboxes(&Node);
}

void TAreaTree::AddFilesToTree(const std::wstring& Path, TAreaNode& Parent) {
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(Path + L"*.*", Data)) return;
  do {
    if (!IsSubFolder(Data)) continue;
    auto Child = std::make_unique<TAreaNode>();
    Child->Text = Data.cFileName;
    Child->Mark = Parent.Mark == kMarkChecked ? kMarkChecked : kMarkUnchecked;
    Child->Parent = &Parent;
    if (HasSubFolders(Path + Child->Text + L"\\")) AddPlaceholder(*Child);
    Parent.Children.push_back(std::move(Child));
  } while (Find.FindNext(Data));
  std::stable_sort(Parent.Children.begin(), Parent.Children.end(), TextBefore);
}

int TAreaTree::MarkFromLists(const TAreaNode& Node) const {
  const std::wstring Path = GetFullPathByTree(Node);
  if (FArea.HasEntryBelow(Path)) return kMarkPartly;
  return FArea.Contains(Path) ? kMarkChecked : kMarkUnchecked;
}

void TAreaTree::UpdateCheckboxes(TAreaNode* Parent) {
  for (const auto& Node : Parent ? Parent->Children : FRoots) {
    if (Node->Placeholder) continue;
    Node->Mark = Parent && Parent->Mark == kMarkChecked ? kMarkChecked : MarkFromLists(*Node);
  }
}

void TAreaTree::Toggle(TAreaNode& Node) {
  switch (Node.Mark) {
    case kMarkUnchecked:
      RecurseSetState(Node, true);
      break;
    case kMarkChecked:
    case kMarkPartly:
      // A partly checked node is cleared, not filled.
      RecurseSetState(Node, false);
      break;
    default:
      return;
  }
  WalkUp(Node);
}

void TAreaTree::RecurseSetState(TAreaNode& Node, bool Checked) {
  SetStatus(Node, Checked ? kMarkChecked : kMarkUnchecked);
  // A placeholder stands for folders not read yet: it has no mark, and the entry of
  // its parent decides for them.
  for (const auto& Child : Node.Children)
    if (!Child->Placeholder) RecurseSetState(*Child, Checked);
}

void TAreaTree::WalkUp(TAreaNode& Node) {
  // The ancestors show what the lists now say of them, as when the tree is built: a
  // folder with anything included or excluded below it is partly checked, whether or
  // not a checked child shows it; checked children alone do not check a drive whose
  // own files stay out.
  for (TAreaNode* Parent = Node.Parent; Parent; Parent = Parent->Parent) Parent->Mark = MarkFromLists(*Parent);
}

void TAreaTree::SetStatus(TAreaNode& Node, int Mark) {
  Node.Mark = Mark;
  if (Mark == kMarkChecked)
    FArea.Check(GetFullPathByTree(Node));
  else if (Mark == kMarkUnchecked)
    FArea.Uncheck(GetFullPathByTree(Node));
}
