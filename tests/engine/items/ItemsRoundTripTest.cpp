// Backup, solve and restore of file, folder, cookie, registry key and registry value
// items on the real file system and registry, compared exactly afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <shlobj.h>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "ChildProcess.h"
#include "RestoreAt.h"
#include "TestSupport.h"
#include "backup/BackupRecords.h"
#include "backup/BackupsManager.h"
#include "backup/StrictIni.h"
#include "items/CookieProduct.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/RegValueProduct.h"
#include "system/SpecialFolders.h"
#include "win/Handle.h"
#include "win/KeySecurity.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

struct TFileState {
  std::string Bytes;
  DWORD Attributes;
  bool operator==(const TFileState& O) const { return Bytes == O.Bytes && Attributes == O.Attributes; }
};

// Every file and folder below Root by relative path, with bytes and attributes.
std::map<std::wstring, TFileState> Snapshot(const std::wstring& Root, const std::wstring& Rel = L"") {
  std::map<std::wstring, TFileState> Result;
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Root + Rel + L"*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return Result;
  do {
    const std::wstring Name = Data.cFileName;
    if (Name == L"." || Name == L"..") continue;
    const std::wstring Path = Rel + Name;
    if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Result[Path + L"\\"] = {"", Data.dwFileAttributes};
      auto Sub = Snapshot(Root, Path + L"\\");
      Result.insert(Sub.begin(), Sub.end());
    } else {
      Result[Path] = {ReadFileBytes(Root + Path), Data.dwFileAttributes};
    }
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  return Result;
}

void MakeFile(const std::wstring& Path, const std::string& Bytes, DWORD Attributes = 0) {
  SHCreateDirectoryExW(nullptr, Path.substr(0, Path.find_last_of(L'\\')).c_str(), nullptr);
  WriteFileBytes(Path, Bytes);
  if (Attributes) SetFileAttributesW(Path.c_str(), Attributes);
}

class Items : public ::testing::Test {
protected:
  void SetUp() override { InitLog(true); }
  TTempDataFolder Data;
  TTempFolder Work;
};

}  // namespace

TEST_F(Items, FileRoundTripKeepsBytesAttributesAndItsFolder) {
  const std::wstring Folder = Work.Path() + L"only\\";
  const std::wstring Path = Folder + L"bad.exe";
  const DWORD Attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  MakeFile(Path, std::string("MZ\0\1payload", 11), Attributes);
  const auto Before = Snapshot(Work.Path());

  TFileProduct Item(Path);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
  }
  EXPECT_FALSE(FileExists(Path));
  EXPECT_FALSE(FileExists(Folder));  // the folder it emptied goes too
  {
    TBackupsManager Store;
    ASSERT_EQ(Store.BackupsCount(), 1);
    EXPECT_EQ(Store.GetBackupedString(0, L"Type"), L"TFileProduct");
    EXPECT_EQ(Store.GetBackupedString(0, L"FilePath"), Path);
    ASSERT_TRUE(RestoreAt(Store, 0));
    EXPECT_EQ(Store.BackupsCount(), 0);
  }
  EXPECT_TRUE(Snapshot(Work.Path()) == Before);
  SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The data folder named by its short name (as a temporary folder often is): the undo
// proves the stored file by the name the system gives it, so it still comes back.
TEST_F(Items, AnUndoFindsItsStoreThroughTheDataFolderShortName) {
  const std::wstring Long = Work.Path() + L"a data folder with a long name\\";
  ASSERT_TRUE(CreateDirectoryW(Long.c_str(), nullptr));
  wchar_t Short[MAX_PATH];
  const DWORD Length = GetShortPathNameW(Long.c_str(), Short, MAX_PATH);
  ASSERT_TRUE(Length > 0 && Length < MAX_PATH);
  ASSERT_NE(_wcsicmp(Short, Long.c_str()), 0) << "the folder has a short name of its own";
  const std::wstring Old = GetDataFolder();
  SetDataFolder(Short);
  const std::wstring Path = Work.Path() + L"one\\bad.exe";
  MakeFile(Path, "MZ payload");
  const auto Before = Snapshot(Work.Path() + L"one\\");

  TFileProduct Item(Path);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
  }
  EXPECT_FALSE(FileExists(Path));
  {
    TBackupsManager Store;
    ASSERT_EQ(Store.BackupsCount(), 1);
    EXPECT_TRUE(RestoreAt(Store, 0));
  }
  EXPECT_TRUE(Snapshot(Work.Path() + L"one\\") == Before);
  SetDataFolder(Old);
}

TEST_F(Items, NothingIsRemovedWithoutABackup) {
  const std::wstring Path = Work.Path() + L"gone.exe";
  TFileProduct Missing(Path);
  TBackupsManager Store;
  EXPECT_FALSE(Missing.Backup(Store));
  EXPECT_EQ(Store.BackupsCount(), 0);

  // Solve on an item whose Backup never ran leaves the trace alone.
  MakeFile(Path, "data");
  TFileProduct NotBackedUp(Path);
  NotBackedUp.Solve();
  EXPECT_TRUE(FileExists(Path));

  TRegKeyProduct Key(HKEY_CURRENT_USER, L"Software\\VarnokelTest\\" + UniqueName(), false);
  EXPECT_FALSE(Key.Backup(Store));  // a key that is not there
  EXPECT_EQ(Store.BackupsCount(), 0);

  TTempRegKey Reg;
  NWindows::CKey K;
  ASSERT_EQ(K.Open(Reg.Root(), Reg.Path(), KEY_ALL_ACCESS), ERROR_SUCCESS);
  K.SetString(L"v", L"x");
  TRegValueProduct Value(Reg.Root(), Reg.Path(), L"v", false);
  Value.Solve();
  std::wstring Text;
  EXPECT_EQ(K.QueryString(L"v", Text), ERROR_SUCCESS);
}

TEST_F(Items, FolderRoundTripWithAndWithoutTrailingBackslash) {
  for (const bool Slash : {false, true}) {
    const std::wstring Folder = Work.Path() + (Slash ? L"withslash" : L"noslash");
    MakeFile(Folder + L"\\a.txt", "a");
    MakeFile(Folder + L"\\sub\\b.bin", std::string(70000, 'b'), FILE_ATTRIBUTE_SYSTEM);
    MakeFile(Folder + L"\\sub\\deeper\\c.txt", "c", FILE_ATTRIBUTE_HIDDEN);
    CreateDirectoryW((Folder + L"\\empty").c_str(), nullptr);
    const auto Before = Snapshot(Work.Path());

    TFolderProduct Item(Slash ? Folder + L"\\" : Folder);
    {
      TBackupsManager Store;
      ASSERT_TRUE(Item.Backup(Store));
      Item.Solve();
    }
    EXPECT_FALSE(FileExists(Folder));
    {
      TBackupsManager Store;
      ASSERT_TRUE(RestoreAt(Store, Store.BackupsCount() - 1));
    }
    EXPECT_TRUE(Snapshot(Work.Path()) == Before);
  }
}

// What stands in the folder at the restore and the backup never held (files a solve
// could not move, or left to move at the next start of Windows) stays; each name the
// backup holds gets the backed-up entry back, at any depth.
TEST_F(Items, FolderRestoreKeepsWhatTheBackupNeverHeld) {
  const std::wstring Folder = Work.Path() + L"partly";
  MakeFile(Folder + L"\\a.txt", "a");
  MakeFile(Folder + L"\\sub\\b.txt", "b", FILE_ATTRIBUTE_HIDDEN);
  const auto Before = Snapshot(Work.Path());
  TFolderProduct Item(Folder);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
  }
  ASSERT_FALSE(FileExists(Folder));
  MakeFile(Folder + L"\\left.dll", "left");
  MakeFile(Folder + L"\\sub\\inner.dll", "inner");
  MakeFile(Folder + L"\\a.txt", "changed since", FILE_ATTRIBUTE_READONLY);
  {
    TBackupsManager Store;
    ASSERT_TRUE(RestoreAt(Store, Store.BackupsCount() - 1));
    EXPECT_EQ(Store.BackupsCount(), 0);
  }
  EXPECT_EQ(ReadFileBytes(Folder + L"\\left.dll"), "left");
  EXPECT_EQ(ReadFileBytes(Folder + L"\\sub\\inner.dll"), "inner");
  auto After = Snapshot(Work.Path());
  EXPECT_EQ(After.erase(L"partly\\left.dll") + After.erase(L"partly\\sub\\inner.dll"), 2u);
  EXPECT_TRUE(After == Before) << "the backed-up files come back as they were, a.txt replaced";
}

namespace {

bool IsLink(const std::wstring& Path) {
  const DWORD Attributes = GetFileAttributesW(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

// Made by the test's fixture on the Unix side: Toolbar holds a.dll and "link", a link
// to the folder "outside"; "ToolbarLink" is itself a link to "outside".
TEST_F(Items, FolderLinksAreNeverFollowed) {
  const std::wstring Root = L"C:\\VarnokelTestFolderItemLinks\\";
  const std::wstring Precious = Root + L"outside\\precious.doc";
  ASSERT_TRUE(IsLink(Root + L"ToolbarLink")) << "the link fixture is missing";
  ASSERT_TRUE(IsLink(Root + L"Toolbar\\link")) << "the link fixture is missing";
  const std::string Bytes = ReadFileBytes(Precious);
  ASSERT_FALSE(Bytes.empty());

  // An item that is a link: no entry, the link and what it leads to stay.
  for (const wchar_t* Name : {L"ToolbarLink", L"ToolbarLink\\"}) {
    TFolderProduct Item(Root + Name);
    TBackupsManager Store;
    EXPECT_FALSE(Item.Backup(Store)) << Name;
    EXPECT_EQ(Store.BackupsCount(), 0);
    Item.Solve();
    EXPECT_TRUE(IsLink(Root + L"ToolbarLink"));
    EXPECT_EQ(ReadFileBytes(Precious), Bytes);
  }

  // A link inside the item's folder is moved as the link itself or, where the system
  // cannot open a link as itself (Wine: a Unix link opens as its target), left in place;
  // what it leads to never moves.
  TFolderProduct Item(Root + L"Toolbar");
  bool Moved = false;
  std::wstring Entry;
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
    ASSERT_TRUE(BackupFolderAt(Store, Store.BackupsCount() - 1, Entry));
    EXPECT_EQ(ReadFileBytes(Entry + L"a.dll"), "x\n");
    Moved = IsLink(Entry + L"link");
    EXPECT_NE(Moved, IsLink(Root + L"Toolbar\\link"));
    EXPECT_EQ(Moved, !FileExists(Root + L"Toolbar"));  // the folder goes only once empty
  }
  EXPECT_EQ(ReadFileBytes(Precious), Bytes);

  // The restore replaces what stands at the folder's path, so a link left there is
  // removed as the link, never through it. Where the system cannot do that (Wine acts
  // on the link's target) the restore fails and the entry keeps what it holds.
  bool Restored = false;
  {
    TBackupsManager Store;
    const int Count = Store.BackupsCount();
    Restored = RestoreAt(Store, Count - 1);
    EXPECT_EQ(Store.BackupsCount(), Restored ? Count - 1 : Count);
  }
  EXPECT_EQ(ReadFileBytes(Precious), Bytes);
  if (Moved) {
    EXPECT_TRUE(Restored);
    EXPECT_TRUE(IsLink(Root + L"Toolbar\\link"));
    EXPECT_EQ(ReadFileBytes(Root + L"Toolbar\\link\\precious.doc"), Bytes);
  }
  EXPECT_EQ(ReadFileBytes(Restored ? Root + L"Toolbar\\a.dll" : Entry + L"a.dll"), "x\n");
}

namespace {

// A data folder of the test's own on another volume than Work's (drive Z:, where C: is
// the prefix's own drive), or on the small drive the fixture mounts.
class TDataFolderOn {
public:
  explicit TDataFolderOn(const std::wstring& Parent) : FPath(Parent + UniqueName() + L"\\") {
    SHCreateDirectoryExW(nullptr, FPath.c_str(), nullptr);
    FOld = GetDataFolder();
    SetDataFolder(FPath);
  }
  ~TDataFolderOn() {
    DeleteTree(FPath);
    SetDataFolder(FOld);
  }
  const std::wstring& Path() const { return FPath; }

private:
  std::wstring FPath, FOld;
};

std::wstring BuildFolder() { return EnvPath(L"VNK_BUILD_DIR") + L"\\"; }

// Whether the store holds any entry folder.
bool StoreHoldsAFolder() {
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((TBackupsManager::BackupRoot() + L"*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return false;
  bool Any = false;
  do {
    Any = Any || Data.cFileName[0] != L'.';
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  return Any;
}

}  // namespace

// The store on another volume: the item is copied in and the copy checked before the
// entry is made, and only then does the original go; only what the copy holds goes, and
// the undo copies it back.
TEST_F(Items, FilesAndFoldersFromAnotherVolumeAreCopiedCheckedAndCopiedBack) {
  TDataFolderOn Other(BuildFolder());
  ASSERT_NE(_wcsnicmp(Other.Path().c_str(), Work.Path().c_str(), 2), 0) << "the store lies on another drive";
  const std::wstring File = Work.Path() + L"one\\bad.exe", Folder = Work.Path() + L"bar";
  MakeFile(File, std::string(100000, 'f'), FILE_ATTRIBUTE_HIDDEN);
  MakeFile(Folder + L"\\a.dll", "a");
  MakeFile(Folder + L"\\sub\\b.dll", std::string(70000, 'b'), FILE_ATTRIBUTE_READONLY);
  const auto Before = Snapshot(Work.Path());

  TFileProduct FileItem(File);
  TFolderProduct FolderItem(Folder);
  {
    TBackupsManager Store;
    ASSERT_TRUE(FileItem.Backup(Store));
    ASSERT_TRUE(FolderItem.Backup(Store));
    std::wstring Entry;
    ASSERT_TRUE(BackupFolderAt(Store, 0, Entry));
    EXPECT_EQ(ReadFileBytes(Entry + L"bad.exe"), std::string(100000, 'f')) << "copied before the removal";
    EXPECT_TRUE(FileExists(File));
    // A file that comes into the folder after its backup is no part of it.
    MakeFile(Folder + L"\\new.dll", "new");
    FileItem.Solve();
    FolderItem.Solve();
  }
  EXPECT_TRUE(FileItem.Outcome().Solved());
  EXPECT_FALSE(FileExists(File));
  EXPECT_EQ(FolderItem.Outcome().Solve.State, TSolveState::Failed) << "the folder stays for what it holds now";
  EXPECT_FALSE(FileExists(Folder + L"\\a.dll"));
  EXPECT_EQ(ReadFileBytes(Folder + L"\\new.dll"), "new");
  {
    TBackupsManager Store;
    ASSERT_TRUE(RestoreAt(Store, 1));
    ASSERT_TRUE(RestoreAt(Store, 0));
    EXPECT_EQ(Store.BackupsCount(), 0);
  }
  auto After = Snapshot(Work.Path());
  EXPECT_EQ(After.erase(L"bar\\new.dll"), 1u);
  EXPECT_TRUE(After == Before);
  SetFileAttributesW((Folder + L"\\sub\\b.dll").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file another program holds on another volume than the store: its checked copy is
// in the store, but it cannot be deleted; it stays, and says it is in use.
TEST_F(Items, AFileInUseOnAnotherVolumeStaysAndSaysSo) {
  TDataFolderOn Other(BuildFolder());
  ASSERT_NE(_wcsnicmp(Other.Path().c_str(), Work.Path().c_str(), 2), 0) << "the store lies on another drive";
  const std::wstring File = Work.Path() + L"held\\running.dll";
  MakeFile(File, "MZ");
  NWindows::CHandle Holder(
      CreateFileW(File.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Holder.IsValid());
  TFileProduct Item(File);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
  }
  EXPECT_EQ(Item.Outcome().Solve.State, TSolveState::Failed);
  EXPECT_EQ(Item.Outcome().Solve.Reason, TFailReason::InUse);
  EXPECT_EQ(Item.Outcome().Solve.Error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadFileBytes(File), "MZ");
}

// The fixture's small drive: a file system of its own, which a test may fill.
const std::wstring& SmallDrive() {
  static const std::wstring Drive = BuildFolder() + L"fulldrive\\";
  return Drive;
}

void AssertSmallDriveMounted() {
  ULARGE_INTEGER Total;
  ASSERT_TRUE(GetDiskFreeSpaceExW(SmallDrive().c_str(), nullptr, &Total, nullptr));
  ASSERT_LE(Total.QuadPart, 2u << 20) << "the fixture's small drive is mounted";
}

// A restore cut short (killed) has put some of a folder's files back and left the rest
// in the store, and across volumes the half copy it was making beside the next file:
// the next undo finds those in place, brings the rest and takes the half copy away.
TEST_F(Items, ARestoreCutShortIsFinishedByTheNextUndo) {
  const DWORD Killed = EndedProcessId();
  ASSERT_NE(Killed, 0u);
  for (const bool OtherVolume : {false, true}) {
    SCOPED_TRACE(OtherVolume ? "store on another volume" : "store on the same volume");
    std::unique_ptr<TDataFolderOn> Other;
    // A file system of its own: a rename from it fails, and files are copied back.
    if (OtherVolume) {
      ASSERT_NO_FATAL_FAILURE(AssertSmallDriveMounted());
      Other = std::make_unique<TDataFolderOn>(SmallDrive());
    }
    const std::wstring Folder = Work.Path() + L"cut";
    const std::vector<std::wstring> Names = {L"1.dll", L"2.dll", L"3.dll", L"4.dll"};
    for (const std::wstring& Name : Names) MakeFile(Folder + L"\\" + Name, Narrow(Name) + std::string(5000, 'x'));
    const auto Before = Snapshot(Work.Path());
    TFolderProduct Item(Folder);
    std::wstring Entry;
    {
      TBackupsManager Store;
      ASSERT_TRUE(Item.Backup(Store));
      Item.Solve();
      ASSERT_TRUE(BackupFolderAt(Store, 0, Entry));
    }
    ASSERT_FALSE(FileExists(Folder));
    // What the restore that was cut short did: two files back, moved or copied.
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    for (size_t I = 0; I < 2; ++I) {
      const std::wstring From = Entry + Names[I], To = Folder + L"\\" + Names[I];
      ASSERT_TRUE(OtherVolume ? CopyFileW(From.c_str(), To.c_str(), TRUE) : MoveFileW(From.c_str(), To.c_str()));
    }
    if (OtherVolume) WriteFileBytes(Folder + L"\\" + Names[2] + L"." + std::to_wstring(Killed) + L".vnkcopy", "3.dll xx");
    {
      TBackupsManager Store;
      const TRestoreOutcome Outcome = RestoreOutcomeAt(Store, 0);
      EXPECT_EQ(Outcome.State, TRestoreState::Restored);
      EXPECT_EQ(Store.BackupsCount(), 0);
    }
    EXPECT_TRUE(Snapshot(Work.Path()) == Before);
    DeleteTree(Folder);
  }
}

// Fills the small drive up to its last Room bytes with the file Filler.
void FillSmallDrive(const std::wstring& Filler, LONGLONG Room) {
  ASSERT_NO_FATAL_FAILURE(AssertSmallDriveMounted());
  ULARGE_INTEGER Free, Total;
  NWindows::CHandle F(CreateFileW(Filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(F.IsValid());
  const std::string Chunk(4096, 'z');
  DWORD Written = 0;
  while (WriteFile(F, Chunk.data(), static_cast<DWORD>(Chunk.size()), &Written, nullptr) && Written == Chunk.size()) {
  }
  ASSERT_TRUE(GetDiskFreeSpaceExW(SmallDrive().c_str(), &Free, &Total, nullptr));
  ASSERT_LT(Free.QuadPart, 8192u) << "the drive is full";
  if (!Room) return;
  LARGE_INTEGER Size;
  ASSERT_TRUE(GetFileSizeEx(F, &Size));
  Size.QuadPart -= Room;
  ASSERT_TRUE(SetFilePointerEx(F, Size, nullptr, FILE_BEGIN) && SetEndOfFile(F));
}

// The store on a drive that fills up during the backup: the item stays whole, no half
// entry and no partial file is left, and the outcome says there was no room.
TEST_F(Items, ABackupThatDoesNotFitLeavesTheItemAndNoHalfEntry) {
  const std::wstring& Drive = SmallDrive();
  TDataFolderOn Small(Drive);
  ULARGE_INTEGER Total;
  // Filled up to the last 40 KB.
  const std::wstring Filler = Drive + L"filler-" + UniqueName();
  ASSERT_NO_FATAL_FAILURE(FillSmallDrive(Filler, 40 * 1024));
  ULARGE_INTEGER Left;
  ASSERT_TRUE(GetDiskFreeSpaceExW(Drive.c_str(), &Left, &Total, nullptr));
  ASSERT_LT(Left.QuadPart, 64u * 1024) << "too little room for either backup";

  const std::wstring Folder = Work.Path() + L"big";
  for (int I = 0; I < 4; ++I) MakeFile(Folder + L"\\" + std::to_wstring(I) + L".dll", std::string(64 * 1024, 'a' + I));
  TTempRegKey Reg;
  {
    NWindows::CKey K;
    ASSERT_EQ(K.Create(Reg.Root(), Reg.Path() + L"\\Big"), ERROR_SUCCESS);
    const std::string Blob(100 * 1024, '\x5A');
    ASSERT_EQ(K.SetValue(L"blob", REG_BINARY, Blob.data(), static_cast<DWORD>(Blob.size())), ERROR_SUCCESS);
  }
  const auto FolderBefore = Snapshot(Work.Path());
  std::vector<std::unique_ptr<TScanProduct>> Items;
  Items.push_back(std::make_unique<TFolderProduct>(Folder));
  Items.push_back(std::make_unique<TRegKeyProduct>(Reg.Root(), Reg.Path() + L"\\Big", false));
  for (auto& Item : Items) {
    SCOPED_TRACE(Narrow(Item->ClassName()));
    {
      TBackupsManager Store;
      EXPECT_FALSE(Item->Backup(Store));
      Item->Solve();
    }
    EXPECT_EQ(Item->Outcome().Backup.Reason, TFailReason::NoRoom);
    EXPECT_EQ(Item->Outcome().Solve.Reason, TFailReason::NoBackup);
    EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
    EXPECT_FALSE(StoreHoldsAFolder()) << "the half entry goes";
    ULARGE_INTEGER After;
    ASSERT_TRUE(GetDiskFreeSpaceExW(Drive.c_str(), &After, &Total, nullptr));
    EXPECT_EQ(After.QuadPart, Left.QuadPart) << "no partial file stays";
  }
  EXPECT_TRUE(Snapshot(Work.Path()) == FolderBefore);
  NWindows::CKey K;
  ASSERT_EQ(K.Open(Reg.Root(), Reg.Path() + L"\\Big", KEY_READ), ERROR_SUCCESS);
  DWORD Type = 0;
  std::vector<BYTE> Bytes;
  ASSERT_EQ(K.QueryValue(L"blob", Type, Bytes), ERROR_SUCCESS);
  EXPECT_EQ(Bytes.size(), 100u * 1024);
  DeleteFileW(Filler.c_str());
}

// The number of entry sections backups.ini holds, whatever the store lists.
size_t SectionsInFile() {
  TStrictIni Ini;
  DWORD Error;
  Ini.LoadFromFile(TBackupsManager::IniFileName(), Error);
  size_t Count = 0;
  for (const auto& Section : Ini.Sections()) Count += Section.Name != L"Count";
  return Count;
}

// An undo of many entries on a full drive: every item comes back, and the entries of
// the items that are back go at once. Their folders go before backups.ini is rewritten,
// which gives the rewrite its room; where that frees nothing (kinds without a folder) the
// drive refuses the rewrite, the going notes keep the entries out of the listing, and
// the next pass, with room again, finishes them.
TEST_F(Items, AnUndoOnAFullDriveTakesTheEntriesOfTheItemsThatAreBack) {
  TDataFolderOn Small(SmallDrive());
  TTempRegKey Reg;
  constexpr int kItems = 40;
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TScanProduct>(int)> Plant;
    std::function<bool(int)> Back;
    size_t SectionsLeft;  // in backups.ini right after the undo on the full drive
  };
  const auto FilePath = [&](int I) { return Work.Path() + L"full-" + std::to_wstring(I) + L".dll"; };
  const auto FileBytes = [](int I) { return std::to_string(I) + std::string(3000, 'f'); };
  const auto ValueName = [](int I) { return L"V" + std::to_wstring(I); };
  const TCase Cases[] = {
      {"files, copied into the store on its own drive",
       [&](int I) -> std::unique_ptr<TScanProduct> {
         MakeFile(FilePath(I), FileBytes(I));
         return std::make_unique<TFileProduct>(FilePath(I));
       },
       [&](int I) { return FileExists(FilePath(I)) && ReadFileBytes(FilePath(I)) == FileBytes(I); }, 0},
      {"registry data, which has no folder",
       [&](int I) -> std::unique_ptr<TScanProduct> {
         NWindows::CKey K;
         EXPECT_EQ(K.Create(Reg.Root(), Reg.Path()), ERROR_SUCCESS);
         EXPECT_EQ(K.SetString(ValueName(I), L"http://bad.example/" + std::to_wstring(I)), ERROR_SUCCESS);
         return std::make_unique<TRegStrDataProduct>(Reg.Root(), Reg.Path(), ValueName(I),
                                                     L"http://bad.example/" + std::to_wstring(I), L"about:blank");
       },
       [&](int I) {
         NWindows::CKey K;
         std::wstring Value;
         return K.Open(Reg.Root(), Reg.Path(), KEY_READ) == ERROR_SUCCESS &&
                K.QueryString(ValueName(I), Value) == ERROR_SUCCESS && Value == L"http://bad.example/" + std::to_wstring(I);
       },
       kItems},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    {
      TBackupsManager Store;
      for (int I = 0; I < kItems; ++I) {
        const std::unique_ptr<TScanProduct> Item = Case.Plant(I);
        ASSERT_TRUE(Item->Backup(Store));
        Item->Solve();
        ASSERT_TRUE(Item->Outcome().Solved());
        ASSERT_FALSE(Case.Back(I));
      }
      EXPECT_EQ(TBackupsManager().BackupsCount(), kItems) << "on a drive this small every commit is listed at once";
    }
    ASSERT_EQ(TBackupsManager().BackupsCount(), kItems);
    const std::wstring Filler = SmallDrive() + L"filler-" + UniqueName();
    ASSERT_NO_FATAL_FAILURE(FillSmallDrive(Filler, 0));
    {
      // As the restore pass goes: one store, the entries from the last up.
      TBackupsManager Store;
      for (int Index = kItems - 1; Index >= 0; --Index) EXPECT_TRUE(IsBack(RestoreOutcomeAt(Store, Index))) << Index;
    }
    for (int I = 0; I < kItems; ++I) EXPECT_TRUE(Case.Back(I)) << I;
    EXPECT_EQ(TBackupsManager().BackupsCount(), 0) << "the entries of items that are back go";
    EXPECT_EQ(SectionsInFile(), Case.SectionsLeft);
    EXPECT_FALSE(StoreHoldsAFolder());
    ASSERT_TRUE(DeleteFileW(Filler.c_str()));
    TBackupsManager().Tidy();  // as the next pass begins
    EXPECT_EQ(SectionsInFile(), 0u);
    EXPECT_TRUE(BackupRecordCodes().empty());
    EXPECT_TRUE(GoingBackupCodes().empty());
    EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
  }
}

TEST_F(Items, CookieRoundTripAndFailedCopy) {
  const std::wstring Cookies = GetCookiesDir();
  ASSERT_FALSE(Cookies.empty());
  SHCreateDirectoryExW(nullptr, Cookies.c_str(), nullptr);
  const std::wstring Name = UniqueName() + L"@tracker.txt";
  const std::wstring Path = Cookies + L"\\" + Name;
  MakeFile(Path, "cookie\ndata\n", FILE_ATTRIBUTE_READONLY);
  const std::string Bytes = ReadFileBytes(Path);

  TCookieProduct Item(Name);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
  }
  EXPECT_FALSE(FileExists(Path));
  {
    TBackupsManager Store;
    ASSERT_TRUE(RestoreAt(Store, 0));
    EXPECT_EQ(Store.BackupsCount(), 0);
  }
  EXPECT_EQ(ReadFileBytes(Path), Bytes);
  EXPECT_EQ(GetFileAttributesW(Path.c_str()) & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));

  // A cookie that cannot be copied: no entry, and it stays.
  HANDLE Held = CreateFileW(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  TCookieProduct Locked(Name);
  {
    TBackupsManager Store;
    EXPECT_FALSE(Locked.Backup(Store));
    EXPECT_EQ(Store.BackupsCount(), 0);
    Locked.Solve();
  }
  CloseHandle(Held);
  EXPECT_TRUE(FileExists(Path));
  SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(Path.c_str());

  TCookieProduct Escaping(L"..\\outside.txt");
  TBackupsManager Store;
  EXPECT_FALSE(Escaping.Backup(Store));
}

namespace {

struct TRegValueCase {
  const wchar_t* Name;
  DWORD Type;
  std::string Bytes;
};

const TRegValueCase ValueCases[] = {
    {L"", REG_SZ, std::string("d\0e\0f\0\0\0", 8)},  // the default value
    {L"sz", REG_SZ, std::string("a\0\0\0b\0\0\0", 8)},  // an embedded NUL
    {L"unterminated", REG_SZ, std::string("x\0y\0", 4)},
    {L"expand", REG_EXPAND_SZ, std::string("%\0T\0%\0\0\0", 8)},
    {L"multi", REG_MULTI_SZ, std::string("a\0\0\0\0\0b\0\0\0\0\0", 12)},  // an empty element
    {L"bin", REG_BINARY, std::string("\0\1\2\3\377", 5)},
    {L"dword", REG_DWORD, std::string("\1\2\3\4", 4)},
    {L"qword", REG_QWORD, std::string("\1\2\3\4\5\6\7\10", 8)},
    {L"none", REG_NONE, std::string("\7\7", 2)},
    {L"empty", REG_BINARY, std::string()},
};

// The system counts a NUL right after string data into the value: a guard byte that is
// no NUL keeps the bytes exactly as given.
LONG SetExactly(NWindows::CKey& K, const TRegValueCase& Case) {
  const std::string Guarded = Case.Bytes + "\xFF\xFF";
  return K.SetValue(Case.Name, Case.Type, Guarded.data(), static_cast<DWORD>(Case.Bytes.size()));
}

}  // namespace

TEST_F(Items, RegistryValuesComeBackWithExactTypeAndBytes) {
  TTempRegKey Reg;
  const std::wstring Key = Reg.Path() + L"\\values";
  NWindows::CKey K;
  ASSERT_EQ(K.Create(Reg.Root(), Key), ERROR_SUCCESS);
  for (const TRegValueCase& Case : ValueCases) ASSERT_EQ(SetExactly(K, Case), ERROR_SUCCESS);
  K.Close();

  for (const TRegValueCase& Case : ValueCases) {
    TRegValueProduct Item(Reg.Root(), Key, Case.Name, false);
    {
      TBackupsManager Store;
      ASSERT_TRUE(Item.Backup(Store)) << Narrow(Case.Name);
      Item.Solve();
    }
    DWORD Type;
    std::vector<BYTE> Data;
    NWindows::CKey Check;
    if (Check.Open(Reg.Root(), Key, KEY_READ) == ERROR_SUCCESS) {
      EXPECT_EQ(Check.QueryValue(Case.Name, Type, Data), ERROR_FILE_NOT_FOUND) << Narrow(Case.Name);
    }
  }
  // Solving the last value took the emptied key with it.
  NWindows::CKey Gone;
  EXPECT_EQ(Gone.Open(Reg.Root(), Key, KEY_READ), ERROR_FILE_NOT_FOUND);

  TBackupsManager Store;
  ASSERT_EQ(Store.BackupsCount(), static_cast<int>(std::size(ValueCases)));
  for (int Index = Store.BackupsCount() - 1; Index >= 0; --Index)
    ASSERT_TRUE(RestoreAt(Store, Index));
  EXPECT_EQ(Store.BackupsCount(), 0);
  NWindows::CKey Back;
  ASSERT_EQ(Back.Open(Reg.Root(), Key, KEY_READ), ERROR_SUCCESS);
  for (const TRegValueCase& Case : ValueCases) {
    DWORD Type = 0;
    std::vector<BYTE> Data;
    ASSERT_EQ(Back.QueryValue(Case.Name, Type, Data), ERROR_SUCCESS) << Narrow(Case.Name);
    EXPECT_EQ(Type, Case.Type) << Narrow(Case.Name);
    EXPECT_EQ(std::string(Data.begin(), Data.end()), Case.Bytes) << Narrow(Case.Name);
  }
}

TEST_F(Items, RegistryValueTextsAndRootKeyNumber) {
  TRegValueProduct Default(HKEY_LOCAL_MACHINE, L"Software\\X", L"", false);
  EXPECT_EQ(Default.GetDescription(), L"(Default) at key HKEY_LOCAL_MACHINE\\Software\\X");
  EXPECT_EQ(Default.GetBackupDescription(), L"Registry value (Default) at key HKEY_LOCAL_MACHINE\\Software\\X");
  TRegValueProduct Compromised(HKEY_CURRENT_USER, L"K", L"v", true);
  EXPECT_EQ(Compromised.GetDescription(), L"Compromised value v at key HKEY_CURRENT_USER\\K");
  TRegKeyProduct Key(HKEY_LOCAL_MACHINE, L"Software\\Y", true);
  EXPECT_EQ(Key.GetDescription(), L"Compromised registry key HKEY_LOCAL_MACHINE\\Software\\Y");
  EXPECT_EQ(RootKeyToInt(HKEY_LOCAL_MACHINE), -2147483646);
}

namespace {

// A key tree with every kind of value, two levels of subkeys included.
void BuildTree(HKEY Root, const std::wstring& Key) {
  NWindows::CKey K, Sub, Deeper;
  ASSERT_EQ(K.Create(Root, Key), ERROR_SUCCESS);
  for (const TRegValueCase& Case : ValueCases) ASSERT_EQ(SetExactly(K, Case), ERROR_SUCCESS);
  ASSERT_EQ(Sub.Create(K, L"sub"), ERROR_SUCCESS);
  Sub.SetString(L"s", L"inner");
  ASSERT_EQ(Deeper.Create(Sub, L"deeper\\deepest"), ERROR_SUCCESS);
  Deeper.SetDword(L"d", 7);
}

}  // namespace

TEST_F(Items, RegistryKeyTreeRoundTrip) {
  TTempRegKey Reg;
  const std::wstring Key = Reg.Path() + L"\\tree";
  BuildTree(Reg.Root(), Key);
  BuildTree(Reg.Root(), Reg.Path() + L"\\expected");  // kept apart for the comparison
  NWindows::CKey Expected;
  ASSERT_EQ(Expected.Open(Reg.Root(), Reg.Path() + L"\\expected", KEY_READ), ERROR_SUCCESS);

  TRegKeyProduct Item(Reg.Root(), Key, false);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
  }
  NWindows::CKey Gone;
  EXPECT_EQ(Gone.Open(Reg.Root(), Key, KEY_READ), ERROR_FILE_NOT_FOUND);

  // The key stands again with other contents: the backup replaces them.
  {
    NWindows::CKey Again;
    ASSERT_EQ(Again.Create(Reg.Root(), Key + L"\\stray"), ERROR_SUCCESS);
    Again.SetString(L"stray", L"x");
  }
  {
    TBackupsManager Store;
    ASSERT_EQ(Store.BackupsCount(), 1);
    ASSERT_TRUE(RestoreAt(Store, 0)) << ReadFileBytes(GetLogFileName());
    EXPECT_EQ(Store.BackupsCount(), 0);
  }
  NWindows::CKey Back;
  ASSERT_EQ(Back.Open(Reg.Root(), Key, KEY_READ), ERROR_SUCCESS);
  EXPECT_TRUE(SameKeyTree(Back, Expected));
}

namespace {

// Nobody may do anything with the key: an empty DACL.
void LockKey(HKEY Root, const std::wstring& SubKey) {
  ACL Empty;
  ASSERT_TRUE(InitializeAcl(&Empty, sizeof(Empty), ACL_REVISION));
  ASSERT_EQ(SetDacl(Root, SubKey, &Empty), ERROR_SUCCESS);
  NWindows::CKey Key;
  ASSERT_EQ(Key.Open(Root, SubKey, KEY_SET_VALUE), ERROR_ACCESS_DENIED);
}

}  // namespace

TEST_F(Items, LockedKeysAreChangedAndKeepTheirAccess) {
  TTempRegKey Reg;
  const std::wstring Locked = Reg.Path() + L"\\locked";
  {
    NWindows::CKey K;
    ASSERT_EQ(K.Create(Reg.Root(), Locked), ERROR_SUCCESS);
    K.SetString(L"bad", L"C:\\bad.exe");
    K.SetString(L"good", L"C:\\good.exe");
  }
  LockKey(Reg.Root(), Locked);
  const std::string Dacl = DaclOf(Reg.Root(), Locked);

  TRegValueProduct Item(Reg.Root(), Locked, L"bad", false);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
  }
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), Dacl);
  {
    SetDacl(Reg.Root(), Locked, nullptr);
    NWindows::CKey K;
    ASSERT_EQ(K.Open(Reg.Root(), Locked, KEY_READ), ERROR_SUCCESS);
    std::wstring Text;
    EXPECT_EQ(K.QueryString(L"bad", Text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(K.QueryString(L"good", Text), ERROR_SUCCESS);
  }
  LockKey(Reg.Root(), Locked);
  {
    TBackupsManager Store;
    ASSERT_TRUE(RestoreAt(Store, 0));
  }
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), Dacl);

  // A key tree with a locked key inside goes as a whole.
  TRegKeyProduct Tree(Reg.Root(), Reg.Path(), false);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Tree.Backup(Store));
    Tree.Solve();
  }
  NWindows::CKey Gone;
  EXPECT_EQ(Gone.Open(Reg.Root(), Reg.Path(), KEY_READ), ERROR_FILE_NOT_FOUND);
  {
    TBackupsManager Store;
    ASSERT_TRUE(RestoreAt(Store, Store.BackupsCount() - 1));
  }
  SetDacl(Reg.Root(), Locked, nullptr);
  NWindows::CKey Back;
  ASSERT_EQ(Back.Open(Reg.Root(), Locked, KEY_READ), ERROR_SUCCESS);
  std::wstring Text;
  EXPECT_EQ(Back.QueryString(L"bad", Text), ERROR_SUCCESS);
  EXPECT_EQ(Text, L"C:\\bad.exe");
}

// Spyware guards its own key: the key itself denies reading, or everything, to
// everyone, the elevated pass included. Its backup still saves it, the lock stays as it
// was until the solve, and the solve removes it.
TEST_F(Items, AKeyThatShutsEveryoneOutIsBackedUpAndRemoved) {
  for (const wchar_t* Lock : {L"D:P(D;;KR;;;WD)(A;;KA;;;WD)", L"D:P(D;;KA;;;WD)"}) {
    SCOPED_TRACE(Narrow(Lock));
    TTempRegKey Reg;
    const std::wstring Key = Reg.Path() + L"\\guarded";
    BuildTree(Reg.Root(), Key);
    BuildTree(Reg.Root(), Reg.Path() + L"\\expected");
    ASSERT_EQ(SetDaclSddl(Reg.Root(), Key, Lock), ERROR_SUCCESS);
    NWindows::CKey Plain;
    ASSERT_EQ(Plain.Open(Reg.Root(), Key, KEY_READ), ERROR_ACCESS_DENIED) << "the lock denies a plain open";
    const std::string Dacl = DaclOf(Reg.Root(), Key);

    TRegKeyProduct Item(Reg.Root(), Key, false);
    {
      TBackupsManager Store;
      ASSERT_TRUE(Item.Backup(Store)) << ReadFileBytes(GetLogFileName());
      EXPECT_EQ(DaclOf(Reg.Root(), Key), Dacl) << "the save leaves the lock as it was";
      Item.Solve();
    }
    EXPECT_EQ(Item.Outcome().Solve.State, TSolveState::Solved);
    NWindows::CKey Gone;
    EXPECT_EQ(Gone.Open(Reg.Root(), Key, KEY_READ), ERROR_FILE_NOT_FOUND);

    {
      TBackupsManager Store;
      ASSERT_TRUE(RestoreAt(Store, Store.BackupsCount() - 1));
    }
    SetDacl(Reg.Root(), Key, nullptr);  // a system that restores the saved access list brings the lock back too
    NWindows::CKey Back, Expected;
    ASSERT_EQ(Back.Open(Reg.Root(), Key, KEY_READ), ERROR_SUCCESS);
    ASSERT_EQ(Expected.Open(Reg.Root(), Reg.Path() + L"\\expected", KEY_READ), ERROR_SUCCESS);
    EXPECT_TRUE(SameKeyTree(Back, Expected));
  }
}

// The last value of a key that may be read and deleted but not changed: the value goes
// through the loosened access, and the key stays with its own access list, so the
// restore puts the value back under the same lock.
TEST_F(Items, EmptiedKeyStaysWhenItsValueNeededLoosenedAccess) {
  TTempRegKey Reg;
  const std::wstring Locked = Reg.Path() + L"\\readonly";
  {
    NWindows::CKey K;
    ASSERT_EQ(K.Create(Reg.Root(), Locked), ERROR_SUCCESS);
    ASSERT_EQ(K.SetString(L"bad", L"C:\\bad.exe"), ERROR_SUCCESS);
  }
  BYTE Everyone[SECURITY_MAX_SID_SIZE];
  DWORD SidSize = sizeof(Everyone);
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, Everyone, &SidSize));
  std::vector<DWORD> AclBuf(64);
  PACL Acl = reinterpret_cast<PACL>(AclBuf.data());
  ASSERT_TRUE(InitializeAcl(Acl, static_cast<DWORD>(AclBuf.size() * sizeof(DWORD)), ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(Acl, ACL_REVISION, KEY_READ | DELETE, Everyone));
  ASSERT_EQ(SetDacl(Reg.Root(), Locked, Acl), ERROR_SUCCESS);
  {
    NWindows::CKey K;
    ASSERT_EQ(K.Open(Reg.Root(), Locked, KEY_SET_VALUE), ERROR_ACCESS_DENIED);
    ASSERT_EQ(K.Open(Reg.Root(), Locked, KEY_READ | DELETE), ERROR_SUCCESS);
  }
  const std::string Dacl = DaclOf(Reg.Root(), Locked);

  TRegValueProduct Item(Reg.Root(), Locked, L"bad", false);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
  }
  {
    NWindows::CKey K;
    ASSERT_EQ(K.Open(Reg.Root(), Locked, KEY_READ), ERROR_SUCCESS) << "the emptied key stays";
    std::wstring Text;
    EXPECT_EQ(K.QueryString(L"bad", Text), ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), Dacl);
  {
    TBackupsManager Store;
    ASSERT_TRUE(RestoreAt(Store, 0));
  }
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), Dacl);
  NWindows::CKey Back;
  ASSERT_EQ(Back.Open(Reg.Root(), Locked, KEY_READ), ERROR_SUCCESS);
  std::wstring Text;
  EXPECT_EQ(Back.QueryString(L"bad", Text), ERROR_SUCCESS);
  EXPECT_EQ(Text, L"C:\\bad.exe");
  SetDacl(Reg.Root(), Locked, nullptr);
}
