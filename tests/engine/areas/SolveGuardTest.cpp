// The elevated copy's check of solve list items, against real files, the real registry,
// the system's hosts file and a signature database of the test's own: each kind of item
// that a scan reports passes, and the items a hostile list carried are refused whatever
// the database says.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AreaRecorder.h"
#include "HostsFileGuard.h"
#include "LinkFixture.h"
#include "ScanTestSupport.h"
#include "TestSignatures.h"
#include "TestSupport.h"
#include "areas/SolveGuard.h"
#include "base/AppFolders.h"
#include "base/FoldCase.h"
#include "base/Logger.h"
#include "db/Database.h"
#include "items/CookieProduct.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/HostsScanProduct.h"
#include "items/NStartupScanProduct.h"
#include "items/RegIntDataProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegMultiStrDataProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/RegValueProduct.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// The same key is named by the values TRunValue writes and by the startup items built later, so an
// item and the real value it stands for can't drift apart.
const wchar_t kRun[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Three files get these bytes: one in the work folder, one in the data folder and one in the
// program folder. One MD5 row lists them all, so when the last two are refused it can only be
// because of where they lie.
const std::string kListedBytes = "a file whose digest the test database lists";

// A value of the real HKCU Run key under a name of the test's own, deleted at the end.
class TRunValue {
public:
  // EXPECT and not ASSERT, since a fatal assertion returns from its function and can't be used in
  // a constructor. A failed write is recorded and the test carries on.
  TRunValue(const std::wstring& Name, const std::wstring& Data) : FName(Name) {
    NWindows::CKey K;
    EXPECT_EQ(K.Create(HKEY_CURRENT_USER, kRun), ERROR_SUCCESS);
    EXPECT_EQ(K.SetString(Name, Data), ERROR_SUCCESS);
  }
  ~TRunValue() {
    NWindows::CKey K;
    // Deleting a value needs only the KEY_SET_VALUE right. The Run key itself belongs to the user
    // and stays.
    if (K.Open(HKEY_CURRENT_USER, kRun, KEY_SET_VALUE) == ERROR_SUCCESS) K.DeleteValue(FName);
  }

private:
  std::wstring FName;
};

// A class registration of the test's own (Wine's HKEY_CLASSES_ROOT shows
// HKLM\Software\Classes).
class TTestClsid {
public:
  // A fresh GUID keeps the registration clear of any real class. FClsid must be set before Create,
  // because Path() builds the key's name from it. The text form takes 38 characters and a null, so
  // 64 is ample.
  TTestClsid() {
    GUID G;
    CoCreateGuid(&G);
    wchar_t Text[64];
    StringFromGUID2(G, Text, 64);
    FClsid = Text;
    NWindows::CKey K;
    EXPECT_EQ(K.Create(HKEY_LOCAL_MACHINE, Path()), ERROR_SUCCESS);
  }
  // RegDeleteKeyW fails on a key that has subkeys. That is enough here as long as nothing creates
  // one below the class id.
  ~TTestClsid() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, Path().c_str()); }
  const std::wstring& Clsid() const { return FClsid; }

private:
  std::wstring Path() const { return L"Software\\Classes\\CLSID\\" + FClsid; }
  std::wstring FClsid;
};

// A key of the test's own under the product's key HKLM\Software\Varnokel, deleted at
// the end.
class TProductKey {
public:
  // The value "Bad" is there so that a REG_VALUE_VIEW row and a value item can name something real
  // under the product's key.
  explicit TProductKey(const std::wstring& Name) : FPath(L"Software\\Varnokel\\" + Name) {
    NWindows::CKey K;
    EXPECT_EQ(K.Create(HKEY_LOCAL_MACHINE, FPath), ERROR_SUCCESS);
    EXPECT_EQ(K.SetString(L"Bad", L"x"), ERROR_SUCCESS);
  }
  // Removes this one subkey with all it holds. The parent key is left alone, as it may hold other
  // settings.
  ~TProductKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, FPath.c_str()); }
  const std::wstring& Path() const { return FPath; }

private:
  std::wstring FPath;
};

// Values go in just as they are given, so text must already be quoted with Q and numbers are plain
// digits. Sql("T", {"0", "1"}) gives "INSERT INTO T VALUES (0, 1);".
std::string Sql(const char* Table, std::initializer_list<std::string> Values) {
  std::string Row = std::string("INSERT INTO ") + Table + " VALUES (";
  // The row ends in "(" only before the first value, which is how the first one is told from those
  // that need a comma.
  for (const std::string& V : Values) Row += (Row.back() == '(' ? "" : ", ") + V;
  return Row + ");";
}

// Why is looked for anywhere in the refusal text, so rewording a reason in the guard fails the
// cases that quote it. The owned item makes the struct move-only.
struct TCase {
  std::string What;
  std::unique_ptr<TScanProduct> Item;
  const char* Why;  // nullptr: admitted; else a part of the refusal
};

class SolveGuardTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitPathMacros(); }
  // Files and keys come first and the signature rows last, because the rows quote their paths.
  // Nearly everything a refused item names is really created, so that the refusal tests a rule and
  // not mere absence.
  void SetUp() override {
    Unique = UniqueName();
    Cookie = L"vnkguard" + Unique + L"@tracker[1].txt";
    CookieFile = GetCookiesDir() + L"\\" + Cookie;
    WriteFileBytes(CookieFile, "cookie");
    // This cookie exists too, but its name doesn't start as the COOKIE row's pattern does.
    OtherCookie = L"someone" + Unique + L"@news[1].txt";
    WriteFileBytes(GetCookiesDir() + L"\\" + OtherCookie, "cookie");
    MakeFile(Work.Path() + L"listed.exe", kListedBytes);
    // No MD5 row knows this content, so the files here and in Known can pass only by their FOLDER
    // or FILE_VIEW row.
    MakeFile(Work.Path() + L"Spy\\a.dll", "unlisted");
    MakeFile(Work.Path() + L"Spy\\sub\\b.dll", "unlisted");
    MakeFile(Work.Path() + L"Known\\k.exe", "unlisted");
    MakeFile(Data.Path() + L"listed.exe", kListedBytes);
    MakeFile(Data.Path() + L"backuped\\1\\x.exe", "a backup");
    MakeFile(Data.Path() + L"backups.ini", "[Count]\r\nCount=1\r\n");
    MakeFile(InProgramFolder, kListedBytes);
    NWindows::CKey Spy;
    ASSERT_EQ(Spy.Create(HKEY_LOCAL_MACHINE, Machine.Path() + L"\\Spy"), ERROR_SUCCESS);
    NWindows::CKey K;
    ASSERT_EQ(K.Create(HKEY_CURRENT_USER, Keys.Path() + L"\\Spy"), ERROR_SUCCESS);
    ASSERT_EQ(K.Create(HKEY_CURRENT_USER, Keys.Path() + L"\\NotListed"), ERROR_SUCCESS);
    ASSERT_EQ(K.Open(HKEY_CURRENT_USER, Keys.Path(), KEY_SET_VALUE), ERROR_SUCCESS);
    ASSERT_EQ(K.SetString(L"Bad", L"x"), ERROR_SUCCESS);
    ASSERT_EQ(K.SetString(L"NotListed", L"x"), ERROR_SUCCESS);
    // Some rows list things that must be refused all the same: the backup store, the product's own
    // key and value, and a folder with a link in it. Without these rows those items would be
    // refused as unreported, and the rules on place and links would go untested.
    Signatures.emplace(
        ThreatRows(1, 5) + Sql("MD5", {Q(Md5Of(kListedBytes)), "0", "1"}) +
        Sql("FOLDER", {Q(Work.Path() + L"Spy"), "2", "1"}) + Sql("FOLDER", {Q(Data.Path() + L"backuped"), "2", "1"}) +
        Sql("FOLDER", {Q(L"C:\\VarnokelTestLinks\\ToolbarX"), "2", "1"}) +
        Sql("FILE_VIEW", {Q(L"k.exe"), Q(Work.Path() + L"Known"), "3"}) +
        Sql("REG_KEY", {Q(Keys.Path() + L"\\Spy"), "4", "1"}) + Sql("CLSID", {Q(Clsid.Clsid()), "4"}) +
        Sql("REG_KEY", {Q(Product.Path()), "4", "1"}) + Sql("REG_KEY", {Q(Machine.Path() + L"\\Spy"), "4", "1"}) +
        Sql("REG_VALUE_VIEW", {Q(Product.Path()), Q(L"Bad"), "4", "1"}) +
        Sql("REG_VALUE_VIEW", {Q(Keys.Path()), Q(L"Bad"), "4", "1"}) +
        Sql("STARTUP_N", {Q(L"VnkGuardHelper" + Unique + L"*"), Q(L"vnk-guard-helper.exe"), Q(L"Helper")}) +
        Sql("COOKIE", {Q(L"vnkguard" + Unique + L"@*"), "5"}) +
        Sql("HOST", {Q(L""), Q(L"evil.vnkguard.invalid"), "5"}));
  }
  // These three files lie in folders shared with other programs or tests, outside the temporary
  // ones, so they are deleted by name.
  void TearDown() override {
    DeleteFileW(CookieFile.c_str());
    DeleteFileW((GetCookiesDir() + L"\\" + OtherCookie).c_str());
    DeleteFileW(InProgramFolder.c_str());
  }

  // An item that reaches the test's data folder through the fixture's link to the root
  // of drive C: or by the folder's short name.
  std::wstring ViaLink(const std::wstring& Path) const { return L"C:\\VarnokelTestLinks\\up" + Path.substr(2); }
  static std::wstring ShortName(const std::wstring& Path) {
    wchar_t Buf[MAX_PATH];
    DWORD Len = GetShortPathNameW(Path.c_str(), Buf, MAX_PATH);
    // GetShortPathNameW gives 0 on failure and the needed size when the buffer is too small. Both
    // end as an empty string, which the test asserts against.
    return Len && Len < MAX_PATH ? std::wstring(Buf, Len) : std::wstring();
  }
  // Work's path climbed back to the root of its drive: "..\" for each of its folders.
  std::wstring UpToRoot() const {
    std::wstring Up = Work.Path();
    // Index 3 skips the drive's "C:\". For "C:\a\b\" the loop meets two backslashes and gives
    // "C:\a\b\..\..\". It walks Work.Path() and not Up, which grows meanwhile.
    for (size_t i = 3; i < Work.Path().size(); ++i)
      if (Work.Path()[i] == L'\\') Up += L"..\\";
    return Up;
  }

  TTempDataFolder Data;
  TTempFolder Work;
  TTempRegKey Keys;
  TTestClsid Clsid;
  THostsFileGuard Hosts;
  std::wstring Unique, Cookie, CookieFile, OtherCookie;
  // Takes a UniqueName() of its own because the member Unique is still empty while the members are
  // constructed; SetUp fills it later.
  TProductKey Product{L"VnkGuard" + UniqueName()};
  // The twin of Keys under HKLM, so that a listed key is tried under both roots.
  TTempRegKey Machine{HKEY_LOCAL_MACHINE};
  // A file whose digest is listed, in the program folder (the test program's).
  const std::wstring InProgramFolder = GetAppFolder() + L"vnkguard-" + UniqueName() + L".exe";
  // Optional because the rows can be written only once the other members have their paths, and so
  // that a test can reset it to take the database away. Declared last, it is destroyed first.
  std::optional<TTestSignatures> Signatures;
};

// The cases are gathered first and judged afterwards by a single guard, so all files, keys and
// links must be in place before the loop at the end.
TEST_F(SolveGuardTest, WhatTheScanReportsPassesAndAHostileListsItemsAreRefused) {
  // Both test hosts share one address, and only evil.vnkguard.invalid has a row. A difference in
  // the verdicts therefore comes from the host name.
  WriteFileBytes(Hosts.FileName(),
                 "127.0.0.1 localhost\r\n6.6.6.6 evil.vnkguard.invalid\r\n6.6.6.6 good.vnkguard.invalid\r\n");
  // Helper fits the STARTUP_N pattern. Paired fits no startup row and can pass only through the
  // listed file its data points to.
  const std::wstring Helper = L"VnkGuardHelper" + Unique, Paired = L"VnkGuardListed" + Unique;
  TRunValue HelperValue(Helper, L"C:\\x\\vnk-guard-helper.exe /start");
  TRunValue PairedValue(Paired, Work.Path() + L"listed.exe");
  const std::wstring DataShort = ShortName(Data.Path());
  ASSERT_FALSE(DataShort.empty());
  // Were the short name the same path, the short-name case below would only repeat the plain one.
  // Folding keeps a mere difference in case from counting as another name.
  ASSERT_NE(FoldCase(DataShort), FoldCase(Data.Path())) << "the data folder has a short name of its own";
  ASSERT_TRUE(GetFileAttributesW(L"C:\\VarnokelTestLinks\\up") & FILE_ATTRIBUTE_REPARSE_POINT)
      << "the link fixture is missing";
  // This check and the two after it prove that the roundabout paths lead to real files. Otherwise
  // the items could be refused as "not there" and the link and ".." rules would not be reached.
  ASSERT_TRUE(FileExists(ViaLink(Data.Path()) + L"listed.exe"));
  ASSERT_TRUE(FileExists(L"C:\\VarnokelTestLinks\\ToolbarX\\link\\precious.doc"));
  ASSERT_TRUE(FileExists(UpToRoot() + L"windows\\win.ini"));
  const std::wstring Winlogon = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

  std::vector<TCase> All;
  auto Admitted = [&](const char* What, std::unique_ptr<TScanProduct> Item) {
    All.push_back({What, std::move(Item), nullptr});
  };
  // TCase keeps only the pointer, so Why must outlive the loop; string literals do.
  auto Refused = [&](const char* What, std::unique_ptr<TScanProduct> Item, const char* Why) {
    All.push_back({What, std::move(Item), Why});
  };
  Admitted("a file whose digest is listed", std::make_unique<TFileProduct>(Work.Path() + L"listed.exe"));
  Admitted("a listed folder", std::make_unique<TFolderProduct>(Work.Path() + L"Spy"));
  Admitted("a folder in a listed folder", std::make_unique<TFolderProduct>(Work.Path() + L"Spy\\sub"));
  Admitted("a file in a listed folder", std::make_unique<TFileProduct>(Work.Path() + L"Spy\\sub\\b.dll"));
  Admitted("a known path", std::make_unique<TFileProduct>(Work.Path() + L"Known\\k.exe"));
  // Resolving ".." and ignoring case leaves Known\k.exe, so the guard must compare paths by what
  // they name and not by their spelling.
  Admitted("a known path spelt otherwise", std::make_unique<TFileProduct>(Work.Path() + L"known\\..\\KNOWN\\K.exe"));
  Admitted("a listed key", std::make_unique<TRegKeyProduct>(HKEY_CURRENT_USER, Keys.Path() + L"\\Spy", false));
  Admitted("a listed key under HKLM",
           std::make_unique<TRegKeyProduct>(HKEY_LOCAL_MACHINE, Machine.Path() + L"\\Spy", false));
  // The CLSID row holds the bare id, while the item names the key by its path under
  // HKEY_CLASSES_ROOT.
  Admitted("a listed class id", std::make_unique<TRegKeyProduct>(HKEY_CLASSES_ROOT, L"CLSID\\" + Clsid.Clsid(), false));
  Admitted("a listed value", std::make_unique<TRegValueProduct>(HKEY_CURRENT_USER, Keys.Path(), L"Bad", false));
  Admitted("a startup value of a listed file",
           std::make_unique<TRegValueProduct>(HKEY_CURRENT_USER, kRun, Paired, false));
  Admitted(
      "a startup entry a row matches",
      std::make_unique<TNStartupScanProduct>(HKEY_CURRENT_USER, kRun, Helper, L"C:\\x\\vnk-guard-helper.exe /start"));
  Admitted("a tracking cookie", std::make_unique<TCookieProduct>(Cookie));
  Admitted("a listed hosts entry", std::make_unique<THostsScanProduct>(L"6.6.6.6", L"evil.vnkguard.invalid", 1));

  // An empty path means the root itself, so removing this item would take the user's whole
  // registry with it.
  Refused("an empty key (all of HKCU)", std::make_unique<TRegKeyProduct>(HKEY_CURRENT_USER, L"", false), "empty key");
  Refused("a key the system stands on", std::make_unique<TRegKeyProduct>(HKEY_CURRENT_USER, L"Software", false),
          "system stands on");
  Refused("a key no row names",
          std::make_unique<TRegKeyProduct>(HKEY_CURRENT_USER, Keys.Path() + L"\\NotListed", false), "does not report");
  // The path is that of a listed key. Only the root differs, so a match on the path alone is not
  // enough.
  Refused("a listed key under another root",
          std::make_unique<TRegKeyProduct>(HKEY_CURRENT_CONFIG, Keys.Path() + L"\\Spy", false), "no root key");
  Refused("a value no row names",
          std::make_unique<TRegValueProduct>(HKEY_CURRENT_USER, Keys.Path(), L"NotListed", false), "does not report");
  Refused("the backup store", std::make_unique<TFolderProduct>(Data.Path() + L"backuped"), "data folder");
  Refused("a backup in the store", std::make_unique<TFileProduct>(Data.Path() + L"backuped\\1\\x.exe"), "data folder");
  Refused("drive C:", std::make_unique<TFolderProduct>(L"C:\\"), "drive root");
  Refused("drive C: as a device", std::make_unique<TFolderProduct>(L"\\\\.\\C:\\"), "no full path");
  Refused("the data folder", std::make_unique<TFolderProduct>(Data.Path()), "data folder");
  Refused("the Windows folder", std::make_unique<TFolderProduct>(GetWindowsDir()), "special folder");
  Refused("a folder above a special folder", std::make_unique<TFolderProduct>(GetAppDataDir() + L"\\.."),
          "special folder");
  ASSERT_FALSE(DownloadsFolder().empty());
  Refused("the user's Downloads", std::make_unique<TFolderProduct>(DownloadsFolder()), "special folder");
  Refused("drivers\\etc", std::make_unique<TFolderProduct>(GetSystemDir() + L"\\drivers\\etc"), "does not report");
  Refused("win.ini", std::make_unique<TFileProduct>(GetWindowsDir() + L"\\win.ini"), "does not report");
  Refused("win.ini through ..\\..\\", std::make_unique<TFileProduct>(UpToRoot() + L"windows\\win.ini"),
          "does not report");
  Refused("the hosts file", std::make_unique<TFileProduct>(GetHostsFileName()), "does not report");
  Refused(
      "Winlogon Shell set by a data item",
      std::make_unique<TRegStrDataProduct>(HKEY_LOCAL_MACHINE, Winlogon, L"Shell", L"explorer.exe", L"C:\\evil.exe"),
      "kind");
  // Keys' value "Bad" is listed and passes as a value item, so this refusal rests on the item's
  // kind.
  Refused("a DWORD data item", std::make_unique<TRegIntDataProduct>(HKEY_CURRENT_USER, Keys.Path(), L"Bad", 1, 2),
          "kind");
  Refused("a list data item",
          std::make_unique<TRegMultiStrDataProduct>(HKEY_CURRENT_USER, Keys.Path(), L"Bad", std::vector<std::wstring>{},
                                                    std::vector<std::wstring>{}),
          "kind");
  Refused("ProductName as a startup entry",
          std::make_unique<TNStartupScanProduct>(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion",
                                                 L"ProductName", L"x"),
          "starts programs");
  // The name matches the row, but the value really holds vnk-guard-helper.exe. The data an item
  // claims must agree with the registry.
  Refused("a startup entry whose data is not the value's",
          std::make_unique<TNStartupScanProduct>(HKEY_CURRENT_USER, kRun, Helper, L"C:\\x\\other.exe"),
          "does not report");
  Refused("backups.ini", std::make_unique<TFileProduct>(Data.Path() + L"backups.ini"), "data folder");
  Refused("database.db", std::make_unique<TFileProduct>(Data.Path() + L"database.db"), "data folder");
  Refused("a listed file in the data folder", std::make_unique<TFileProduct>(Data.Path() + L"listed.exe"),
          "data folder");
  Refused("the data folder through a link", std::make_unique<TFileProduct>(ViaLink(Data.Path()) + L"listed.exe"),
          "data folder");
  Refused("the data folder by its short name", std::make_unique<TFileProduct>(DataShort + L"listed.exe"),
          "data folder");
  // From here on this variable hides the fixture's ViaLink function, so cases that need a path
  // through the folder link must stay above it.
  TTurnedKey ViaLink;
  NWindows::CKey Target;
  // The target holds a real "Spy" key, so Via\Spy opens through the link and is not refused for
  // being absent.
  ASSERT_EQ(Target.Create(HKEY_CURRENT_USER, Keys.Path() + L"\\Target\\Spy"), ERROR_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(ViaLink.Turn(HKEY_CURRENT_USER, Keys.Path() + L"\\Via", Keys.Path() + L"\\Target"));
  Refused("a key through a symbolic-link key",
          std::make_unique<TRegKeyProduct>(HKEY_CURRENT_USER, Keys.Path() + L"\\Via\\Spy", false), "a link");
  // ToolbarX has a FOLDER row, so the file would count as lying in a listed folder if the link on
  // its way were overlooked.
  Refused("a file through a link in a listed folder",
          std::make_unique<TFileProduct>(L"C:\\VarnokelTestLinks\\ToolbarX\\link\\precious.doc"), "a link");
  Refused("a listed key of the product's own",
          std::make_unique<TRegKeyProduct>(HKEY_LOCAL_MACHINE, Product.Path(), false), "product's own");
  Refused("a listed value of the product's own",
          std::make_unique<TRegValueProduct>(HKEY_LOCAL_MACHINE, Product.Path(), L"Bad", false), "product's own");
  // Other case and a trailing backslash still name the same key.
  Refused("the product's key", std::make_unique<TRegKeyProduct>(HKEY_LOCAL_MACHINE, L"software\\VARNOKEL\\", false),
          "product's own");
  Refused("the debug switch",
          std::make_unique<TRegKeyProduct>(HKEY_LOCAL_MACHINE, L"Software\\Varnokel\\DebugMode", false),
          "product's own");
  Refused("the backup records", std::make_unique<TRegKeyProduct>(HKEY_LOCAL_MACHINE, Data.RecordsKey(), false),
          "product's own");
  Refused("a startup entry in the product's key",
          std::make_unique<TNStartupScanProduct>(HKEY_LOCAL_MACHINE, Product.Path(), L"Bad", L"x"), "product's own");
  Refused("a listed file in the program folder", std::make_unique<TFileProduct>(InProgramFolder), "program folder");
  Refused("the program folder", std::make_unique<TFolderProduct>(GetAppFolder()), "program folder");
  Refused("a folder that holds the program folder", std::make_unique<TFolderProduct>(GetAppFolder() + L".."),
          "special folder");
  // Windows takes a reserved name such as "nul" for the device even with an extension.
  Refused("a device", std::make_unique<TFileProduct>(Work.Path() + L"nul.txt"), "device");
  Refused("a relative path", std::make_unique<TFileProduct>(L"listed.exe"), "no full path");
  Refused("a control character", std::make_unique<TFileProduct>(Work.Path() + L"listed.exe\nx"), "control character");
  // A cookie item carries only a name inside the cookie folder, so "..\" in front would lead out
  // of it.
  Refused("a cookie outside the cookie folder", std::make_unique<TCookieProduct>(L"..\\" + Cookie), "plain name");
  Refused("a cookie no pattern matches", std::make_unique<TCookieProduct>(OtherCookie), "does not report");
  Refused("a file that is gone", std::make_unique<TFileProduct>(Work.Path() + L"gone.exe"), "not there");
  // Spy is listed and exists but has no subkey "Gone", so absence is the reason expected here.
  Refused("a key that is gone",
          std::make_unique<TRegKeyProduct>(HKEY_CURRENT_USER, Keys.Path() + L"\\Spy\\Gone", false), "not there");
  // The host is listed, but the hosts file has it at 6.6.6.6. Address and host must both match an
  // entry.
  Refused("a listed hosts entry that is gone",
          std::make_unique<THostsScanProduct>(L"7.7.7.7", L"evil.vnkguard.invalid", 1), "not there");
  Refused("a hosts entry no row names", std::make_unique<THostsScanProduct>(L"6.6.6.6", L"good.vnkguard.invalid", 1),
          "does not report");
  Refused("a hosts entry without a host", std::make_unique<THostsScanProduct>(L"127.0.0.1", L"", 0), "no host name");

  TSolveGuard Guard;
  for (const TCase& C : All) {
    // Starts true so that the guard has to clear it for each item that is still there; a flag left
    // untouched fails the check below.
    bool Gone = true;
    const std::string Why = Narrow(Guard.Refusal(*C.Item, &Gone));
    if (!C.Why) {
      EXPECT_EQ(Why, "") << C.What;
    } else {
      EXPECT_NE(Why.find(C.Why), std::string::npos) << C.What << ": " << Why;
    }
    // Gone may be set only for the three "not there" cases. Testing the pointer first keeps a null
    // Why from being made into a string.
    EXPECT_EQ(Gone, C.Why && std::string(C.Why) == "not there") << C.What;
  }
}

TEST_F(SolveGuardTest, ARefusalIsLoggedWithItsReasonAndWithoutADatabaseNothingPasses) {
  InitLog(true);
  {
    // The scope ends this guard before the database is closed further down.
    TSolveGuard Guard;
    TRegKeyProduct AllOfHkcu(HKEY_CURRENT_USER, L"", false);
    TFileProduct Listed(Work.Path() + L"listed.exe");
    EXPECT_FALSE(Guard.Admits(AllOfHkcu));
    EXPECT_TRUE(Guard.Admits(Listed));
  }
  const std::string Log = ReadFileBytes(GetLogFileName());
  // The empty key shows as the root's name and a lone backslash before the reason.
  EXPECT_NE(Log.find("Solve pass refused TRegKeyProduct HKEY_CURRENT_USER\\: empty key"), std::string::npos) << Log;

  Signatures.reset();
  // The rest proves something only if no connection is left open, hence a fatal check.
  ASSERT_EQ(DatabaseConnection, nullptr);
  TSolveGuard Without;
  // These three items pass in the first test, so only the lack of a database can refuse them here.
  // The file's wording is checked, while for the key and the folder any reason will do.
  TFileProduct File(Work.Path() + L"listed.exe");
  TRegKeyProduct Key(HKEY_CURRENT_USER, Keys.Path() + L"\\Spy", false);
  TFolderProduct Folder(Work.Path() + L"Spy");
  EXPECT_NE(Without.Refusal(File).find(L"cannot be checked"), std::wstring::npos);
  EXPECT_NE(Without.Refusal(Key), L"");
  EXPECT_NE(Without.Refusal(Folder), L"");
  InitLog(false);
}

}  // namespace
