// What Backup and Solve report for each of the ten kinds: a success, failures with
// their reasons, and removals that wait for the next start of Windows, each against
// the real file system and registry.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <functional>
#include <memory>
#include <set>

#include "PendingRenamesGuard.h"
#include "PlantedNames.h"
#include "RestoreAt.h"
#include "TestSupport.h"
#include "backup/BackupRecords.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "items/CookieProduct.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/HostsScanProduct.h"
#include "items/NStartupScanProduct.h"
#include "items/RegDataValue.h"
#include "items/RegIntDataProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegMultiStrDataProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/RegValueProduct.h"
#include "system/SpecialFolders.h"
#include "win/Handle.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// Everything one case may lay down: its own data folder, folder, registry key and
// hosts file, and files held open for it.
// The system's hosts file, which hosts items read, taken for the case and put back as it
// was; test programs take turns with it (the same lock as the hosts area's tests).
struct THostsTurn {
  HANDLE Mutex = CreateMutexW(nullptr, FALSE, L"Local\\VarnokelTestHostsFile");
  const std::wstring File = GetHostsFileName();
  bool Existed = false;
  std::string Bytes;
  THostsTurn() {
    WaitForSingleObject(Mutex, INFINITE);
    Existed = GetFileAttributesW(File.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (Existed) Bytes = ReadFileBytes(File);
  }
  ~THostsTurn() {
    SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (Existed)
      WriteFileBytes(File, Bytes);
    else
      DeleteFileW(File.c_str());
    ReleaseMutex(Mutex);
    CloseHandle(Mutex);
  }
};

struct TPlace {
  TTempDataFolder Data;
  TTempFolder Work;
  TTempRegKey Reg;
  THostsTurn HostsFile;
  const std::wstring Hosts = HostsFile.File;
  const std::wstring Cookie = UniqueName() + L"@tracker.txt";
  std::vector<NWindows::CHandle> Held;  // closed first, before the folders go
  DWORD Protected = 0;                   // attributes a case gave its file, as read back

  TPlace() {
    WriteFileBytes(Hosts, "# hosts\r\n6.6.6.6 evil.example\r\n");
    SHCreateDirectoryExW(nullptr, GetCookiesDir().c_str(), nullptr);
  }
  ~TPlace() {
    Held.clear();
    SetFileAttributesW(CookiePath().c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(CookiePath().c_str());
  }
  std::wstring CookiePath() const { return GetCookiesDir() + L"\\" + Cookie; }
  std::wstring Key(const wchar_t* Name) const { return Reg.Path() + L"\\" + Name; }
  NWindows::CKey MakeKey(const wchar_t* Name) {
    NWindows::CKey K;
    EXPECT_EQ(K.Create(Reg.Root(), Key(Name)), ERROR_SUCCESS);
    return K;
  }
  // Opens Path the way a running program holds its files: others may read, not move.
  void Hold(const std::wstring& Path, DWORD Share) {
    Held.emplace_back(CreateFileW(Path.c_str(), GENERIC_READ, Share, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(Held.back().IsValid()) << Narrow(Path);
  }
  // The condition a case with a file in use depends on: the file cannot be moved now.
  void ExpectUnmovable(const std::wstring& Path) {
    const std::wstring Probe = Path + L".probe";
    EXPECT_FALSE(MoveFileW(Path.c_str(), Probe.c_str())) << Narrow(Path);
    MoveFileW(Probe.c_str(), Path.c_str());
  }
  // A folder of the case's own that everyone may change (Shared) or only administrators
  // and the system may (MakeFolderWithAccess).
  std::wstring FolderWithAccess(const wchar_t* Name, bool Shared) {
    const std::wstring Folder = Work.Path() + Name;
    EXPECT_TRUE(MakeFolderWithAccess(Folder, Shared));
    return Folder;
  }
  // A folder item, "busy", that holds a file a program holds, and with Idle one nobody holds.
  std::unique_ptr<TScanProduct> BusyFolder(bool Shared, bool Idle) {
    const std::wstring Folder = FolderWithAccess(L"busy", Shared);
    if (Idle) WriteFileBytes(Folder + L"\\idle.txt", "i");
    WriteFileBytes(Folder + L"\\running.dll", "MZ");
    Hold(Folder + L"\\running.dll", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ExpectUnmovable(Folder + L"\\running.dll");
    return std::make_unique<TFolderProduct>(Folder);
  }
};

bool HostsHolds(const TPlace& P, const char* Line) { return ReadFileBytes(P.Hosts).find(Line) != std::string::npos; }

bool ValueIs(const TPlace& P, const wchar_t* Key, const wchar_t* Name, DWORD Type, const std::vector<BYTE>& Data) {
  NWindows::CKey K;
  DWORD Got = 0;
  std::vector<BYTE> Bytes;
  return K.Open(P.Reg.Root(), P.Key(Key), KEY_READ) == ERROR_SUCCESS && K.QueryValue(Name, Got, Bytes) == ERROR_SUCCESS &&
         Got == Type && Bytes == Data;
}

bool KeyExists(const TPlace& P, const wchar_t* Key) {
  NWindows::CKey K;
  return K.Open(P.Reg.Root(), P.Key(Key), KEY_READ) == ERROR_SUCCESS;
}

struct TCase {
  const char* Name;
  // Lays down the trace (and what makes the case) and builds the item.
  std::function<std::unique_ptr<TScanProduct>(TPlace&)> Make;
  TBackupState Backup;
  TFailReason BackupReason;
  TSolveState Solve;
  TFailReason SolveReason;
  // Whether the trace is there after the solve pass.
  std::function<bool(TPlace&)> Stays;
  // A kept entry that nothing of the item went into goes again, with its record and folder.
  bool EntryGoes = false;
};

const TBackupState Kept = TBackupState::Kept, NoEntry = TBackupState::Failed;
const TSolveState Done = TSolveState::Solved, AtRestart = TSolveState::AtRestart, Failed = TSolveState::Failed;
const TFailReason None = TFailReason::None, Gone = TFailReason::Gone;

const TCase Cases[] = {
    // ---- every kind once, doing what it is for ----
    {"file",
     [](TPlace& P) {
       WriteFileBytes(P.Work.Path() + L"bad.exe", "MZ");
       return std::make_unique<TFileProduct>(P.Work.Path() + L"bad.exe");
     },
     Kept, None, Done, None, [](TPlace& P) { return FileExists(P.Work.Path() + L"bad.exe"); }},
    {"folder",
     [](TPlace& P) {
       CreateDirectoryW((P.Work.Path() + L"bar").c_str(), nullptr);
       WriteFileBytes(P.Work.Path() + L"bar\\a.dll", "x");
       return std::make_unique<TFolderProduct>(P.Work.Path() + L"bar");
     },
     Kept, None, Done, None, [](TPlace& P) { return FileExists(P.Work.Path() + L"bar"); }},
    {"cookie",
     [](TPlace& P) {
       WriteFileBytes(P.CookiePath(), "id=1");
       return std::make_unique<TCookieProduct>(P.Cookie);
     },
     Kept, None, Done, None, [](TPlace& P) { return FileExists(P.CookiePath()); }},
    {"registry key",
     [](TPlace& P) {
       P.MakeKey(L"Toolbar\\Settings").SetString(L"Home", L"http://bad.example/");
       return std::make_unique<TRegKeyProduct>(P.Reg.Root(), P.Key(L"Toolbar"), false);
     },
     Kept, None, Done, None, [](TPlace& P) { return KeyExists(P, L"Toolbar"); }},
    {"registry value",
     [](TPlace& P) {
       NWindows::CKey K = P.MakeKey(L"Run");
       K.SetString(L"bad", L"C:\\bad.exe");
       K.SetString(L"good", L"C:\\good.exe");
       return std::make_unique<TRegValueProduct>(P.Reg.Root(), P.Key(L"Run"), L"bad", false);
     },
     Kept, None, Done, None, [](TPlace& P) { return ValueIs(P, L"Run", L"bad", REG_SZ, StringData(L"C:\\bad.exe")); }},
    {"startup item",
     [](TPlace& P) {
       P.MakeKey(L"Run").SetString(L"Agent", L"a.exe -q");
       return std::make_unique<TNStartupScanProduct>(P.Reg.Root(), P.Key(L"Run"), L"Agent", L"a.exe -q");
     },
     Kept, None, Done, None, [](TPlace& P) { return ValueIs(P, L"Run", L"Agent", REG_SZ, StringData(L"a.exe -q")); }},
    {"hosts entry",
     [](TPlace&) { return std::make_unique<THostsScanProduct>(L"6.6.6.6", L"evil.example", 1); }, Kept, None, Done,
     None, [](TPlace& P) { return HostsHolds(P, "evil.example"); }},
    {"DWORD data",
     [](TPlace& P) {
       P.MakeKey(L"Zone").SetDword(L"Level", 0);
       return std::make_unique<TRegIntDataProduct>(P.Reg.Root(), P.Key(L"Zone"), L"Level", 0, 3);
     },
     Kept, None, Done, None, [](TPlace& P) { return ValueIs(P, L"Zone", L"Level", REG_DWORD, DwordData(0)); }},
    {"string data",
     [](TPlace& P) {
       P.MakeKey(L"Main").SetString(L"Start Page", L"http://bad.example/");
       return std::make_unique<TRegStrDataProduct>(P.Reg.Root(), P.Key(L"Main"), L"Start Page", L"http://bad.example/",
                                                   L"about:blank");
     },
     Kept, None, Done, None,
     [](TPlace& P) { return ValueIs(P, L"Main", L"Start Page", REG_SZ, StringData(L"http://bad.example/")); }},
    {"multi-string data",
     [](TPlace& P) {
       const auto Bad = MultiStringData({L"bad.dll"});
       P.MakeKey(L"Windows").SetValue(L"AppInit", REG_MULTI_SZ, Bad.data(), static_cast<DWORD>(Bad.size()));
       return std::make_unique<TRegMultiStrDataProduct>(P.Reg.Root(), P.Key(L"Windows"), L"AppInit",
                                                        std::vector<std::wstring>{L"bad.dll"}, std::vector<std::wstring>{});
     },
     Kept, None, Done, None,
     [](TPlace& P) { return ValueIs(P, L"Windows", L"AppInit", REG_MULTI_SZ, MultiStringData({L"bad.dll"})); }},

    // ---- traces gone before the pass: no entry where the kind looks first ----
    {"file gone", [](TPlace& P) { return std::make_unique<TFileProduct>(P.Work.Path() + L"gone.exe"); }, NoEntry, Gone,
     Failed, Gone, [](TPlace&) { return false; }},
    {"folder gone", [](TPlace& P) { return std::make_unique<TFolderProduct>(P.Work.Path() + L"gone"); }, NoEntry, Gone,
     Failed, Gone, [](TPlace&) { return false; }},
    {"registry key gone",
     [](TPlace& P) { return std::make_unique<TRegKeyProduct>(P.Reg.Root(), P.Key(L"Gone"), false); }, NoEntry, Gone,
     Failed, Gone, [](TPlace&) { return false; }},
    {"registry value gone",
     [](TPlace& P) { return std::make_unique<TRegValueProduct>(P.Reg.Root(), P.Reg.Path(), L"gone", false); }, NoEntry,
     Gone, Failed, Gone, [](TPlace&) { return false; }},
    {"startup item gone",
     [](TPlace& P) { return std::make_unique<TNStartupScanProduct>(P.Reg.Root(), P.Reg.Path(), L"Gone", L"a.exe"); },
     NoEntry, Gone, Failed, Gone, [](TPlace&) { return false; }},
    {"hosts line gone",
     [](TPlace&) { return std::make_unique<THostsScanProduct>(L"9.9.9.9", L"gone.example", 1); }, NoEntry, Gone, Failed,
     Gone,
     [](TPlace& P) {
       EXPECT_TRUE(HostsHolds(P, "evil.example")) << "other lines stay";
       return HostsHolds(P, "gone.example");
     }},
    {"DWORD data gone",
     [](TPlace& P) { return std::make_unique<TRegIntDataProduct>(P.Reg.Root(), P.Reg.Path(), L"Gone", 0, 3); }, NoEntry,
     Gone, Failed, Gone, [](TPlace& P) { return RegValueExists(P.Reg.Root(), P.Reg.Path(), L"Gone"); }},

    // ---- failures with the system's reason ----
    {"cookie that cannot be copied",
     [](TPlace& P) {
       WriteFileBytes(P.CookiePath(), "id=1");
       P.Hold(P.CookiePath(), 0);
       EXPECT_FALSE(CopyFileW(P.CookiePath().c_str(), (P.Work.Path() + L"copy").c_str(), FALSE));
       return std::make_unique<TCookieProduct>(P.Cookie);
     },
     NoEntry, TFailReason::BackupNotWritten, Failed, TFailReason::NoBackup,
     [](TPlace& P) { return FileExists(P.CookiePath()); }},
    {"protected cookie in use",
     [](TPlace& P) {
       // Held by a reader that lets nobody delete it; read-only and hidden as well.
       WriteFileBytes(P.CookiePath(), "id=1");
       EXPECT_TRUE(SetFileAttributesW(P.CookiePath().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
       P.Protected = GetFileAttributesW(P.CookiePath().c_str());
       P.Hold(P.CookiePath(), FILE_SHARE_READ);
       return std::make_unique<TCookieProduct>(P.Cookie);
     },
     Kept, None, Failed, TFailReason::Refused,
     [](TPlace& P) {
       EXPECT_TRUE(P.Protected & FILE_ATTRIBUTE_READONLY);
       EXPECT_EQ(GetFileAttributesW(P.CookiePath().c_str()), P.Protected) << "a cookie that stays keeps its protection";
       return FileExists(P.CookiePath());
     }},
    {"startup key that refuses the change",
     [](TPlace& P) {
       P.MakeKey(L"Run").SetString(L"Agent", L"a.exe");
       EXPECT_EQ(SetDaclSddl(P.Reg.Root(), P.Key(L"Run"), L"D:P(A;;KR;;;WD)"), ERROR_SUCCESS);
       NWindows::CKey Writer;
       EXPECT_EQ(Writer.Open(P.Reg.Root(), P.Key(L"Run"), KEY_SET_VALUE), ERROR_ACCESS_DENIED);
       return std::make_unique<TNStartupScanProduct>(P.Reg.Root(), P.Key(L"Run"), L"Agent", L"a.exe");
     },
     Kept, None, Failed, TFailReason::Refused,
     [](TPlace& P) {
       const bool Stays = ValueIs(P, L"Run", L"Agent", REG_SZ, StringData(L"a.exe"));
       SetDacl(P.Reg.Root(), P.Key(L"Run"), nullptr);  // so the key can go
       return Stays;
     }},
    {"hosts file that cannot be written",
     [](TPlace& P) {
       // Held open by a reader that lets nobody write, move or delete it.
       P.Hold(P.Hosts, FILE_SHARE_READ);
       return std::make_unique<THostsScanProduct>(L"6.6.6.6", L"evil.example", 1);
     },
     Kept, None, Failed, TFailReason::Refused, [](TPlace& P) { return HostsHolds(P, "evil.example"); }},
    {"multi-string data without its right list",
     [](TPlace& P) {
       // As read back from the solve list, which carries no lists.
       const auto Bad = MultiStringData({L"bad.dll"});
       P.MakeKey(L"Windows").SetValue(L"AppInit", REG_MULTI_SZ, Bad.data(), static_cast<DWORD>(Bad.size()));
       auto Item = TRegMultiStrDataProduct::Class().CreateStreamed();
       const auto& Props = TRegMultiStrDataProduct::Class().Properties;
       Props[0].SetOrdinal(*Item, RootKeyToInt(P.Reg.Root()));
       Props[1].SetString(*Item, P.Key(L"Windows"));
       Props[2].SetString(*Item, L"AppInit");
       return Item;
     },
     Kept, None, Failed, TFailReason::Unsafe,
     [](TPlace& P) { return ValueIs(P, L"Windows", L"AppInit", REG_MULTI_SZ, MultiStringData({L"bad.dll"})); }},

    // ---- in use: the removal waits for the next start of Windows, where no other user
    // can change the paths it goes by; elsewhere the item stays, and an entry that
    // nothing of it went into goes again ----
    {"file in use",
     [](TPlace& P) {
       const std::wstring Path = P.FolderWithAccess(L"shut", false) + L"\\running.dll";
       WriteFileBytes(Path, "MZ");
       P.Hold(Path, FILE_SHARE_READ | FILE_SHARE_WRITE);
       P.ExpectUnmovable(Path);
       return std::make_unique<TFileProduct>(Path);
     },
     Kept, None, AtRestart, None,
     [](TPlace& P) {
       EXPECT_TRUE(TPendingRenamesGuard::Holds(P.Work.Path() + L"shut\\running.dll"));
       return FileExists(P.Work.Path() + L"shut\\running.dll");
     }},
    {"file in use in a folder other users may change",
     [](TPlace& P) {
       const std::wstring Folder = P.FolderWithAccess(L"open", true);
       const std::wstring Path = Folder + L"\\running.dll";
       WriteFileBytes(Path, "MZ");
       P.Hold(Path, FILE_SHARE_READ | FILE_SHARE_WRITE);
       P.ExpectUnmovable(Path);
       return std::make_unique<TFileProduct>(Path);
     },
     Kept, None, Failed, TFailReason::InUse,
     [](TPlace& P) {
       EXPECT_FALSE(TPendingRenamesGuard::Holds(P.Work.Path() + L"open\\running.dll")) << "nothing is registered";
       return FileExists(P.Work.Path() + L"open\\running.dll");
     },
     true},
    {"file in use whose backup store other users may change",
     [](TPlace& P) {
       SetDataFolder(P.FolderWithAccess(L"data", true) + L"\\");
       const std::wstring Path = P.FolderWithAccess(L"shut", false) + L"\\running.dll";
       WriteFileBytes(Path, "MZ");
       P.Hold(Path, FILE_SHARE_READ | FILE_SHARE_WRITE);
       P.ExpectUnmovable(Path);
       return std::make_unique<TFileProduct>(Path);
     },
     Kept, None, Failed, TFailReason::InUse,
     [](TPlace& P) {
       EXPECT_FALSE(TPendingRenamesGuard::Holds(P.Work.Path() + L"shut\\running.dll")) << "nothing is registered";
       return FileExists(P.Work.Path() + L"shut\\running.dll");
     },
     true},
    {"folder with a file in use",
     [](TPlace& P) { return P.BusyFolder(false, true); },
     Kept, None, AtRestart, None,
     [](TPlace& P) {
       const std::wstring Folder = P.Work.Path() + L"busy";
       EXPECT_FALSE(FileExists(Folder + L"\\idle.txt")) << "what is free goes now";
       EXPECT_TRUE(TPendingRenamesGuard::Holds(Folder + L"\\running.dll"));
       EXPECT_TRUE(TPendingRenamesGuard::Holds(Folder)) << "the folder goes after its file";
       return FileExists(Folder + L"\\running.dll");
     }},
    {"folder with a file in use that other users may change",
     [](TPlace& P) { return P.BusyFolder(true, false); },
     Kept, None, Failed, TFailReason::InUse,
     [](TPlace& P) {
       const std::wstring Folder = P.Work.Path() + L"busy";
       EXPECT_FALSE(TPendingRenamesGuard::Holds(Folder + L"\\running.dll")) << "nothing is registered";
       EXPECT_FALSE(TPendingRenamesGuard::Holds(Folder));
       return FileExists(Folder + L"\\running.dll");
     },
     true},
    {"folder with a file in use beside one that moves, that other users may change",
     [](TPlace& P) { return P.BusyFolder(true, true); },
     Kept, None, Failed, TFailReason::InUse,
     [](TPlace& P) {
       const std::wstring Folder = P.Work.Path() + L"busy";
       EXPECT_FALSE(FileExists(Folder + L"\\idle.txt")) << "what is free goes now, into the entry that stays";
       EXPECT_FALSE(TPendingRenamesGuard::Holds(Folder + L"\\running.dll")) << "nothing is registered";
       return FileExists(Folder + L"\\running.dll");
     }},
};

TEST(ItemOutcome, EachKindReportsWhatBackupAndSolveDid) {
  TPendingRenamesGuard Renames;
  std::set<std::wstring> KindsThatSolved;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TPlace Place;
    std::unique_ptr<TScanProduct> Item = Case.Make(Place);
    ASSERT_EQ(Item->Outcome().Backup.State, TBackupState::NotRun);
    {
      // The solve pass: Backup, Solve, and for a hosts item its line through the remover.
      TBackupsManager Store;
      EXPECT_EQ(Item->Backup(Store), Case.Backup == Kept);
      EXPECT_EQ(Store.BackupsCount(), Case.Backup == Kept ? 1 : 0) << "a failed backup keeps no entry";
      Item->Solve();
      EXPECT_EQ(Store.BackupsCount(), Case.Backup == Kept && !Case.EntryGoes ? 1 : 0) << "listed after the solve";
      if (auto* Hosts = dynamic_cast<THostsScanProduct*>(Item.get())) {
        if (Case.Backup == Kept) {
          EXPECT_EQ(Hosts->Outcome().Solve.State, TSolveState::Pending);
        }
        THostsEntryRemover Remover(Place.Hosts);
        Remover.Mark(*Hosts);
        Remover.Finish();
      }
    }
    // The entry, its record and its folder stay or go together.
    const size_t Listed = Case.Backup == Kept && !Case.EntryGoes ? 1 : 0;
    EXPECT_EQ(static_cast<size_t>(TBackupsManager().BackupsCount()), Listed);
    EXPECT_EQ(BackupRecordCodes().size(), Listed);
    EXPECT_TRUE(GoingBackupCodes().empty());
    if (Case.EntryGoes) {
      EXPECT_TRUE(NamesIn(TBackupsManager::BackupRoot(), L"*").empty()) << "its folder goes too";
    }
    const TItemOutcome& Outcome = Item->Outcome();
    EXPECT_EQ(Outcome.Backup.State, Case.Backup);
    EXPECT_EQ(Outcome.Backup.Reason, Case.BackupReason);
    EXPECT_EQ(Outcome.Solve.State, Case.Solve);
    EXPECT_EQ(Outcome.Solve.Reason, Case.SolveReason);
    if (Case.SolveReason == TFailReason::Refused || Case.SolveReason == TFailReason::InUse) {
      EXPECT_NE(Outcome.Solve.Error, 0u) << "the system's reason travels with it";
    }
    EXPECT_EQ(Outcome.NeedsRestart(), Case.Solve == AtRestart);
    // What failed stays, unless it was not there; what waits for the restart stays until then.
    const bool ShouldStay = Case.Solve == AtRestart || (Case.Solve == Failed && Case.SolveReason != Gone);
    EXPECT_EQ(Case.Stays(Place), ShouldStay);
    if (Outcome.Solve.State == Done) KindsThatSolved.insert(Item->ClassName());
  }
  EXPECT_EQ(KindsThatSolved.size(), 10u) << "every kind has its success case";
}

// An item whose backup was kept but which was never removed (the pass was cut short
// between the two, or the removal failed): its undo finds it in place and writes
// nothing over it, whatever kind it is; the entry goes.
TEST(ItemOutcome, AnUndoOfAnItemNeverRemovedLeavesItAsItIs) {
  int Kinds = 0;
  for (const TCase& Case : Cases) {
    if (Case.Backup != Kept || Case.Solve != Done) continue;
    SCOPED_TRACE(Case.Name);
    ++Kinds;
    TPlace Place;
    std::unique_ptr<TScanProduct> Item = Case.Make(Place);
    TBackupsManager Store;
    ASSERT_TRUE(Item->Backup(Store));
    ASSERT_TRUE(Case.Stays(Place));
    const TRestoreOutcome Outcome = RestoreOutcomeAt(Store, 0);
    EXPECT_EQ(Outcome.State, TRestoreState::InPlace);
    EXPECT_TRUE(Case.Stays(Place)) << "as it was";
    EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
    if (Item->ClassName() == L"THostsScanProduct") {
      EXPECT_EQ(ReadFileBytes(Place.Hosts), "# hosts\r\n6.6.6.6 evil.example\r\n") << "no second line";
    }
  }
  EXPECT_EQ(Kinds, 10);
}

// A kind of this test's own whose steps raise, as the store does when backups.ini
// cannot be written.
class TRaisingProduct : public TScanProduct {
public:
  const TScanProductClass& ProductClass() const override {
    static const TScanProductClass C{L"TRaisingProduct", nullptr, nullptr, {}};
    return C;
  }
  std::wstring GetBackupDescription() const override { return L"raising"; }
  std::wstring GetDescription() const override { return L"raising"; }
  std::wstring GetType() const override { return L"Test"; }
  int GetIcon() const override { return 0; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::None; }

  bool BackupRaises = false;
  bool SolveRaises = false;
  int Solves = 0;

protected:
  TBackupOutcome DoBackup(TBackupsManager&) override {
    if (BackupRaises) throw EBackupStoreError("backups.ini cannot be written");
    return BackupKept();
  }
  TSolveOutcome DoSolve() override {
    ++Solves;
    if (SolveRaises) throw std::runtime_error("solve raised");
    return Solved();
  }
};

TEST(ItemOutcome, RaisedErrorsAreRecordedAndPassedOn) {
  TTempDataFolder Data;
  TBackupsManager Store;

  TRaisingProduct StoreFails;
  StoreFails.BackupRaises = true;
  EXPECT_THROW(StoreFails.Backup(Store), EBackupStoreError);
  EXPECT_EQ(StoreFails.Outcome().Backup.State, TBackupState::Failed);
  EXPECT_EQ(StoreFails.Outcome().Backup.Reason, TFailReason::BackupNotWritten);
  // The pass still calls Solve: nothing is removed without the backup.
  StoreFails.Solve();
  EXPECT_EQ(StoreFails.Solves, 0);
  EXPECT_EQ(StoreFails.Outcome().Solve.State, TSolveState::Failed);
  EXPECT_EQ(StoreFails.Outcome().Solve.Reason, TFailReason::NoBackup);

  TRaisingProduct SolveFails;
  SolveFails.SolveRaises = true;
  ASSERT_TRUE(SolveFails.Backup(Store));
  EXPECT_THROW(SolveFails.Solve(), std::runtime_error);
  EXPECT_EQ(SolveFails.Outcome().Solve.State, TSolveState::Failed);
  EXPECT_EQ(SolveFails.Outcome().Solve.Reason, TFailReason::Raised);

  // A new Backup starts a new outcome.
  SolveFails.SolveRaises = false;
  ASSERT_TRUE(SolveFails.Backup(Store));
  EXPECT_EQ(SolveFails.Outcome().Solve.State, TSolveState::NotRun);
  SolveFails.Solve();
  EXPECT_TRUE(SolveFails.Outcome().Solved());
  EXPECT_FALSE(SolveFails.Outcome().NeedsRestart());
}

TEST(ItemOutcome, EveryReasonHasItsText) {
  EXPECT_EQ(FailReasonText(TFailReason::None), L"");
  std::set<std::wstring> Texts;
  for (int R = static_cast<int>(TFailReason::None) + 1; R <= static_cast<int>(TFailReason::InUse); ++R)
    Texts.insert(FailReasonText(static_cast<TFailReason>(R)));
  EXPECT_EQ(Texts.size(), static_cast<size_t>(TFailReason::InUse)) << "a text of its own each";
  EXPECT_EQ(Texts.count(L""), 0u);
}

}  // namespace
