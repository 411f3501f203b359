// The file walker and its counter on real folder trees.
#include <gtest/gtest.h>

#include <algorithm>

#include "LinkFixture.h"
#include "ScanTestSupport.h"
#include "TestSupport.h"
#include "items/FileProduct.h"
#include "areas/files/CalcFilesCount.h"
#include "areas/files/FilesIterator.h"
#include "scan/StringStack.h"

using namespace vnktest;

namespace {

std::vector<std::wstring> Walk(TScanPathList& Pathes, bool Recursive = true, int64_t* LastProgress = nullptr) {
  std::vector<std::wstring> Files;
  TFilesScanIterator It(Recursive);
  It.SetupFilesIterator(Pathes);
  for (It.First(); !It.IsDone(); It.Next()) {
    auto Item = It.ConstructCurrentItem();
    Files.push_back(static_cast<TFileProduct&>(*Item).FilePath());
  }
  if (LastProgress) {
    // Once the count is complete, every file done reads 100.
    PumpUntil([&] { return It.ProgressPosition() == 100; }, 5000);
    *LastProgress = It.ProgressPosition();
  }
  return Files;
}

uint64_t Count(const TScanPathList& Pathes) {
  TCalcFilesCount Counter(Pathes);
  PumpUntil([&] { return Counter.Done(); }, 5000);
  return Counter.FilesCount();
}

}  // namespace

TEST(StringStack, PopsTopFirstAndKeepsObjectsApart) {
  TScanPathList List{{L"a", std::nullopt}, {L"b", TScanPathInfo(false)}};
  TStringStack Stack;
  Stack.GetInfoFromList(List);
  EXPECT_EQ(Stack.Top(), L"b");
  EXPECT_EQ(Stack.Text(), L"a\r\nb\r\n");
  const TScanPathInfo* Info = Stack.PopObject();
  ASSERT_NE(Info, nullptr);
  EXPECT_FALSE(Info->SubFolders);
  EXPECT_EQ(Stack.PopObject(), nullptr);  // detached, the path stays
  EXPECT_EQ(Stack.Pop(), L"b");
  EXPECT_EQ(Stack.Pop(), L"a");
  EXPECT_TRUE(Stack.IsEmpty());
  EXPECT_EQ(Stack.Pop(), L"");
}

TEST(FilesWalk, OrderAndEveryKindOfFile) {
  TTempDataFolder Data;
  const std::wstring Root = Data.Path() + L"tree\\";
  MakeFile(Root + L"top.txt", "1");
  MakeFile(Root + L"sub1\\a.txt", "2");
  MakeFile(Root + L"sub1\\deeper\\b.txt", "3");
  MakeFile(Root + L"sub2\\c.txt", "4");
  MakeFile(Root + L"hidden.sys", "5");
  SetFileAttributesW((Root + L"hidden.sys").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  MakeFile(Root + L"readonly.txt", "6");
  SetFileAttributesW((Root + L"readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  // Given without its trailing backslash.
  TScanPathList Pathes{{Root.substr(0, Root.size() - 1), std::nullopt}};
  int64_t Progress = 0;
  std::vector<std::wstring> Files = Walk(Pathes, true, &Progress);
  EXPECT_EQ(Pathes[0].Path, Root);
  ASSERT_EQ(Files.size(), 6u);
  // A folder's own files come before anything in its subfolders.
  auto Pos = [&](const std::wstring& Name) { return std::find(Files.begin(), Files.end(), Root + Name) - Files.begin(); };
  for (const wchar_t* Own : {L"top.txt", L"hidden.sys", L"readonly.txt"})
    for (const wchar_t* Sub : {L"sub1\\a.txt", L"sub2\\c.txt", L"sub1\\deeper\\b.txt"}) EXPECT_LT(Pos(Own), Pos(Sub));
  EXPECT_LT(Pos(L"sub1\\a.txt"), Pos(L"sub1\\deeper\\b.txt"));
  EXPECT_EQ(Progress, 100);
  EXPECT_EQ(Count(Pathes), 6u);
  SetFileAttributesW((Root + L"readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FilesWalk, PathsLastFirstMissingSkippedAndNoSubfolders) {
  TTempFolder Folder;
  MakeFile(Folder.Path() + L"one\\1.txt", "1");
  MakeFile(Folder.Path() + L"two\\2.txt", "2");
  MakeFile(Folder.Path() + L"two\\inner\\3.txt", "3");
  TScanPathList Pathes{{Folder.Path() + L"one\\", std::nullopt},
                       {Folder.Path() + L"missing\\", std::nullopt},
                       {Folder.Path() + L"two\\", TScanPathInfo(false)},
                       {Folder.Path() + L"one\\1.txt", std::nullopt}};  // a file is no folder
  std::vector<std::wstring> Files = Walk(Pathes);
  EXPECT_EQ(Files, (std::vector<std::wstring>{Folder.Path() + L"two\\2.txt", Folder.Path() + L"one\\1.txt"}));
  EXPECT_EQ(Count(Pathes), 2u);

  TScanPathList Flat{{Folder.Path(), std::nullopt}};
  EXPECT_TRUE(Walk(Flat, false).empty());  // not recursive: the root holds folders only

  TScanPathList Empty;
  EXPECT_TRUE(Walk(Empty).empty());
  EXPECT_EQ(Count(Empty), 0u);
}

TEST(FilesWalk, FolderLinkLoopIsNotFollowed) {
  ASSERT_NO_FATAL_FAILURE(AssertToolbarLinks());
  const std::wstring Root = kLinkedToolbar;
  TScanPathList Pathes{{Root, std::nullopt}};
  EXPECT_EQ(Walk(Pathes), std::vector<std::wstring>{Root + L"a.dll"});
  EXPECT_EQ(Count(Pathes), 1u);
}

TEST(FilesWalk, BackupStoreIsNeverEntered) {
  TTempDataFolder Data;
  MakeFile(Data.Path() + L"kept.txt", "1");
  MakeFile(Data.Path() + L"backuped\\0\\old.exe", "2");
  // The store named in another letter case is still the store.
  std::wstring Upper = Data.Path();
  CharUpperBuffW(&Upper[0], static_cast<DWORD>(Upper.size()));
  for (const std::wstring& Root : {Data.Path(), Upper, Data.Path() + L"BACKUPED\\0\\"}) {
    TScanPathList Pathes{{Root, std::nullopt}};
    std::vector<std::wstring> Files = Walk(Pathes);
    for (const std::wstring& File : Files) EXPECT_EQ(File.find(L"old.exe"), std::wstring::npos) << Narrow(File);
    EXPECT_LE(Count(Pathes), 1u);
  }
}

TEST(FilesWalk, ProgressPosition) {
  struct TCase {
    bool CountDone;
    uint64_t Count;
    int64_t Done, Last, Expected;
  };
  const TCase Cases[] = {
      {false, 0, 1000, 0, 1},     // still counting: as if 65,536 files
      {true, 4000, 1000, 0, 25},  // count complete
      {true, 0, 0, 0, 100},       // nothing to count
      {true, 1000, 20, 3, 3},     // never goes back
      {true, 10, 12, 0, 120},     // files that appeared meanwhile
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(TFilesScanIterator::ProgressFor(C.CountDone, C.Count, C.Done, C.Last), C.Expected)
        << C.CountDone << " " << C.Count << " " << C.Done;
}

// Which folder entries a walk enters and which files it must not read, by the
// attributes and reparse tag a listing gives (real cloud files cannot be made here).
TEST(FilesWalk, FoldersEnteredAndFilesNotRead) {
  const DWORD Dir = FILE_ATTRIBUTE_DIRECTORY, Reparse = FILE_ATTRIBUTE_REPARSE_POINT;
  // Newer than the headers of this compiler.
  const DWORD RecallOnOpen = 0x00040000, Pinned = 0x00080000, RecallOnDataAccess = 0x00400000;
  const DWORD LxSymlink = 0xA000001D;
  struct TFolderCase {
    DWORD Attributes, Tag;
    bool Entered;
  };
  const TFolderCase Folders[] = {
      {Dir, 0, true},                                           // a plain folder
      {Dir, IO_REPARSE_TAG_SYMLINK, true},                      // the tag means nothing without a reparse point
      {Dir | Reparse, IO_REPARSE_TAG_SYMLINK, false},           // symbolic link
      {Dir | Reparse, IO_REPARSE_TAG_MOUNT_POINT, false},       // junction or mount point
      {Dir | Reparse, LxSymlink, false},                        // another name surrogate
      {Dir | Reparse, 0, false},                                // tag not given: may be a link
      {Dir | Reparse, IO_REPARSE_TAG_CLOUD_6, true},            // cloud-synchronised folder
      {Dir | Reparse | RecallOnOpen, IO_REPARSE_TAG_CLOUD, true},  // ... its listing not here yet
      {Dir | Reparse, IO_REPARSE_TAG_DEDUP, true},
      {FILE_ATTRIBUTE_ARCHIVE, 0, false},                       // a file
  };
  for (const TFolderCase& C : Folders)
    EXPECT_EQ(NWindows::CFindFile::IsFolderToEnter(C.Attributes, C.Tag), C.Entered)
        << std::hex << C.Attributes << " " << C.Tag;

  struct TFileCase {
    DWORD Attributes;
    bool Elsewhere;
  };
  const TFileCase Files[] = {
      {FILE_ATTRIBUTE_ARCHIVE, false},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false},
      {Reparse | Pinned, false},  // a cloud file kept on this computer
      {Reparse | RecallOnDataAccess, true},
      {Reparse | RecallOnOpen, true},
      {FILE_ATTRIBUTE_OFFLINE, true},
  };
  for (const TFileCase& C : Files)
    EXPECT_EQ(NWindows::CFindFile::IsDataElsewhere(C.Attributes), C.Elsewhere) << std::hex << C.Attributes;
}

// A custom area whose user unchecked folders inside an included one: neither the walk
// nor its count enters them, in whatever letter case they are stored, while a folder
// inside an excluded one that is a scan path of its own is walked.
TEST(FilesWalk, ExcludedFoldersAreLeftOut) {
  TTempFolder Folder;
  const std::wstring Root = Folder.Path() + L"area\\";
  MakeFile(Root + L"top.txt", "1");
  MakeFile(Root + L"keep\\a.txt", "2");
  MakeFile(Root + L"skip\\b.txt", "3");
  MakeFile(Root + L"skip\\deeper\\c.txt", "4");
  MakeFile(Root + L"skip\\back\\d.txt", "5");
  MakeFile(Root + L"keep\\skiptoo\\e.txt", "6");

  auto Sorted = [](std::vector<std::wstring> Files) {
    std::sort(Files.begin(), Files.end());
    return Files;
  };
  auto WalkExcluding = [](TScanPathList Pathes, const std::vector<std::wstring>& Excluded) {
    std::vector<std::wstring> Files;
    TFilesScanIterator It(true);
    It.SetupFilesIterator(Pathes, Excluded);
    for (It.First(); !It.IsDone(); It.Next())
      Files.push_back(static_cast<TFileProduct&>(*It.ConstructCurrentItem()).FilePath());
    return Files;
  };
  auto CountExcluding = [](const TScanPathList& Pathes, const std::vector<std::wstring>& Excluded) {
    TCalcFilesCount Counter(Pathes, Excluded);
    PumpUntil([&] { return Counter.Done(); }, 5000);
    return Counter.FilesCount();
  };

  // Without exclusions everything is walked: the fixture holds what the cases leave out.
  const TScanPathList Area{{Root, std::nullopt}};
  ASSERT_EQ(WalkExcluding(Area, {}).size(), 6u);
  ASSERT_EQ(CountExcluding(Area, {}), 6u);

  struct TCase {
    TScanPathList Pathes;
    std::vector<std::wstring> Excluded;
    std::vector<std::wstring> Files;
  };
  const TCase Cases[] = {
      // Stored with and without the trailing backslash, in another letter case.
      {Area,
       {Root + L"skip\\", Folder.Path() + L"AREA\\KEEP\\SKIPTOO"},
       {Root + L"keep\\a.txt", Root + L"top.txt"}},
      // A folder checked again inside the excluded one is a scan path of its own.
      {{{Root, std::nullopt}, {Root + L"skip\\back\\", std::nullopt}},
       {Root + L"skip\\"},
       {Root + L"keep\\a.txt", Root + L"keep\\skiptoo\\e.txt", Root + L"skip\\back\\d.txt", Root + L"top.txt"}},
      // An exclusion outside every scan path changes nothing.
      {{{Root + L"keep\\", std::nullopt}},
       {Root + L"skip\\"},
       {Root + L"keep\\a.txt", Root + L"keep\\skiptoo\\e.txt"}},
      // A scan path that is itself excluded is not walked.
      {{{Root + L"skip\\", std::nullopt}}, {Root + L"skip\\"}, {}},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(Sorted(WalkExcluding(C.Pathes, C.Excluded)), C.Files) << Narrow(C.Pathes.back().Path);
    EXPECT_EQ(CountExcluding(C.Pathes, C.Excluded), C.Files.size()) << Narrow(C.Pathes.back().Path);
  }
}
