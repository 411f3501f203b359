// The elevated copy's passes over the pending lists, on real files, a real backup
// store and the system's hosts file.
#include <gtest/gtest.h>

#include <optional>

#include "AreaRecorder.h"
#include "ChildProcess.h"
#include "HostsFileGuard.h"
#include "LinkFixture.h"
#include "PendingRenamesGuard.h"
#include "PlantedNames.h"
#include "ScanTestSupport.h"
#include "TestSignatures.h"
#include "app/passes/ListFile.h"
#include "app/passes/Passes.h"
#include "app/passes/SolveList.h"
#include "TestSupport.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/DataFolderNames.h"
#include "base/Logger.h"
#include "base/OpenedItself.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/HostsScanProduct.h"
#include "items/ItemClasses.h"
#include "items/RegKeyProduct.h"
#include "items/ScanProductsList.h"
#include "win/Handle.h"

using namespace vnktest;

namespace {

class Passes : public ::testing::Test {
protected:
  void SetUp() override {
    InitLog(true);
    RegisterScanProductClasses();
  }
  void TearDown() override {
    Signatures.reset();
    FreeScanProductClasses();
  }

  std::wstring SolveList() const { return Data.Path() + kSolveListName; }
  std::wstring RestoreList() const { return Data.Path() + kRestoreListName; }
  // A file whose digest the signature database lists (ListAsSpyware).
  std::wstring MakeFile(const std::wstring& Name) {
    const std::wstring Path = Work.Path() + Name;
    const std::string Bytes = "bytes of " + Narrow(Name);
    WriteFileBytes(Path, Bytes);
    Listed += "INSERT INTO MD5 VALUES (" + Q(Md5Of(Bytes)) + ", 0, 1);";
    return Path;
  }
  // Opens a signature database that lists every file made so far, and MoreRows: the
  // pass solves only what a scan would report.
  void ListAsSpyware(const std::string& MoreRows = std::string()) {
    Signatures.reset();
    Signatures.emplace(ThreatRows(1, 1) + Listed + MoreRows);
  }
  // Backs up and removes each file in this process, as a solve pass does.
  static void SolveHere(const std::vector<std::wstring>& Files) {
    TBackupsManager Store;
    for (const std::wstring& File : Files) {
      TFileProduct Item(File);
      ASSERT_TRUE(Item.Backup(Store));
      Item.Solve();
      ASSERT_FALSE(FileExists(File));
    }
  }
  // No list file under its own name or a taken one is left in the data folder.
  bool NoListFileLeft() const {
    WIN32_FIND_DATAW Found;
    HANDLE Find = FindFirstFileW((Data.Path() + L"*.dat*").c_str(), &Found);
    if (Find == INVALID_HANDLE_VALUE) return true;
    FindClose(Find);
    return false;
  }

  TTempDataFolder Data;
  TTempFolder Work;
  std::string Listed;
  std::optional<TTestSignatures> Signatures;
};

std::string Images(std::initializer_list<const TScanProduct*> Items) {
  std::string List;
  for (const TScanProduct* Item : Items) WriteItemImage(List, *Item);
  return List;
}

int BackupsCount() { return TBackupsManager().BackupsCount(); }

}  // namespace

TEST_F(Passes, EachItemIsRemovedOnlyWithAKeptBackupAndTheRestGoOn) {
  const std::wstring A = MakeFile(L"a.exe"), C = MakeFile(L"c.exe");
  const std::wstring Missing = Work.Path() + L"b.exe";
  TFileProduct ItemA(A), ItemB(Missing), ItemC(C);
  WriteFileBytes(SolveList(), Images({&ItemA, &ItemB, &ItemC}));
  ListAsSpyware();

  const DWORD Code = RunSolvePass();
  EXPECT_EQ(Code & kPassItemsLeft, kPassItemsLeft) << "the missing file was not backed up";
  EXPECT_EQ(Code & kPassRefused, 0u);
  EXPECT_FALSE(FileExists(A));
  EXPECT_FALSE(FileExists(C)) << "the item after the failing one was solved too";
  EXPECT_EQ(BackupsCount(), 2);
  EXPECT_TRUE(NoListFileLeft());
}

// The list is anyone's to write: an item the scan would not report, or one that names
// what the product stands on, is left as it is, logged, and counted as left; the
// legitimate item after it is solved all the same.
TEST_F(Passes, ItemsTheCheckRefusesAreLeftAndTheRestAreSolved) {
  InitLog(true);
  const std::wstring A = MakeFile(L"a.exe");
  const std::wstring Unlisted = Work.Path() + L"unlisted.exe";
  WriteFileBytes(Unlisted, "no signature names this");
  WriteFileBytes(Data.Path() + L"backups.ini", "");
  TTempRegKey Canary;
  TRegKeyProduct AllOfHkcu(HKEY_CURRENT_USER, L"", false);
  TFolderProduct DataFolder(Data.Path());
  TFileProduct ItemUnlisted(Unlisted), ItemA(A);
  WriteFileBytes(SolveList(), Images({&AllOfHkcu, &DataFolder, &ItemUnlisted, &ItemA}));
  ListAsSpyware();
  const std::string DatabaseBytes = ReadFileBytes(Data.Path() + L"database.db");

  EXPECT_EQ(RunSolvePass(), kPassItemsLeft);
  EXPECT_FALSE(FileExists(A)) << "the legitimate item is solved";
  EXPECT_EQ(BackupsCount(), 1);
  EXPECT_TRUE(FileExists(Unlisted));
  HKEY Key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Canary.Path().c_str(), 0, KEY_READ, &Key), ERROR_SUCCESS);
  RegCloseKey(Key);
  EXPECT_EQ(ReadFileBytes(Data.Path() + L"database.db"), DatabaseBytes);
  EXPECT_TRUE(NoListFileLeft());
  const std::string Log = ReadFileBytes(GetLogFileName());
  InitLog(false);
  for (const char* Line : {"Solve pass refused TRegKeyProduct HKEY_CURRENT_USER\\: empty key",
                           "Solve pass refused TFolderProduct", "Solve pass refused TFileProduct"})
    EXPECT_NE(Log.find(Line), std::string::npos) << Line;
}

TEST_F(Passes, AnUnreadableImageEndsTheSolvePass) {
  const std::wstring A = MakeFile(L"a.exe"), C = MakeFile(L"c.exe");
  TFileProduct ItemA(A), ItemC(C);
  std::string List = Images({&ItemA});
  List += "TPF0\x0BTNoSuchItem";
  List += Images({&ItemC});
  WriteFileBytes(SolveList(), List);
  ListAsSpyware();

  EXPECT_EQ(RunSolvePass() & kPassItemsLeft, kPassItemsLeft);
  EXPECT_FALSE(FileExists(A));
  EXPECT_TRUE(FileExists(C)) << "no position after a damaged image can be trusted";
  EXPECT_TRUE(NoListFileLeft());

  WriteFileBytes(SolveList(), "");
  EXPECT_EQ(RunSolvePass(), 0u) << "an empty list";
  EXPECT_TRUE(NoListFileLeft());
}

TEST_F(Passes, HostsEntriesGoInOneRewriteAndTheUsersLinesStay) {
  THostsFileGuard Guard;
  WriteFileBytes(Guard.FileName(), "# hosts\r\n6.6.6.6 evil.example\r\n#delete\r\n127.0.0.1 localhost\r\n"
                                   "7.7.7.7 worse.example\r\n");
  THostsScanProduct Evil(L"6.6.6.6", L"evil.example", 1), Worse(L"7.7.7.7", L"worse.example", 4);
  WriteFileBytes(SolveList(), Images({&Evil, &Worse}));
  ListAsSpyware("INSERT INTO HOST VALUES ('', 'evil.example', 1); INSERT INTO HOST VALUES ('7.7.7.7', '', 1);");

  EXPECT_EQ(RunSolvePass(), 0u);
  EXPECT_EQ(ReadFileBytes(Guard.FileName()), "# hosts\r\n#delete\r\n127.0.0.1 localhost\r\n");
  EXPECT_EQ(BackupsCount(), 2);
}

TEST_F(Passes, RestoreBringsBackTheListedEntriesHighestFirst) {
  // Solving a folder's last file removes the folder: make all three first.
  const std::vector<std::wstring> Files = {MakeFile(L"0.exe"), MakeFile(L"1.exe"), MakeFile(L"2.exe")};
  SolveHere(Files);
  WriteFileBytes(RestoreList(), EncodeRestoreList({2, 0}));
  EXPECT_EQ(RunRestorePass(), 0u);
  EXPECT_TRUE(FileExists(Files[0]));
  EXPECT_FALSE(FileExists(Files[1]));
  EXPECT_TRUE(FileExists(Files[2]));
  TBackupsManager Store;
  ASSERT_EQ(Store.BackupsCount(), 1);
  EXPECT_EQ(Store.GetBackupedString(0, L"FilePath"), Files[1]);
  EXPECT_TRUE(NoListFileLeft());

  // Codes that name no entry (7, and 0, restored already) are reported; nothing else changes.
  WriteFileBytes(RestoreList(), EncodeRestoreList({7, 0}));
  EXPECT_EQ(RunRestorePass() & kPassItemsLeft, kPassItemsLeft);
  EXPECT_FALSE(FileExists(Files[1]));
  EXPECT_TRUE(NoListFileLeft());
}

// The undo page's Delete is carried out by the pass as its Undo is; and backups.ini,
// which any user can write, neither hides nor removes an entry: the records hold the store.
TEST_F(Passes, DeletesAreCarriedOutByThePassAndAnEmptiedBackupsIniIsListedAgain) {
  const std::vector<std::wstring> Files = {MakeFile(L"0.exe"), MakeFile(L"1.exe"), MakeFile(L"2.exe")};
  SolveHere(Files);
  ASSERT_EQ(TBackupsManager().EntryCodes(), (std::vector<int>{0, 1, 2}));
  WriteFileBytes(RestoreList(), EncodeRestoreList({1}, TRestoreAction::Delete));
  EXPECT_EQ(RunRestorePass(), 0u);
  EXPECT_EQ(TBackupsManager().EntryCodes(), (std::vector<int>{0, 2}));
  EXPECT_FALSE(FileExists(Data.Path() + L"backuped\\1"));
  EXPECT_FALSE(FileExists(Files[1])) << "a deleted backup gives nothing back";
  EXPECT_TRUE(NoListFileLeft());

  // Another user empties backups.ini: the next pass lists the entries again from their
  // records and restores the one asked for.
  WriteFileBytes(Data.Path() + L"backups.ini", "");
  ASSERT_EQ(BackupsCount(), 0);
  WriteFileBytes(RestoreList(), EncodeRestoreList({2}));
  EXPECT_EQ(RunRestorePass(), 0u);
  EXPECT_TRUE(FileExists(Files[2]));
  EXPECT_EQ(TBackupsManager().EntryCodes(), std::vector<int>{0});
  EXPECT_EQ(TBackupsManager().GetEntryString(0, L"FilePath"), Files[0]);

  // A code no entry has: reported, and the rest of the list goes on.
  WriteFileBytes(RestoreList(), EncodeRestoreList({7, 0}, TRestoreAction::Delete));
  EXPECT_EQ(RunRestorePass(), kPassItemsLeft);
  EXPECT_EQ(BackupsCount(), 0);
}

// A list file that is a link (made on the Unix side, as Wine shows links) is refused:
// what it leads to is neither carried out as a list nor deleted; only the link goes.
TEST_F(Passes, ListFilesThatAreLinksAreRefusedAndWhatTheyLeadToStays) {
  const std::wstring Listed = MakeFile(L"listed.exe"), Restorable = MakeFile(L"restorable.exe");
  ListAsSpyware();
  const std::wstring Root = L"C:\\VarnokelTestListLinks\\";
  SetDataFolder(Root + L"data\\");
  int Code = -1;
  {
    TBackupsManager Store;
    TFileProduct Item(Restorable);
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
    Code = Store.CommittedCode();
  }
  ASSERT_FALSE(FileExists(Restorable));
  const struct {
    const wchar_t* List;
    const wchar_t* Target;
    std::string Bytes;
    DWORD (*Pass)();
  } Cases[] = {
      {kSolveListName, L"list.dat", Images({std::make_unique<TFileProduct>(Listed).get()}), &RunSolvePass},
      {kRestoreListName, L"codes.dat", EncodeRestoreList({Code}), &RunRestorePass},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(Narrow(C.List));
    const std::wstring Link = Root + L"data\\" + C.List, Target = Root + L"elsewhere\\" + C.Target;
    WriteFileBytes(Target, C.Bytes);
    ASSERT_NE(FinalPathOf(Link).find(L"elsewhere"), std::wstring::npos) << "the link fixture is missing";
    ASSERT_EQ(ReadFileBytes(Link), C.Bytes);

    EXPECT_EQ(C.Pass(), kPassRefused);
    EXPECT_EQ(ReadFileBytes(Target), C.Bytes) << "what the link leads to stays as it was";
    EXPECT_FALSE(FileExists(Link)) << "the link itself goes";
  }
  EXPECT_TRUE(FileExists(Listed)) << "the list behind the link was not carried out";
  EXPECT_FALSE(FileExists(Restorable));
  EXPECT_EQ(BackupsCount(), 1);
  DeleteTree(Root + L"data\\backuped");
  DeleteFileW((Root + L"data\\backups.ini").c_str());
}

// The data folder is every user's: what another user made at the store's name before
// the first solve (a file, a link to a file) goes out of the way as itself, never
// followed, and the store is made; the list's item is solved and listed, pass after pass.
TEST_F(Passes, WhatStandsAtTheStoresNameKeepsNoBackupOut) {
  const std::wstring Store = Data.Path() + L"backuped", Victim = Work.Path() + L"win.ini";
  WriteFileBytes(Victim, "the system's");
  const struct {
    const char* Name;
    bool Link;
  } Cases[] = {{"a file of another user's", false}, {"a link to a file", true}};
  int Solved = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTurnedLink Link;
    if (C.Link) {
      ASSERT_NO_FATAL_FAILURE(Link.Turn(Store, Victim));
    } else {
      WriteFileBytes(Store, "another user's");
    }
    ASSERT_TRUE(FileExists(Store));
    ASSERT_FALSE(GetFileAttributesW(Store.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    int Listed = 0;
    for (const wchar_t* Name : {L"first", L"second"}) {
      const std::wstring File = MakeFile(Name + std::to_wstring(Solved++) + L".exe");
      ListAsSpyware();
      WriteFileBytes(SolveList(), Images({std::make_unique<TFileProduct>(File).get()}));
      EXPECT_EQ(RunSolvePass() & ~kPassNeedRestart, 0u);
      EXPECT_FALSE(FileExists(File));
      EXPECT_EQ(BackupsCount(), ++Listed);
    }
    EXPECT_EQ(GetFileAttributesW(Store.c_str()) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY))
        << "the store is a folder of its own";
    EXPECT_EQ(ReadFileBytes(Victim), "the system's");
    // Kept as it was; a link is kept where the system moves links as themselves, and
    // only taken away where it follows them whatever the flags say (Wine).
    for (const std::wstring& Aside : NamesIn(Data.Path(), L"backuped.*.vnkaside")) {
      if (C.Link) {
        EXPECT_EQ(FinalPathOf(Data.Path() + Aside), FinalPathOf(Victim));
      } else {
        EXPECT_EQ(ReadFileBytes(Data.Path() + Aside), "another user's");
      }
      DeleteFileW((Data.Path() + Aside).c_str());
    }
    {
      TBackupsManager Entries;
      for (int Code : Entries.EntryCodes()) Entries.DeleteEntry(Code);
    }
    DeleteTree(Store);
  }
}

// A backup store that is a link to a folder (another user replaced the folder): nothing
// is made, tidied or deleted through it, and its access list is not set on what it leads
// to. Where the system opens a link as itself, it is set aside as the link (above); Wine
// follows a link made on its Unix side whatever the flags say, so such a link can be
// neither moved nor taken away as itself, and is left as it is.
TEST_F(Passes, AStoreThatIsALinkIsLeftAlone) {
  const std::wstring Data = L"C:\\VarnokelTestListLinks\\linked-store\\";
  const std::wstring Precious = L"C:\\VarnokelTestListLinks\\victim\\5\\precious.txt";
  SetDataFolder(Data);
  ASSERT_TRUE(GetFileAttributesW((Data + L"backuped").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
      << "the link fixture is missing";
  ASSERT_EQ(ReadFileBytes(Data + L"backuped\\5\\precious.txt"), "precious\n");
  WriteFileBytes(Data + L"backups.ini", "[Count]\r\nCount=1\r\n[5]\r\nType=TFileProduct\r\nDesc=x\r\n");

  TBackupsManager Store;
  Store.Tidy();
  EXPECT_EQ(Store.DeleteEntry(5), TBackupsManager::TEntryDelete::Refused);
  Store.NewEntry(L"TFileProduct", L"y");
  std::wstring Path, Name;
  EXPECT_FALSE(Store.CreateBackupFolder(Path, Name));
  Store.DiscardEntry();
  EXPECT_EQ(ReadFileBytes(Precious), "precious\n");
  EXPECT_TRUE(FileExists(L"C:\\VarnokelTestListLinks\\victim\\7\\precious.txt")) << "no half entry there";
  EXPECT_FALSE(FileExists(L"C:\\VarnokelTestListLinks\\victim\\6"));
  EXPECT_EQ(TBackupsManager().EntryCodes(), std::vector<int>{5});
  DeleteFileW((Data + L"backups.ini").c_str());
}

// A list larger than any scan writes is refused whole and deleted, before it is read.
TEST_F(Passes, AListLargerThanTheCapIsRefusedAndDeleted) {
  // Solving a folder's last file removes the folder: both are made first.
  const std::wstring Files[] = {MakeFile(L"a.exe"), MakeFile(L"b.exe")};
  for (const LONGLONG Size : {kMaxListSize, kMaxListSize + 1}) {
    SCOPED_TRACE(Size);
    const std::wstring A = Files[Size - kMaxListSize];
    ListAsSpyware();
    WriteFileBytes(SolveList(), Images({std::make_unique<TFileProduct>(A).get()}));
    {
      // Zeros after the item, written as a hole: no list has them.
      NWindows::CHandle File(CreateFileW(SolveList().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      LARGE_INTEGER End;
      End.QuadPart = Size;
      ASSERT_TRUE(SetFilePointerEx(File, End, nullptr, FILE_BEGIN) && SetEndOfFile(File));
    }
    WIN32_FILE_ATTRIBUTE_DATA Info;
    ASSERT_TRUE(GetFileAttributesExW(SolveList().c_str(), GetFileExInfoStandard, &Info));
    ASSERT_EQ(static_cast<LONGLONG>(Info.nFileSizeHigh) << 32 | Info.nFileSizeLow, Size);

    ASSERT_TRUE(FileExists(A));
    const DWORD Code = RunSolvePass();
    EXPECT_TRUE(NoListFileLeft());
    if (Size <= kMaxListSize) {
      EXPECT_EQ(Code, kPassItemsLeft) << "the zeros after the item are no item";
      EXPECT_FALSE(FileExists(A));
    } else {
      EXPECT_EQ(Code, kPassRefused);
      EXPECT_TRUE(FileExists(A));
    }
    Signatures.reset();
  }
}

TEST_F(Passes, AListAnotherCopyHoldsIsLeftToIt) {
  const std::wstring A = MakeFile(L"a.exe");
  TFileProduct ItemA(A);
  WriteFileBytes(SolveList(), Images({&ItemA}));
  HANDLE Held = CreateFileW(SolveList().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunSolvePass(), kPassRefused);
  CloseHandle(Held);
  EXPECT_TRUE(FileExists(A));
  EXPECT_TRUE(FileExists(SolveList())) << "the copy that holds the list carries it out";
}

TEST_F(Passes, AFileInUseGoesAtTheNextStartAndThePassSaysSo) {
  TPendingRenamesGuard Renames;
  const std::wstring A = MakeFile(L"busy.exe");
  TFileProduct ItemA(A);
  WriteFileBytes(SolveList(), Images({&ItemA}));
  ListAsSpyware();
  HANDLE Busy = CreateFileW(A.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Busy, INVALID_HANDLE_VALUE);
  ASSERT_FALSE(MoveFileW(A.c_str(), (A + L".moved").c_str())) << "the open file cannot be moved now";
  const DWORD Code = RunSolvePass();
  CloseHandle(Busy);
  EXPECT_EQ(Code & kPassNeedRestart, kPassNeedRestart);
  EXPECT_EQ(Code & kPassItemsLeft, 0u) << "registered to go at the next start counts as solved";
}

namespace {

ULONGLONG NowTicks() {
  FILETIME Now;
  GetSystemTimeAsFileTime(&Now);
  return static_cast<ULONGLONG>(Now.dwHighDateTime) << 32 | Now.dwLowDateTime;
}

ULONGLONG LastWriteOf(const std::wstring& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Info{};
  if (!GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &Info)) return 0;
  return static_cast<ULONGLONG>(Info.ftLastWriteTime.dwHighDateTime) << 32 | Info.ftLastWriteTime.dwLowDateTime;
}

// A process of this test program that runs until it is ended, ended when the test ends.
struct TStandIn {
  TStandIn() : Process(StartSelfTest(L"PassStandIn.DISABLED_RunsUntilEnded")) {}
  ~TStandIn() {
    if (Process) TerminateProcess(Process, 0);
  }
  bool Running() const { return Process && WaitForSingleObject(Process, 0) == WAIT_TIMEOUT; }
  NWindows::CHandle Process;
};

}  // namespace

TEST(PassStandIn, DISABLED_RunsUntilEnded) { Sleep(120000); }

// A pass marks the moment it takes a list in the list's last write.
TEST_F(Passes, TakingAListMarksTheMoment) {
  WriteFileBytes(SolveList(), "");
  SetFileTimes(SolveList(), kLongAgo);
  const ULONGLONG Before = NowTicks();
  TClaimedListFile Claimed;
  ASSERT_TRUE(Claimed.Claim(SolveList()));
  const std::wstring Taken = PidMadeName(SolveList(), kTakenSuffix);
  EXPECT_GE(LastWriteOf(Taken), Before);
}

// The list of a pass that was cut short is carried out again only once that pass has
// ended. A process id is given again, to any later process, the start that looks
// included: the moment the list was taken tells the pass from such a process.
TEST_F(Passes, ATakenListIsCarriedOutOnlyOnceThePassThatTookItHasEnded) {
  TStandIn Later, Claimer;
  ASSERT_TRUE(Later.Running() && Claimer.Running());
  const DWORD Ended = EndedProcessId();  // not the id of one that runs
  ASSERT_NE(Ended, 0u);
  Sleep(50);  // both started before the moments of the lists below
  const struct {
    const char* Name;
    DWORD Pid;
    ULONGLONG TakenAt;
    bool CarriedOut;
  } Cases[] = {
      {"its pass has ended", Ended, NowTicks(), true},
      {"its id now belongs to a later process of this program", GetProcessId(Later.Process), kLongAgo, true},
      {"its id now belongs to the start that looks", GetCurrentProcessId(), kLongAgo, true},
      {"its pass still runs", GetProcessId(Claimer.Process), NowTicks(), false},
  };
  std::vector<std::wstring> Files, TakenLists;
  for (const auto& C : Cases) {
    Files.push_back(MakeFile(std::to_wstring(C.Pid) + L".exe"));
    TakenLists.push_back(SolveList() + L"." + std::to_wstring(C.Pid) + L".taken");
    WriteFileBytes(TakenLists.back(), Images({std::make_unique<TFileProduct>(Files.back()).get()}));
    SetFileTimes(TakenLists.back(), C.TakenAt);
  }
  const std::wstring Legitimate = MakeFile(L"legitimate.exe");
  WriteFileBytes(SolveList(), Images({std::make_unique<TFileProduct>(Legitimate).get()}));
  ListAsSpyware();

  EXPECT_EQ(RunSolvePass() & ~kPassNeedRestart, 0u);  // a file in use earlier in this process asked for a restart
  EXPECT_FALSE(FileExists(Legitimate));
  for (size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(Cases[I].Name);
    EXPECT_EQ(FileExists(Files[I]), !Cases[I].CarriedOut);
    EXPECT_EQ(FileExists(TakenLists[I]), !Cases[I].CarriedOut);
  }
  EXPECT_FALSE(PendingListExists(SolveList())) << "the list of a pass that runs is not waiting";
  ASSERT_TRUE(Claimer.Running()) << "its pass ran all the time";
  DeleteFileW(TakenLists.back().c_str());
}

// A folder that another user made where the window writes its list is set aside with
// what it holds, and the list is written. The user took the aside names it could
// foresee (the one older versions used, and here the first ones drawn) with folders,
// and put hard links to a file of the system's and folders at the names of the list's
// new contents: the aside takes a name not taken, and nothing reaches the linked file.
TEST_F(Passes, AFolderWhereTheWindowWritesItsListIsSetAside) {
  const std::wstring Victim = Work.Path() + L"win.ini";
  WriteFileBytes(Victim, "the system's");
  TCountedNameDraws Draws;
  const std::wstring Folders[] = {PidName(SolveList(), kAsideSuffix), DrawnName(SolveList(), kAsideSuffix, 1),
                                  DrawnName(SolveList(), kAsideSuffix, 2), DrawnName(SolveList(), kNewSuffix, 5)};
  for (const std::wstring& At : Folders) ASSERT_TRUE(CreateDirectoryW(At.c_str(), nullptr)) << Narrow(At);
  const std::wstring Links[] = {PidName(SolveList(), kNewSuffix), DrawnName(SolveList(), kNewSuffix, 4)};
  for (const std::wstring& At : Links) ASSERT_NO_FATAL_FAILURE(HardLink(At, Victim));
  ASSERT_TRUE(CreateDirectoryW(SolveList().c_str(), nullptr));
  WriteFileBytes(SolveList() + L"\\theirs.txt", "another user's");

  EXPECT_TRUE(WriteListFile(SolveList(), "the list"));
  EXPECT_EQ(ReadFileBytes(SolveList()), "the list");
  const std::wstring Aside = DrawnName(SolveList(), kAsideSuffix, 3);
  EXPECT_EQ(ReadFileBytes(Aside + L"\\theirs.txt"), "another user's");
  EXPECT_EQ(ReadFileBytes(Victim), "the system's");
  for (const std::wstring& At : Folders) EXPECT_TRUE(RemoveDirectoryW(At.c_str())) << "left as it stood";
  for (const std::wstring& At : Links) EXPECT_TRUE(DeleteFileW(At.c_str())) << "left as it stood";
  DeleteTree(Aside);
  DeleteFileW(SolveList().c_str());
}
