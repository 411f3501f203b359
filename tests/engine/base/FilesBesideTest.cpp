// What a process makes beside a file of the product, in a folder that other users may
// write in: a new file only where nothing stands, and what it moves out of the way moved
// as itself. Another user who guessed the names takes them first here (the names are
// drawn from a count), with what such a user would put there.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "LinkFixture.h"
#include "PlantedNames.h"
#include "TestSupport.h"
#include "base/DataFolderNames.h"
#include "base/FilesBeside.h"
#include "base/OpenedItself.h"
#include "win/Handle.h"

using namespace vnktest;

namespace {

const char kVictimBytes[] = "a file of the system's";

// What another user puts at a name beforehand; fails the test unless it stands there.
struct TPlanted {
  const char* Name;
  std::function<void(const std::wstring& At, const std::wstring& Victim)> Plant;
};

const TPlanted kPlanted[] = {
    {"a hard link to another file", [](const std::wstring& At, const std::wstring& Victim) { HardLink(At, Victim); }},
    {"a folder",
     [](const std::wstring& At, const std::wstring&) { ASSERT_TRUE(CreateDirectoryW(At.c_str(), nullptr)); }},
    {"a file of another user's",
     [](const std::wstring& At, const std::wstring&) {
       WriteFileBytes(At, "theirs");
       ASSERT_EQ(ReadFileBytes(At), "theirs");
     }},
};

TEST(FilesBeside, ANewFileIsMadeOnlyWhereNothingStandsAndNothingThereIsWrittenThrough) {
  for (const TPlanted& P : kPlanted) {
    SCOPED_TRACE(P.Name);
    TTempFolder Dir;
    const std::wstring Path = Dir.Path() + L"backups.ini", Victim = Dir.Path() + L"win.ini";
    WriteFileBytes(Victim, kVictimBytes);
    TCountedNameDraws Draws;
    // The name older versions used, and the first names this maker will try.
    std::vector<std::wstring> Taken = {PidName(Path, kNewSuffix)};
    for (int Draw = 1; Draw <= 3; ++Draw) Taken.push_back(DrawnName(Path, kNewSuffix, Draw));
    for (const std::wstring& At : Taken) ASSERT_NO_FATAL_FAILURE(P.Plant(At, Victim));

    NWindows::CHandle File;
    std::wstring Name;
    ASSERT_EQ(CreateFileBeside(Path, kNewSuffix, File, Name), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Name, DrawnName(Path, kNewSuffix, 4)) << "the taken names gave way";
    DWORD Written = 0;
    ASSERT_TRUE(WriteFile(File, "new", 3, &Written, nullptr));
    File.Close();
    EXPECT_EQ(ReadFileBytes(Name), "new");
    EXPECT_EQ(LinkCount(Name), 1u);
    EXPECT_EQ(ReadFileBytes(Victim), kVictimBytes);
    for (const std::wstring& At : Taken) EXPECT_TRUE(FileExists(At)) << "left as it stood: " << Narrow(At);
  }
}

// Every name it tries taken: it gives up, with nothing made, rather than try for ever.
TEST(FilesBeside, AMakerWhoseEveryNameIsTakenGivesUpAndLeavesNothing) {
  TTempFolder Dir;
  const std::wstring Path = Dir.Path() + L"options.ini";
  TCountedNameDraws Draws;
  for (int Draw = 1; Draw <= 64; ++Draw)
    ASSERT_TRUE(CreateDirectoryW(DrawnName(Path, kNewSuffix, Draw).c_str(), nullptr));
  const size_t Before = NamesIn(Dir.Path(), L"*").size();
  NWindows::CHandle File;
  std::wstring Name;
  EXPECT_EQ(CreateFileBeside(Path, kNewSuffix, File, Name), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_FALSE(File.IsValid());
  EXPECT_TRUE(Name.empty());
  EXPECT_EQ(NamesIn(Dir.Path(), L"*").size(), Before);
}

// What stands at a name of the product's and is not what the product keeps there goes
// out of the way as itself, under an aside name not taken, and keeps what it holds; a
// link is moved as the link, and what it leads to stays where it is.
TEST(FilesBeside, WhatIsSetAsideIsMovedAsItselfUnderANameNotTaken) {
  TTempFolder Dir;
  const std::wstring Victim = Dir.Path() + L"win.ini";
  WriteFileBytes(Victim, kVictimBytes);
  struct {
    const char* Name;
    std::function<void(const std::wstring& At)> Plant;
    std::function<void(const std::wstring& Aside)> Check;
  } Cases[] = {
      {"a folder with another user's file",
       [](const std::wstring& At) {
         ASSERT_TRUE(CreateDirectoryW(At.c_str(), nullptr));
         WriteFileBytes(At + L"\\theirs.txt", "theirs");
       },
       [](const std::wstring& Aside) { EXPECT_EQ(ReadFileBytes(Aside + L"\\theirs.txt"), "theirs"); }},
      {"a hard link to another file", [&](const std::wstring& At) { HardLink(At, Victim); },
       [&](const std::wstring& Aside) {
         EXPECT_EQ(ReadFileBytes(Aside), kVictimBytes);
         EXPECT_EQ(LinkCount(Victim), 2u) << "the name moved, the file kept both";
       }},
      {"a file of another user's", [](const std::wstring& At) { WriteFileBytes(At, "theirs"); },
       [](const std::wstring& Aside) { EXPECT_EQ(ReadFileBytes(Aside), "theirs"); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::wstring Path = Dir.Path() + L"solve.dat";
    TCountedNameDraws Draws;
    const std::wstring Taken[] = {PidName(Path, kAsideSuffix), DrawnName(Path, kAsideSuffix, 1),
                                  DrawnName(Path, kAsideSuffix, 2)};
    for (const std::wstring& At : Taken) ASSERT_TRUE(CreateDirectoryW(At.c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(C.Plant(Path));

    EXPECT_TRUE(SetAside(Path, Path));
    EXPECT_FALSE(FileExists(Path));
    const std::wstring Aside = DrawnName(Path, kAsideSuffix, 3);
    ASSERT_TRUE(FileExists(Aside));
    C.Check(Aside);
    for (const std::wstring& At : Taken) EXPECT_TRUE(RemoveDirectoryW(At.c_str())) << "left empty as it stood";
    DeleteTree(Aside);
    DeleteFileW(Aside.c_str());
  }
  EXPECT_EQ(ReadFileBytes(Victim), kVictimBytes);

  // A link another user made. Windows opens and renames a link itself, so it is set
  // aside as the link; Wine follows the links made on its Unix side whatever the flags
  // say, and would move what it leads to, so only the link goes. Either way what it
  // leads to stays where it is, as it was.
  const std::wstring Path = Dir.Path() + L"backuped";
  TTurnedLink Link;
  ASSERT_NO_FATAL_FAILURE(Link.Turn(Path, Victim));
  ASSERT_EQ(ReadFileBytes(Path), kVictimBytes) << "the link leads to the file";
  TCountedNameDraws Draws;
  EXPECT_TRUE(SetAside(Path, Path));
  EXPECT_EQ(ReadFileBytes(Victim), kVictimBytes);
  EXPECT_NE(FinalPathOf(Path), FinalPathOf(Victim)) << "no link leads there from the name";
  const std::wstring Aside = DrawnName(Path, kAsideSuffix, 1);
  if (FileExists(Aside)) {
    EXPECT_EQ(FinalPathOf(Aside), FinalPathOf(Victim)) << "moved as the link";
    EXPECT_TRUE(RemoveLinkItself(Aside));
  }
  EXPECT_EQ(ReadFileBytes(Victim), kVictimBytes);
}

// A link that stands where a product file will be renamed in: only the link goes, what
// it leads to stays (a link to a file; a folder cannot be replaced by a file).
TEST(FilesBeside, OnlyTheLinkItselfIsTakenAway) {
  TTempFolder Dir;
  const std::wstring Path = Dir.Path() + L"solve.dat", Victim = Dir.Path() + L"list.dat";
  WriteFileBytes(Victim, kVictimBytes);
  TTurnedLink Link;
  ASSERT_NO_FATAL_FAILURE(Link.Turn(Path, Victim));
  ASSERT_EQ(ReadFileBytes(Path), kVictimBytes) << "the link leads to the file";
  EXPECT_TRUE(RemoveLinkItself(Path));
  EXPECT_FALSE(FileExists(Path));
  EXPECT_EQ(ReadFileBytes(Victim), kVictimBytes);
  EXPECT_EQ(NamesIn(Dir.Path(), L"*"), std::vector<std::wstring>{L"list.dat"}) << "nothing left beside";
}

}  // namespace
