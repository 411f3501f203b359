// The custom scan area: its two folder lists, and the tree of drives and folders whose
// marks edit them, on real folders.
#include <gtest/gtest.h>

#include <functional>

#include "app/settings/AreaTree.h"
#include "app/settings/CustomArea.h"
#include "TestSupport.h"

using namespace vnktest;

namespace {

using TList = std::vector<std::wstring>;

void MakeFolder(const std::wstring& Path) {
  for (size_t At = Path.find(L'\\', 3); At != std::wstring::npos; At = Path.find(L'\\', At + 1))
    CreateDirectoryW(Path.substr(0, At).c_str(), nullptr);
}

}  // namespace

// Each case marks folders one after the other, from the lists it starts with.
TEST(CustomArea, MarksKeepTheListsMinimal) {
  struct TStep {
    bool Check;
    const wchar_t* Path;
  };
  struct TCase {
    const char* Name;
    TList Included, Excluded;
    std::vector<TStep> Steps;
    TList ExpectIncluded, ExpectExcluded;
  };
  const TCase Cases[] = {
      {"checking a drive includes it", {}, {}, {{true, L"C:\\"}}, {L"C:\\"}, {}},
      {"unchecking a folder of an included drive excludes it",
       {L"C:\\"}, {}, {{false, L"C:\\Windows\\"}}, {L"C:\\"}, {L"C:\\Windows\\"}},
      {"checking a folder inside an excluded one includes it",
       {L"C:\\"}, {L"C:\\Windows\\"}, {{true, L"C:\\Windows\\System32\\"}},
       {L"C:\\", L"C:\\Windows\\System32\\"}, {L"C:\\Windows\\"}},
      {"unchecking and checking again leaves the drive alone",
       {L"C:\\"}, {}, {{false, L"C:\\Windows\\"}, {true, L"C:\\Windows\\"}}, {L"C:\\"}, {}},
      {"unchecking an included drive removes everything below it and adds nothing",
       {L"C:\\", L"C:\\Windows\\System32\\", L"D:\\Data\\"}, {L"C:\\Windows\\"}, {{false, L"C:\\"}},
       {L"D:\\Data\\"}, {}},
      {"checking inside the area adds nothing", {L"C:\\"}, {}, {{true, L"C:\\Users\\"}}, {L"C:\\"}, {}},
      {"unchecking outside the area adds nothing", {L"C:\\"}, {}, {{false, L"D:\\Data\\"}}, {L"C:\\"}, {}},
      {"checking a folder replaces the entries below it",
       {L"C:\\Windows\\Fonts\\", L"C:\\Windows\\System32\\"}, {L"C:\\Windows\\System32\\drivers\\"},
       {{true, L"C:\\Windows\\"}}, {L"C:\\Windows\\"}, {}},
      {"prefixes compare with case", {L"C:\\Windows\\"}, {}, {{false, L"C:\\WINDOWS\\Temp\\"}},
       {L"C:\\Windows\\"}, {}},
  };
  for (const TCase& C : Cases) {
    TCustomArea Area;
    Area.Assign(C.Included, C.Excluded);
    for (const TStep& Step : C.Steps) Step.Check ? Area.Check(Step.Path) : Area.Uncheck(Step.Path);
    EXPECT_EQ(Area.IndexList(), C.ExpectIncluded) << C.Name;
    EXPECT_EQ(Area.ExcludeList(), C.ExpectExcluded) << C.Name;
  }
}

TEST(CustomArea, ListHelpersAndMembership) {
  const TList List{L"C:\\", L"C:\\Windows\\", L"D:\\Data\\"};
  EXPECT_EQ(TCustomArea::GetLongestMatchingInclude(L"C:\\Windows\\System32\\", List), 11u);
  EXPECT_EQ(TCustomArea::GetLongestMatchingInclude(L"E:\\", List), 0u);
  EXPECT_TRUE(TCustomArea::PrefixExistsInList(L"C:\\", List));
  EXPECT_FALSE(TCustomArea::PrefixExistsInList(L"C:\\Windows\\", List));  // equal does not count
  TList Deleted = List;
  TCustomArea::DeleteAllWithPrefix(L"C:\\", Deleted);
  EXPECT_EQ(Deleted, TList{L"D:\\Data\\"});

  TCustomArea Area;
  // Kept sorted without regard to case; the same folder in another case is there once.
  Area.Assign({L"D:\\b\\", L"c:\\a\\", L"C:\\A\\", L"C:\\Z\\"}, {L"C:\\Z\\y\\"});
  EXPECT_EQ(Area.IndexList(), (TList{L"c:\\a\\", L"C:\\Z\\", L"D:\\b\\"}));
  EXPECT_TRUE(Area.Contains(L"C:\\Z\\x\\"));
  EXPECT_FALSE(Area.Contains(L"C:\\Z\\y\\deeper\\"));
  EXPECT_FALSE(Area.Contains(L"C:\\"));
  EXPECT_TRUE(Area.HasEntryBelow(L"C:\\"));
  EXPECT_TRUE(Area.HasEntryBelow(L"C:\\Z\\"));
  EXPECT_FALSE(Area.HasEntryBelow(L"D:\\b\\"));
}

// A drive-like root on a folder of the test's own: Windows (System32 with drivers, and
// Fonts) and Users (empty); a file beside them is no node.
class AreaTree : public ::testing::Test {
protected:
  void SetUp() override {
    Drive = Folder.Path() + L"C";
    for (const wchar_t* Sub : {L"\\Windows\\System32\\drivers\\", L"\\Windows\\Fonts\\", L"\\Users\\"})
      MakeFolder(Drive + Sub);
    WriteFileBytes(Drive + L"\\pagefile.sys", "x");
    ASSERT_TRUE(TAreaTree::HasSubFolders(Drive + L"\\Windows\\"));
    Tree.Build({Drive});
    ASSERT_EQ(Tree.Roots().size(), 1u);
  }

  TAreaNode& Root() { return *Tree.Roots()[0]; }
  TAreaNode& Expanded(TAreaNode& Node) {
    Tree.Expand(Node);
    return Node;
  }
  TAreaNode& At(TAreaNode& Parent, const std::wstring& Name) {
    TAreaNode* Node = Parent.Child(Name);
    if (!Node) ADD_FAILURE() << "no node " << Narrow(Name);
    return Node ? *Node : Parent;
  }
  std::wstring P(const std::wstring& Below) const { return Drive + L"\\" + Below; }

  TTempFolder Folder;
  std::wstring Drive;
  TCustomArea Area;
  TAreaTree Tree{Area};
};

TEST_F(AreaTree, FoldersAreReadLazilyWithAnExpandButtonWhereThereAreSubfolders) {
  ASSERT_EQ(Root().Children.size(), 1u);
  EXPECT_TRUE(Root().Children[0]->Placeholder);
  EXPECT_EQ(Root().Children[0]->Text, TAreaTree::kPlaceholderText);
  EXPECT_EQ(Root().Mark, kMarkUnchecked);

  Tree.Expand(Root());
  ASSERT_EQ(Root().Children.size(), 2u);
  EXPECT_EQ(Root().Children[0]->Text, L"Users");  // sorted by text
  EXPECT_EQ(Root().Children[1]->Text, L"Windows");
  TAreaNode& Windows = At(Root(), L"Windows");
  TAreaNode& Users = At(Root(), L"Users");
  EXPECT_EQ(TAreaTree::GetFullPathByTree(Windows), P(L"Windows\\"));
  ASSERT_EQ(Windows.Children.size(), 1u);
  EXPECT_TRUE(Windows.Children[0]->Placeholder);
  EXPECT_TRUE(Users.Children.empty());  // no expand button

  Tree.Expand(Windows);
  EXPECT_EQ(Windows.Children.size(), 2u);
  EXPECT_TRUE(At(Windows, L"Fonts").Children.empty());
  EXPECT_EQ(TAreaTree::GetFullPathByTree(*At(Windows, L"System32").Children[0]).find(L"dummy_path_item"),
            P(L"Windows\\System32\\").size());
  EXPECT_FALSE(TAreaTree::HasSubFolders(P(L"Users\\")));
  EXPECT_FALSE(TAreaTree::HasSubFolders(P(L"missing\\")));

  // A root that cannot be listed (a drive gone) shows no folders.
  TAreaTree Gone(Area);
  Gone.Build({Folder.Path() + L"none"});
  Gone.Expand(*Gone.Roots()[0]);
  EXPECT_TRUE(Gone.Roots()[0]->Children.empty());
}

TEST_F(AreaTree, MarksFollowTheClicksAndTheListsFollowTheMarks) {
  Tree.Toggle(Root());
  EXPECT_EQ(Area.IndexList(), TList{P(L"")});
  Tree.Expand(Root());
  TAreaNode& Windows = At(Root(), L"Windows");
  EXPECT_EQ(Windows.Mark, kMarkChecked);  // read below a checked drive

  Tree.Toggle(Windows);
  EXPECT_EQ(Area.ExcludeList(), TList{P(L"Windows\\")});
  EXPECT_EQ(Windows.Mark, kMarkUnchecked);
  EXPECT_EQ(Root().Mark, kMarkPartly);

  // System32 checked again inside the excluded Windows.
  Tree.Expand(Windows);
  TAreaNode& System32 = At(Windows, L"System32");
  EXPECT_EQ(System32.Mark, kMarkUnchecked);
  Tree.Toggle(System32);
  EXPECT_EQ(Area.IndexList(), (TList{P(L""), P(L"Windows\\System32\\")}));
  EXPECT_EQ(Area.ExcludeList(), TList{P(L"Windows\\")});
  EXPECT_EQ(Windows.Mark, kMarkPartly);
  EXPECT_EQ(Root().Mark, kMarkPartly);

  // Reopening: the drive collapsed, its mark from the lists.
  Tree.Build({Drive});
  EXPECT_EQ(Root().Mark, kMarkPartly);
  Tree.Expand(Root());
  EXPECT_EQ(At(Root(), L"Users").Mark, kMarkChecked);
  EXPECT_EQ(At(Root(), L"Windows").Mark, kMarkPartly);
  Tree.Expand(At(Root(), L"Windows"));
  EXPECT_EQ(At(At(Root(), L"Windows"), L"System32").Mark, kMarkChecked);
  EXPECT_EQ(At(At(Root(), L"Windows"), L"Fonts").Mark, kMarkUnchecked);

  // A click on the partly checked drive clears its whole loaded subtree.
  Tree.Toggle(Root());
  EXPECT_TRUE(Area.IndexList().empty());
  EXPECT_TRUE(Area.ExcludeList().empty());
  std::function<void(const TAreaNode&)> AllUnchecked = [&](const TAreaNode& Node) {
    EXPECT_EQ(Node.Mark, kMarkUnchecked) << Narrow(Node.Text);
    for (const auto& Child : Node.Children)
      if (!Child->Placeholder) AllUnchecked(*Child);
  };
  AllUnchecked(Root());
}

TEST_F(AreaTree, ParentsShowWhatTheListsSayOfThem) {
  Tree.Expand(Root());
  TAreaNode& Windows = At(Root(), L"Windows");
  TAreaNode& Users = At(Root(), L"Users");
  Tree.Toggle(Users);
  EXPECT_EQ(Root().Mark, kMarkPartly);
  Tree.Toggle(Windows);
  // Every folder checked: the drive's own files are still outside the area.
  EXPECT_EQ(Area.IndexList(), (TList{P(L"Users\\"), P(L"Windows\\")}));
  EXPECT_EQ(Root().Mark, kMarkPartly);
  Tree.Toggle(Users);
  Tree.Toggle(Windows);
  EXPECT_EQ(Root().Mark, kMarkUnchecked);
  EXPECT_TRUE(Area.IndexList().empty());
  // A placeholder is no folder: it has no mark, and a click on it marks nothing.
  ASSERT_TRUE(Windows.Children[0]->Placeholder);
  Tree.Toggle(*Windows.Children[0]);
  EXPECT_TRUE(Area.IndexList().empty());
  EXPECT_EQ(Windows.Mark, kMarkUnchecked);

  // A folder included deep below: reopened, the drive and Windows are partly checked,
  // and they stay so while the user checks and unchecks a sibling, whose clicks leave
  // only a partly checked child and unchecked ones.
  Tree.Expand(Windows);
  Tree.Toggle(At(Windows, L"System32"));
  Tree.Build({Drive});
  ASSERT_EQ(Root().Mark, kMarkPartly);
  Tree.Expand(Root());
  TAreaNode& Again = At(Root(), L"Users");
  ASSERT_EQ(At(Root(), L"Windows").Mark, kMarkPartly);
  Tree.Toggle(Again);
  EXPECT_EQ(Root().Mark, kMarkPartly);
  Tree.Toggle(Again);
  EXPECT_EQ(Again.Mark, kMarkUnchecked);
  EXPECT_EQ(Root().Mark, kMarkPartly) << "System32 is still in the area";

  // A checked drive whose only loaded folders are all unchecked keeps its own files.
  Tree.Toggle(Root());  // partly: cleared
  Tree.Toggle(Root());  // checked
  for (const auto& Child : Root().Children) Tree.Toggle(*Child);
  EXPECT_EQ(Area.IndexList(), TList{P(L"")});
  EXPECT_EQ(Root().Mark, kMarkPartly);
}
