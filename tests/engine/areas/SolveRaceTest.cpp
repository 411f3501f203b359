// The moment between the elevated copy's check of an item and its removal: another user
// of the computer turns a folder (or key) of the item's path into a link to a system
// folder (or key) right after the check read the item, or right after its backup did.
// What the system holds there is never backed up as the item nor removed; the item of the
// same list beside it is solved all the same. The steps are the solve pass's own, one by
// one: the check (TSolveGuard), Backup, Solve.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "LinkFixture.h"
#include "ScanTestSupport.h"
#include "TestSignatures.h"
#include "TestSupport.h"
#include "areas/SolveGuard.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/Logger.h"
#include "items/CookieProduct.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegValueProduct.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

const std::string kEvil = "what the scan reported";
const std::string kSystems = "what the system stands on";

std::string Sql(const char* Table, std::initializer_list<std::string> Values) {
  std::string Row = std::string("INSERT INTO ") + Table + " VALUES (";
  for (const std::string& V : Values) Row += (Row.back() == '(' ? "" : ", ") + V;
  return Row + ");";
}

// Whether any file of the backup store holds these bytes.
bool StoreHolds(const std::wstring& Folder, const std::string& Bytes) {
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Folder + L"*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return false;
  bool Found = false;
  do {
    const std::wstring Name = Data.cFileName;
    if (Name == L"." || Name == L"..") continue;
    Found = Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? StoreHolds(Folder + Name + L"\\", Bytes)
                                                             : ReadFileBytes(Folder + Name) == Bytes;
  } while (!Found && FindNextFileW(Find, &Data));
  FindClose(Find);
  return Found;
}

// One case's surroundings: data folder, on the work folder's drive or another one (the
// build folder's: the backup is then a checked copy, and the solve deletes), work folder
// ("zq\x" holds the item's trace, "sys\x" the system's things under the same names, "ok"
// the legitimate item) and key.
struct TPlace {
  explicit TPlace(bool OtherDrive) {
    if (!OtherDrive) return;
    Store = EnvPath(L"VNK_BUILD_DIR") + L"\\race-" + UniqueName() + L"\\";
    CreateDirectoryW(Store.c_str(), nullptr);
    SetDataFolder(Store);
  }
  ~TPlace() {
    for (const std::wstring& Name : {Cookie, Cookie + L".aside"}) DeleteFileW(CookiePath(Name).c_str());
    if (!Store.empty()) DeleteTree(Store);
  }
  TTempDataFolder Data;
  std::wstring Store;
  TTempFolder Work;
  TTempRegKey Reg;
  const std::wstring Cookie = L"vnkrace" + UniqueName() + L"@tracker[1].txt";
  std::wstring Key(const wchar_t* Rel) const { return Reg.Path() + L"\\" + Rel; }
  std::wstring CookiePath(const std::wstring& Name) const { return GetCookiesDir() + L"\\" + Name; }
};

bool ValueIs(HKEY Root, const std::wstring& Key, const wchar_t* Name, const std::wstring& Text) {
  NWindows::CKey K;
  std::wstring Got;
  return K.Open(Root, Key, KEY_READ) == ERROR_SUCCESS && K.QueryString(Name, Got) == ERROR_SUCCESS && Got == Text;
}

// A kind of item: its trace and the system's things under the same names, the signature
// rows that make the scan report the trace, the link another user turns, and whether the
// system's things are still there as they were.
struct TKind {
  const char* Name;
  bool Moves;                               // whether its solve moves it into the store when both share a drive
  std::function<std::string(TPlace&)> Lay;  // gives its signature rows
  std::function<std::unique_ptr<TScanProduct>(TPlace&)> Item;
  std::function<void(TPlace&, TTurnedLink&, TTurnedKey&)> Turn;
  std::function<bool(TPlace&)> SystemIntact;
};

const TKind Kinds[] = {
    {"a file", true,
     [](TPlace& P) {
       MakeFile(P.Work.Path() + L"zq\\x\\win.ini", kEvil);
       MakeFile(P.Work.Path() + L"sys\\x\\win.ini", kSystems);
       return Sql("MD5", {Q(Md5Of(kEvil)), "0", "1"});
     },
     [](TPlace& P) { return std::make_unique<TFileProduct>(P.Work.Path() + L"zq\\x\\win.ini"); },
     [](TPlace& P, TTurnedLink& Link, TTurnedKey&) { Link.Turn(P.Work.Path() + L"zq\\x", P.Work.Path() + L"sys\\x"); },
     [](TPlace& P) { return ReadFileBytes(P.Work.Path() + L"sys\\x\\win.ini") == kSystems; }},
    {"a folder", true,
     [](TPlace& P) {
       MakeFile(P.Work.Path() + L"zq\\x\\Toolbar\\a.dll", kEvil);
       MakeFile(P.Work.Path() + L"sys\\x\\Toolbar\\a.dll", kSystems);
       return Sql("FOLDER", {Q(P.Work.Path() + L"zq\\x\\Toolbar"), "1", "1"});
     },
     [](TPlace& P) { return std::make_unique<TFolderProduct>(P.Work.Path() + L"zq\\x\\Toolbar"); },
     [](TPlace& P, TTurnedLink& Link, TTurnedKey&) { Link.Turn(P.Work.Path() + L"zq\\x", P.Work.Path() + L"sys\\x"); },
     [](TPlace& P) { return ReadFileBytes(P.Work.Path() + L"sys\\x\\Toolbar\\a.dll") == kSystems; }},
    {"a cookie", false,
     [](TPlace& P) {
       // The cookie itself is turned: the Cookies folder is every test's.
       MakeFile(P.CookiePath(P.Cookie), kEvil);
       MakeFile(P.Work.Path() + L"sys\\x\\win.ini", kSystems);
       return Sql("COOKIE", {Q(L"vnkrace*"), "1"});
     },
     [](TPlace& P) { return std::make_unique<TCookieProduct>(P.Cookie); },
     [](TPlace& P, TTurnedLink& Link, TTurnedKey&) {
       Link.Turn(P.CookiePath(P.Cookie), P.Work.Path() + L"sys\\x\\win.ini");
     },
     [](TPlace& P) { return ReadFileBytes(P.Work.Path() + L"sys\\x\\win.ini") == kSystems; }},
    {"a registry key", false,
     [](TPlace& P) {
       NWindows::CKey K;
       EXPECT_EQ(K.Create(P.Reg.Root(), P.Key(L"zq\\x\\Evil")), ERROR_SUCCESS);
       EXPECT_EQ(K.SetString(L"Home", L"http://evil.example/"), ERROR_SUCCESS);
       EXPECT_EQ(K.Create(P.Reg.Root(), P.Key(L"sys\\x\\Evil")), ERROR_SUCCESS);
       EXPECT_EQ(K.SetString(L"Shell", L"explorer.exe"), ERROR_SUCCESS);
       return Sql("REG_KEY", {Q(P.Key(L"zq\\x\\Evil")), "1", "1"});
     },
     [](TPlace& P) { return std::make_unique<TRegKeyProduct>(P.Reg.Root(), P.Key(L"zq\\x\\Evil"), false); },
     [](TPlace& P, TTurnedLink&, TTurnedKey& Key) { Key.Turn(P.Reg.Root(), P.Key(L"zq\\x"), P.Key(L"sys\\x")); },
     [](TPlace& P) { return ValueIs(P.Reg.Root(), P.Key(L"sys\\x\\Evil"), L"Shell", L"explorer.exe"); }},
    {"a registry value", false,
     [](TPlace& P) {
       NWindows::CKey K;
       EXPECT_EQ(K.Create(P.Reg.Root(), P.Key(L"zq\\x")), ERROR_SUCCESS);
       EXPECT_EQ(K.SetString(L"Evil", L"C:\\evil.exe"), ERROR_SUCCESS);
       EXPECT_EQ(K.Create(P.Reg.Root(), P.Key(L"sys\\x")), ERROR_SUCCESS);
       EXPECT_EQ(K.SetString(L"Evil", L"C:\\Windows\\system32\\userinit.exe"), ERROR_SUCCESS);
       return Sql("REG_VALUE_VIEW", {Q(P.Key(L"zq\\x")), Q(L"Evil"), "1", "1"});
     },
     [](TPlace& P) { return std::make_unique<TRegValueProduct>(P.Reg.Root(), P.Key(L"zq\\x"), L"Evil", false); },
     [](TPlace& P, TTurnedLink&, TTurnedKey& Key) { Key.Turn(P.Reg.Root(), P.Key(L"zq\\x"), P.Key(L"sys\\x")); },
     [](TPlace& P) {
       return ValueIs(P.Reg.Root(), P.Key(L"sys\\x"), L"Evil", L"C:\\Windows\\system32\\userinit.exe");
     }},
};

// The moments another user turns the link: after the check read the item, after the
// backup did.
enum class TMoment { AfterCheck, AfterBackup };

}  // namespace

TEST(SolveRace, ALinkTurnedAfterTheCheckNeverLeadsTheRemovalIntoTheSystem) {
  InitLog(true);
  InitPathMacros();
  for (const TKind& Kind : Kinds)
    for (const bool OtherDrive : {false, true})
      for (const TMoment Moment : {TMoment::AfterCheck, TMoment::AfterBackup}) {
        if (OtherDrive && !Kind.Moves) continue;
        SCOPED_TRACE(std::string(Kind.Name) + (OtherDrive ? ", the store on another drive" : "") +
                     (Moment == TMoment::AfterCheck ? ", after the check" : ", after the backup"));
        TPlace Place(OtherDrive);
        if (OtherDrive) {
          ASSERT_NE(_wcsnicmp(Place.Store.c_str(), Place.Work.Path().c_str(), 2), 0)
              << "the store lies on another drive";
        }
        const std::string Rows = Kind.Lay(Place);
        MakeFile(Place.Work.Path() + L"ok\\listed.exe", "the legitimate item");
        TTestSignatures Signatures(ThreatRows(1, 1) + Rows + Sql("MD5", {Q(Md5Of("the legitimate item")), "0", "1"}));
        std::unique_ptr<TScanProduct> Item = Kind.Item(Place);
        TFileProduct Legit(Place.Work.Path() + L"ok\\listed.exe");
        TSolveGuard Guard;
        TBackupsManager Store;
        TTurnedLink Link;
        TTurnedKey Key;

        ASSERT_TRUE(Guard.Admits(*Item)) << "the scan reports the trace";
        if (Moment == TMoment::AfterCheck) {
          ASSERT_NO_FATAL_FAILURE(Kind.Turn(Place, Link, Key));
        }
        try {
          Item->Backup(Store);
        } catch (const EBackupStoreError&) {
        }
        if (Moment == TMoment::AfterBackup) {
          ASSERT_NO_FATAL_FAILURE(Kind.Turn(Place, Link, Key));
        }
        Item->Solve();

        EXPECT_TRUE(Kind.SystemIntact(Place)) << "what the system holds there stays";
        EXPECT_FALSE(StoreHolds(TBackupsManager::BackupRoot(), kSystems)) << "and is never backed up as the item";
        ASSERT_TRUE(Guard.Admits(Legit));
        ASSERT_TRUE(Legit.Backup(Store));
        Legit.Solve();
        EXPECT_TRUE(Legit.Outcome().Solved()) << "the item beside it is solved";
        EXPECT_FALSE(FileExists(Place.Work.Path() + L"ok\\listed.exe"));
      }
}
