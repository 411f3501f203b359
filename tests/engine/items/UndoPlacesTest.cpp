// An undo writes only into the folders and keys its solve left, and never through a link:
// what another user of the computer may do to the place of a solved item before the undo
// (turn a folder or key of it into a link to a system folder or key, put another folder in
// its stead), each beside an entry of the same run that must come back.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "LinkFixture.h"
#include "RestoreAt.h"
#include "ScanTestSupport.h"
#include "TestSupport.h"
#include "backup/BackupsManager.h"
#include "base/Logger.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/ProductFileOps.h"
#include "items/RegKeyProduct.h"
#include "items/RegValueProduct.h"
#include "system/FolderChain.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// The names and bytes of every file below Root.
std::map<std::wstring, std::string> Files(const std::wstring& Root, const std::wstring& Rel = L"") {
  std::map<std::wstring, std::string> Found;
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Root + Rel + L"*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return Found;
  do {
    const std::wstring Name = Data.cFileName;
    if (Name == L"." || Name == L"..") continue;
    if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      const auto Sub = Files(Root, Rel + Name + L"\\");
      Found.insert(Sub.begin(), Sub.end());
    } else {
      Found[Rel + Name] = ReadFileBytes(Root + Rel + Name);
    }
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  return Found;
}

// Solves the two items, as the solve pass does: each backed up and removed. Turned and
// Legit receive their entries' codes.
void SolveBoth(TScanProduct& First, TScanProduct& Second, int& Turned, int& Legit) {
  TBackupsManager Store;
  for (TScanProduct* Item : {&First, &Second}) {
    ASSERT_TRUE(Item->Backup(Store));
    Item->Solve();
    ASSERT_TRUE(Item->Outcome().Solved());
  }
  ASSERT_TRUE(Store.GetEntryCode(0, Turned));
  ASSERT_TRUE(Store.GetEntryCode(1, Legit));
}

// A kind of item that puts files back into a place: the place (the folder its files go
// back into) below a folder, and how its trace is laid down and the item made.
struct TKind {
  const char* Name;
  const wchar_t* Place;  // below Root
  std::function<std::unique_ptr<TScanProduct>(const std::wstring& Place)> Make;
};

const TKind Kinds[] = {
    {"a file", L"zq\\x",
     [](const std::wstring& Place) {
       MakeFile(Place + L"\\evil.dll", "evil");
       return std::unique_ptr<TScanProduct>(std::make_unique<TFileProduct>(Place + L"\\evil.dll"));
     }},
    {"a folder", L"zq\\x\\Toolbar",
     [](const std::wstring& Place) {
       MakeFile(Place + L"\\evil.dll", "evil");
       MakeFile(Place + L"\\sub\\more.dll", "more");
       return std::unique_ptr<TScanProduct>(std::make_unique<TFolderProduct>(Place));
     }},
};

// One case's own data folder and work folder: the kind's trace under "zq", one of the same
// kind under "ok" that must come back, and the stand-in for a system folder, "sys\x"
// inside "sys", each holding what the system holds.
struct TRun {
  TTempDataFolder Data;
  TTempFolder Work;
  int Turned = -1, Legit = -1;
  NWindows::CFileIdentity PlaceId;  // of the place as it was before the solve
  std::map<std::wstring, std::string> System;

  std::wstring Place(const TKind& Kind) const { return Work.Path() + Kind.Place; }
  std::wstring LegitPlace(const TKind& Kind) const { return Work.Path() + L"ok\\" + Kind.Place; }

  // Solves the two traces, as the solve pass does.
  void Solve(const TKind& Kind) {
    RegisterScanProductClasses();
    auto Item = Kind.Make(Place(Kind));
    PlaceId = FolderIdentity(Place(Kind));
    ASSERT_NO_FATAL_FAILURE(SolveBoth(*Item, *Kind.Make(LegitPlace(Kind)), Turned, Legit));
    MakeFile(Work.Path() + L"sys\\x\\kernel.dll", "the system's own");
    MakeFile(Work.Path() + L"sys\\x\\Toolbar\\driver.sys", "the system's own");
    System = Files(Work.Path() + L"sys\\");
  }
  // The legitimate entry comes back whole.
  void ExpectLegitBack(const TKind& Kind) {
    TBackupsManager Store;
    EXPECT_EQ(RestoreBackupEntry(Store, Legit).State, TRestoreState::Restored);
    EXPECT_EQ(ReadFileBytes(LegitPlace(Kind) + L"\\evil.dll"), "evil");
  }
};

// The entry with this code as the restore pass reads it.
TBackupEntry EntryOf(int Code) {
  TBackupEntry Entry;
  std::wstring Why;
  EXPECT_EQ(TBackupsManager().OpenEntry(Code, Entry, Why), TBackupsManager::TEntryCheck::Trusted) << Narrow(Why);
  return Entry;
}

}  // namespace

// Another user turns the place, or the folder above it, into a link to a system folder
// after the solve: the undo writes nothing there and keeps the entry; the other entry of
// the run comes back.
TEST(UndoPlaces, AnUndoNeverWritesThroughALinkPutIntoItsPlace) {
  InitLog(true);
  struct TTurn {
    const char* Name;
    const wchar_t* Link;    // turned into a link, below the work folder
    const wchar_t* Target;  // where it leads
  };
  const TTurn Turns[] = {
      {"its folder", L"zq\\x", L"sys\\x"},
      {"the folder above", L"zq", L"sys"},
  };
  for (const TKind& Kind : Kinds)
    for (const TTurn& Turn : Turns) {
      SCOPED_TRACE(std::string(Kind.Name) + ", " + Turn.Name);
      TRun Run;
      ASSERT_NO_FATAL_FAILURE(Run.Solve(Kind));
      TTurnedLink Link;
      ASSERT_NO_FATAL_FAILURE(Link.Turn(Run.Work.Path() + Turn.Link, Run.Work.Path() + Turn.Target));
      TBackupsManager Store;
      const TRestoreOutcome Outcome = RestoreBackupEntry(Store, Run.Turned);
      EXPECT_EQ(Outcome.State, TRestoreState::Failed);
      EXPECT_EQ(Outcome.Reason, TFailReason::Occupied);
      EXPECT_EQ(Files(Run.Work.Path() + L"sys\\"), Run.System) << "nothing reached the system folder";
      EXPECT_EQ(TBackupsManager().EntryCodes(), (std::vector<int>{Run.Turned, Run.Legit})) << "the entry stays";
      Run.ExpectLegitBack(Kind);
    }
}

// The folders of a file's place must be the very folders the entry recorded, or folders
// made anew since (its own folder, which the solve removed once it was empty, or one above
// that a later solve emptied) by the user or an undo; one another user made anew keeps the
// entry, and says so. An entry that recorded no folders (made before they were recorded)
// still comes back, only never through a link; one that recorded no folder of its own (a
// version before that) comes back into one made anew by anyone.
TEST(UndoPlaces, AnUndoWritesOnlyIntoTheFoldersItsSolveLeftOrOnesMadeAnewByItsOwnSide) {
  InitLog(true);
  const TKind& File = Kinds[0];
  enum TRecorded { All, AllButItsOwn, None };
  struct TCase {
    const char* Name;
    std::function<void(TRun&, TTurnedLink&)> Change;
    TRecorded Recorded;  // which folders the entry recorded
    TFailReason Reason;  // None: it comes back
  };
  const auto MakeAgain = [](TRun& Run, TTurnedLink&) {
    ASSERT_FALSE(FileExists(Run.Place(File))) << "the solve removed the emptied folder";
    ASSERT_NO_FATAL_FAILURE(MakeFolderAnew(Run.Place(File), Run.PlaceId));
  };
  const auto OtherUserMakesAgain = [&](TRun& Run, TTurnedLink& Link) {
    ASSERT_NO_FATAL_FAILURE(MakeAgain(Run, Link));
    ASSERT_NO_FATAL_FAILURE(GiveToAnotherUser(Run.Place(File)));
  };
  const auto ReplaceAbove = [](TRun& Run, TTurnedLink&) {
    const std::wstring Zq = Run.Work.Path() + L"zq";
    ASSERT_TRUE(MoveFileW(Zq.c_str(), (Zq + L".old").c_str()));
    ASSERT_TRUE(CreateDirectoryW(Zq.c_str(), nullptr));
  };
  const auto OtherUserReplacesAbove = [&](TRun& Run, TTurnedLink& Link) {
    ASSERT_NO_FATAL_FAILURE(ReplaceAbove(Run, Link));
    ASSERT_NO_FATAL_FAILURE(GiveToAnotherUser(Run.Work.Path() + L"zq"));
  };
  const auto LinkAbove = [](TRun& Run, TTurnedLink& Link) {
    ASSERT_NO_FATAL_FAILURE(Link.Turn(Run.Work.Path() + L"zq", Run.Work.Path() + L"sys"));
  };
  const TCase Cases[] = {
      {"the emptied folder made again", MakeAgain, All, TFailReason::None},
      {"the emptied folder made again by another user", OtherUserMakesAgain, All, TFailReason::OtherUsersFolder},
      {"the folder above made anew", ReplaceAbove, All, TFailReason::None},
      {"the folder above made anew by another user", OtherUserReplacesAbove, All, TFailReason::OtherUsersFolder},
      {"the emptied folder made again by another user, its own not recorded", OtherUserMakesAgain, AllButItsOwn,
       TFailReason::None},
      {"the folder above made anew by another user, nothing recorded", OtherUserReplacesAbove, None,
       TFailReason::None},
      {"the folder above a link, nothing recorded", LinkAbove, None, TFailReason::Occupied},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TRun Run;
    ASSERT_NO_FATAL_FAILURE(Run.Solve(File));
    TBackupEntry Entry = EntryOf(Run.Turned);
    TFolderIdentities Recorded;
    ASSERT_TRUE(ParseFolderIdentities(Entry.Get(ProductFiles::kFolderIdsKey), Recorded));
    TFolderChain Place;
    ASSERT_EQ(Place.Open(Run.Work.Path() + L"zq"), ERROR_SUCCESS);
    ASSERT_EQ(Recorded.size(), Place.Depth() + 1) << "the solve recorded every folder, its own too";
    Place.Close();
    if (Case.Recorded != All)
      for (auto It = Entry.Keys.begin(); It != Entry.Keys.end(); ++It)
        if (It->first == ProductFiles::kFolderIdsKey) {
          Recorded.pop_back();
          if (Case.Recorded == AllButItsOwn)
            It->second = FolderIdentitiesText(Recorded);
          else
            Entry.Keys.erase(It);
          break;
        }
    TTurnedLink Link;
    ASSERT_NO_FATAL_FAILURE(Case.Change(Run, Link));
    const TRestoreOutcome Outcome = TFileProduct::RestoreBackup(Entry);
    if (Case.Reason != TFailReason::None) {
      EXPECT_EQ(Outcome.State, TRestoreState::Failed);
      EXPECT_EQ(Outcome.Reason, Case.Reason);
      EXPECT_FALSE(FileExists(Run.Place(File) + L"\\evil.dll"));
    } else {
      EXPECT_EQ(Outcome.State, TRestoreState::Restored);
      EXPECT_EQ(ReadFileBytes(Run.Place(File) + L"\\evil.dll"), "evil");
    }
    EXPECT_EQ(Files(Run.Work.Path() + L"sys\\"), Run.System);
    Run.ExpectLegitBack(File);
  }
}

// A registry key or value, its key (or the key above) turned into a symbolic link to a key
// the system stands on after the solve: the undo writes nothing there and keeps the entry;
// the other entry of the run comes back.
TEST(UndoPlaces, AnUndoNeverWritesThroughASymbolicLinkKey) {
  InitLog(true);
  RegisterScanProductClasses();
  struct TKeyKind {
    const char* Name;
    std::function<std::unique_ptr<TScanProduct>(HKEY Root, const std::wstring& Key)> Make;
  };
  const TKeyKind KeyKinds[] = {
      {"a key",
       [](HKEY Root, const std::wstring& Key) {
         NWindows::CKey K;
         EXPECT_EQ(K.Create(Root, Key + L"\\Evil"), ERROR_SUCCESS);
         EXPECT_EQ(K.SetString(L"Home", L"http://evil.example/"), ERROR_SUCCESS);
         return std::unique_ptr<TScanProduct>(std::make_unique<TRegKeyProduct>(Root, Key + L"\\Evil", false));
       }},
      {"a value",
       [](HKEY Root, const std::wstring& Key) {
         NWindows::CKey K;
         EXPECT_EQ(K.Create(Root, Key), ERROR_SUCCESS);
         EXPECT_EQ(K.SetString(L"Evil", L"C:\\evil.exe"), ERROR_SUCCESS);
         EXPECT_EQ(K.SetString(L"Kept", L"keeps the key"), ERROR_SUCCESS);
         return std::unique_ptr<TScanProduct>(std::make_unique<TRegValueProduct>(Root, Key, L"Evil", false));
       }},
  };
  struct TTurn {
    const char* Name;
    const wchar_t* Link;  // below the test's key, turned into a link to "sys" + the rest
  };
  const TTurn Turns[] = {{"its key", L"zq\\x"}, {"the key above", L"zq"}};
  for (const TKeyKind& Kind : KeyKinds)
    for (const TTurn& Turn : Turns) {
      SCOPED_TRACE(std::string(Kind.Name) + ", " + Turn.Name);
      TTempDataFolder Data;
      TTempRegKey Reg;
      const std::wstring Base = Reg.Path() + L"\\";
      int Turned = -1, Legit = -1;
      ASSERT_NO_FATAL_FAILURE(
          SolveBoth(*Kind.Make(Reg.Root(), Base + L"zq\\x"), *Kind.Make(Reg.Root(), Base + L"ok\\x"), Turned, Legit));
      NWindows::CKey System;
      ASSERT_EQ(System.Create(Reg.Root(), Base + L"sys\\x"), ERROR_SUCCESS);
      ASSERT_EQ(System.SetString(L"Shell", L"explorer.exe"), ERROR_SUCCESS);
      TTurnedKey Link;
      const std::wstring Rest = std::wstring(Turn.Link).substr(2);  // "\x" or ""
      ASSERT_NO_FATAL_FAILURE(Link.Turn(Reg.Root(), Base + Turn.Link, Base + L"sys" + Rest));
      TBackupsManager Store;
      const TRestoreOutcome Outcome = RestoreBackupEntry(Store, Turned);
      EXPECT_EQ(Outcome.State, TRestoreState::Failed);
      EXPECT_EQ(Outcome.Reason, TFailReason::Occupied);
      std::vector<std::wstring> Names;
      ASSERT_EQ(System.EnumValueNames(Names), ERROR_SUCCESS);
      EXPECT_EQ(Names, std::vector<std::wstring>{L"Shell"}) << "nothing reached the system's key";
      ASSERT_EQ(System.EnumSubKeyNames(Names), ERROR_SUCCESS);
      EXPECT_TRUE(Names.empty());
      EXPECT_EQ(TBackupsManager().EntryCodes(), (std::vector<int>{Turned, Legit})) << "the entry stays";
      EXPECT_EQ(RestoreBackupEntry(Store, Legit).State, TRestoreState::Restored);
    }
}
