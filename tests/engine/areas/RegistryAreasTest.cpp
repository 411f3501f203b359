// The known file paths area and the two registry areas against Wine's real file system
// and registry, with a signature database of the test's own.
#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSignatures.h"
#include "base/AppFolders.h"
#include "AreaRecorder.h"
#include "base/Logger.h"
#include "TestSupport.h"
#include "areas/filepathes/FilePathesAlgorithm.h"
#include "areas/regkeys/RegKeyScanAlgorithm.h"
#include "areas/regvalues/RegValueScanAlgorithm.h"
#include "areas/SignatureRowChecks.h"
#include "db/Database.h"
#include "items/FileProduct.h"
#include "items/HostsEntry.h"
#include "items/IntSet.h"
#include "items/RegKeyProduct.h"
#include "items/RegValueProduct.h"
#include "items/Spyware.h"
#include "areas/Md5.h"
#include "areas/ScanAreas.h"
#include "scan/ScanManager.h"
#include "scan/ScanSettings.h"
#include "ScanTestSupport.h"
#include "system/PathMacros.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// One key path below Software\VarnokelTest under several roots at once, removed at the end.
class TSharedTestKey {
public:
  // The unique last part keeps tests, and runs side by side, from meeting in one key. Nothing is
  // created yet; that is left to Create and SetString.
  TSharedTestKey() : FPath(L"Software\\VarnokelTest\\" + UniqueName()) {}
  // A root used several times stands in the list several times. The later rounds find nothing to
  // delete, which does no harm because the results aren't looked at.
  ~TSharedTestKey() {
    for (HKEY Root : FRoots) RegDeleteTreeW(Root, FPath.c_str()), RegDeleteKeyW(Root, FPath.c_str());
  }
  const std::wstring& Path() const { return FPath; }
  // An empty Sub means the key itself. The root is noted only once the key exists, so the
  // destructor visits just the roots that were really used. The ASSERT needs a method returning
  // void, and on failure it leaves this method but not the test.
  void Create(HKEY Root, const std::wstring& Sub = L"") {
    NWindows::CKey K;
    ASSERT_EQ(K.Create(Root, Sub.empty() ? FPath : FPath + L"\\" + Sub), ERROR_SUCCESS);
    FRoots.push_back(Root);
  }
  // Creates the key on its way, so no Create is needed before it. An empty Name sets the key's
  // default value.
  void SetString(HKEY Root, const std::wstring& Sub, const std::wstring& Name, const std::wstring& Value,
                 DWORD Type = REG_SZ) {
    NWindows::CKey K;
    ASSERT_EQ(K.Create(Root, Sub.empty() ? FPath : FPath + L"\\" + Sub), ERROR_SUCCESS);
    ASSERT_EQ(K.SetString(Name, Value, Type), ERROR_SUCCESS);
    FRoots.push_back(Root);
  }

private:
  std::wstring FPath;
  std::vector<HKEY> FRoots;
};

// StringFromGUID2 writes the id in braces, 38 characters and a closing null, so 64 is ample. This
// is also the form that IsWellFormedClsid accepts.
std::wstring NewGuidText() {
  GUID G;
  CoCreateGuid(&G);
  wchar_t Buf[64];
  StringFromGUID2(G, Buf, 64);
  return Buf;
}

// A class registration under HKLM\Software\Classes\CLSID (Wine's HKEY_CLASSES_ROOT
// shows that part), removed at the end.
class TTestClsid {
public:
  // FPath is built from FClsid, so FClsid must stay declared before it: members are initialised in
  // the order of their declaration. EXPECT is used because an ASSERT can't return from a
  // constructor.
  TTestClsid() : FClsid(NewGuidText()), FPath(L"Software\\Classes\\CLSID\\" + FClsid) {
    NWindows::CKey K;
    EXPECT_EQ(K.Create(HKEY_LOCAL_MACHINE, FPath), ERROR_SUCCESS);
  }
  ~TTestClsid() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, FPath.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, FPath.c_str());
  }
  const std::wstring& Clsid() const { return FClsid; }
  // The server's path is the default value of the InprocServer32 key, hence the empty name. Type
  // lets a test store a path with a macro in it as REG_EXPAND_SZ.
  void SetServer(const std::wstring& Path, DWORD Type = REG_SZ) {
    NWindows::CKey K;
    ASSERT_EQ(K.Create(HKEY_LOCAL_MACHINE, FPath + L"\\InprocServer32"), ERROR_SUCCESS);
    ASSERT_EQ(K.SetString(L"", Path, Type), ERROR_SUCCESS);
  }

private:
  std::wstring FClsid;
  std::wstring FPath;
};

// The digest in the text form MD5OfBuffer gives, ready to be put into a row of the MD5 table.
std::wstring Md5OfText(const std::string& Bytes) {
  std::wstring Hex;
  MD5OfBuffer(Bytes.data(), Bytes.size(), Hex);
  return Hex;
}

// Looks for Part anywhere within a single line. The file is read anew at each call, so lines
// written since the last call are seen.
bool LogHas(const std::string& Part) {
  for (const auto& Line : SplitLines(ReadFileBytes(GetLogFileName())))
    if (Line.find(Part) != std::string::npos) return true;
  return false;
}

// Stricter than LogHas: nothing may follow End on its line, while whatever stands before it is
// ignored. The length is compared first because the subtraction is unsigned and would wrap round
// on a shorter line.
bool LogLineEndsWith(const std::string& End) {
  for (const auto& Line : SplitLines(ReadFileBytes(GetLogFileName())))
    if (Line.size() >= End.size() && Line.compare(Line.size() - End.size(), End.size(), End) == 0) return true;
  return false;
}

// gtest builds a new object for each test, so every test begins with an empty found set and fresh
// settings. FoundSpywares is what ties the areas together: the file area adds the threats it
// finds, and the registry areas report only threats that are in it.
class DetectAreas : public ::testing::Test {
protected:
  void SetUp() override {
    InitPathMacros();
    InitLog(true);
  }
  void TearDown() override { InitLog(false); }
  TTempDataFolder Data;
  TScanSettings Settings;
  TIntSet FoundSpywares{1024};
};

// ---- known file paths ----

TEST_F(DetectAreas, KnownPathsReportExistingFilesInScanPathsAndFillTheFoundSet) {
  TTempFolder Dir;  // under %TEMP%
  // Dir.Path() ends in a backslash. From "C:\T\abc\" this makes Unique "C:\T\abc" and Name "abc",
  // so the rows below can give the same folder with a macro, with a closing backslash and without
  // one.
  const std::wstring Unique = Dir.Path().substr(0, Dir.Path().size() - 1);
  const std::wstring Name = Unique.substr(Unique.rfind(L'\\') + 1);
  WriteFileBytes(Dir.Path() + L"bad.exe", "x");
  // A folder with a program's name: that something exists at the path isn't enough, it must be a
  // file.
  CreateDirectoryW((Dir.Path() + L"folder.exe").c_str(), nullptr);
  TTempFolder Outside;
  WriteFileBytes(Outside.Path() + L"far.exe", "x");
  // Every row has a threat of its own, 1 to 8, so the found set shows afterwards exactly which
  // rows were accepted.
  TTestSignatures Signatures(
      ThreatRows(1, 9) +
      "INSERT INTO FILE_VIEW VALUES ('bad.exe', " + Q(L"%TEMP%\\" + Name) + ", 1);"    // macro, no backslash
      "INSERT INTO FILE_VIEW VALUES ('bad.exe', " + Q(Dir.Path()) + ", 2);"              // trailing backslash
      "INSERT INTO FILE_VIEW VALUES ('missing.exe', " + Q(Unique) + ", 3);"              // no such file
      "INSERT INTO FILE_VIEW VALUES ('folder.exe', " + Q(Unique) + ", 4);"               // a folder
      "INSERT INTO FILE_VIEW VALUES ('far.exe', " + Q(Outside.Path()) + ", 5);"          // outside the scan paths
      "INSERT INTO FILE_VIEW VALUES ('..\\bad.exe', " + Q(Unique + L"\\sub") + ", 6);"   // climbs out
      "INSERT INTO FILE_VIEW VALUES ('sub\\bad.exe', " + Q(Unique) + ", 7);"             // folder part
      "INSERT INTO FILE_VIEW VALUES ('bad.exe', '%NO_SUCH_MACRO%', 8);");
  // Only Dir is scanned. far.exe exists as well, but in the other temporary folder, so its row
  // must give nothing.
  Settings.Pathes.push_back({Dir.Path(), std::nullopt});
  TFilePathesScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);

  // One file comes out twice because two rows lead to it, each for its own threat. The macro and
  // the missing backslash are already resolved in the reported path.
  EXPECT_EQ(Run.Texts(), (std::vector<std::wstring>{Dir.Path() + L"bad.exe", Dir.Path() + L"bad.exe"}));
  ASSERT_EQ(Run.Found.size(), 2u);
  EXPECT_EQ(Run.Found[0].Spyware->Name(), L"Threat 1");
  EXPECT_EQ(Run.Found[1].Spyware->Name(), L"Threat 2");
  EXPECT_NE(Run.Found[0].Spyware, Run.Found[1].Spyware);
  for (int Id = 1; Id <= 8; ++Id) EXPECT_EQ(FoundSpywares.InSet(Id), Id <= 2) << Id;
  // Progress for the rows inside the scan paths only, always at position 0.
  ASSERT_EQ(Run.Progress.size(), 4u);
  // The four steps belong to rows 1 to 4: a missing file and a folder still count as looked at.
  // Row 5 is outside the scan path, rows 6 and 7 are refused, and the macro of row 8 stands for
  // nothing.
  for (const auto& P : Run.Progress) {
    EXPECT_EQ(P.Title, L"Scanning files: ");
    EXPECT_EQ(P.Position, 0);
  }
  EXPECT_TRUE(LogHas("..\\bad.exe"));
  EXPECT_TRUE(LogHas("sub\\bad.exe"));
}

TEST_F(DetectAreas, KnownPathsCompareScanPathsWithCase) {
  TTempFolder Dir;
  WriteFileBytes(Dir.Path() + L"bad.exe", "x");
  std::wstring Upper = Dir.Path();
  CharUpperBuffW(&Upper[0], static_cast<DWORD>(Upper.size()));
  // Without a lower-case letter in the path the two spellings would be equal, and the test would
  // prove nothing.
  ASSERT_NE(Upper, Dir.Path());
  TTestSignatures Signatures(ThreatRows(1, 1) + "INSERT INTO FILE_VIEW VALUES ('bad.exe', " + Q(Dir.Path()) + ", 1);");
  Settings.Pathes.push_back({Upper, std::nullopt});
  TFilePathesScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);
  // The paths are compared as text with case, so the row falls outside the scan path although
  // Windows itself would open the file under either spelling. No progress is reported for it
  // either.
  EXPECT_TRUE(Run.Found.empty());
  EXPECT_TRUE(Run.Progress.empty());
}

// A known path is judged where it really leads: '..' resolved, whole folder names
// compared with the scan path, no devices.
TEST_F(DetectAreas, KnownPathsOutsideTheScanPathOrOfDevicesAreNotReported) {
  // "scanner" lies beside "scan" and begins with the same letters, so a plain comparison of
  // beginnings would take its file for one inside the scan path. Each file named in a row with
  // ".." or "scanner" really exists, so a missing file can't be the reason for its silence.
  TTempFolder Base;
  const std::wstring Scan = Base.Path() + L"scan";
  MakeFile(Scan + L"\\good.exe", "x");
  MakeFile(Scan + L"\\sub\\keep.txt", "x");
  MakeFile(Base.Path() + L"etc\\passwd", "x");
  MakeFile(Base.Path() + L"victim\\bad.exe", "x");
  MakeFile(Base.Path() + L"scanner\\bad.exe", "x");
  // Built from a count and a character, since a string made from a literal would end at the NUL
  // and hold nothing.
  const std::wstring Nul(1, L'\0');
  struct {
    std::wstring Name, Folder;
    const char* Logged;  // nullptr: silently outside the scan path
  } Hostile[] = {
      {L"passwd", Scan + L"\\..\\etc", nullptr},
      {L"passwd", Scan + L"\\sub\\..\\..\\etc", nullptr},
      {L"bad.exe", Scan + L"\\..\\victim", nullptr},
      {L"bad.exe", Base.Path() + L"scanner", nullptr},
      {L"CON", Scan, "file name names a device"},
      {L"nul.txt", Scan + L"\\sub", "file name names a device"},
      {L"Com1", Scan, "file name names a device"},
      {L"bad.exe", Scan + Nul + L"\\..\\victim", "control character in the folder"},
      {L"good.exe" + Nul + L"x", Scan, "control character in the file name"},
  };
  // The one good row takes a detour too: "scan\sub\.." leads back to "scan", so it is accepted and
  // reported as "scan\good.exe".
  std::string Sql = ThreatRows(1, 2) + "INSERT INTO FILE_VIEW VALUES ('good.exe', " + Q(Scan + L"\\sub\\..") + ", 1);";
  // All the other rows carry threat 2, so one look at the found set below covers the whole list.
  for (const auto& H : Hostile) Sql += "INSERT INTO FILE_VIEW VALUES (" + Q(H.Name) + ", " + Q(H.Folder) + ", 2);";
  TTestSignatures Signatures(Sql);
  Settings.Pathes.push_back({Scan + L"\\", std::nullopt});
  TFilePathesScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);

  EXPECT_EQ(Run.Texts(), (std::vector<std::wstring>{Scan + L"\\good.exe"}));
  EXPECT_FALSE(FoundSpywares.InSet(2));
  for (const auto& H : Hostile) {
    // A refused row is logged with its reason, then the folder and the name as RowTextForLog shows
    // them. Rows without a reason text are only outside the scan path, and no log line is expected
    // of them.
    if (H.Logged) {
      EXPECT_TRUE(LogLineEndsWith("FilePathes: refused row of threat 2, " + std::string(H.Logged) + ": " +
                                  Narrow(RowTextForLog(H.Folder) + L" " + RowTextForLog(H.Name))))
          << H.Logged;
    }
  }
}

TEST_F(DetectAreas, KnownPathsNeverReportTheBackupStore) {
  const std::wstring Entry = GetDataFolder() + L"backuped\\0\\";
  // CreateDirectoryW makes one level at a time, so "backuped" has to come before the entry inside
  // it.
  CreateDirectoryW((GetDataFolder() + L"backuped").c_str(), nullptr);
  CreateDirectoryW(Entry.c_str(), nullptr);
  WriteFileBytes(Entry + L"bad.exe", "x");
  // Scan paths are compared with case, so an upper-case row needs an upper-case scan path to get
  // past that check. Both rows therefore reach the check for the backup store, which must hold in
  // either spelling.
  std::wstring Upper = Entry;
  CharUpperBuffW(&Upper[0], static_cast<DWORD>(Upper.size()));
  TTestSignatures Signatures(ThreatRows(1, 1) + "INSERT INTO FILE_VIEW VALUES ('bad.exe', " + Q(Entry) + ", 1);" +
                             "INSERT INTO FILE_VIEW VALUES ('bad.exe', " + Q(Upper) + ", 1);");
  Settings.Pathes.push_back({GetDataFolder(), std::nullopt});
  Settings.Pathes.push_back({Upper, std::nullopt});
  TFilePathesScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);
  EXPECT_TRUE(Run.Found.empty());
  EXPECT_FALSE(FoundSpywares.InSet(1));
}

// ---- registry keys ----

TEST_F(DetectAreas, RegistryKeysOnlyOfFoundThreatsUnderTheFirstRootThatHasThem) {
  TSharedTestKey Key;
  // "Both" stands under two roots but is expected once, under HKEY_CURRENT_USER: the search ends
  // at the first root that has the key. "MachineOnly" shows that it goes on to HKEY_LOCAL_MACHINE
  // when the first has nothing.
  Key.Create(HKEY_CURRENT_USER, L"Both");
  Key.Create(HKEY_LOCAL_MACHINE, L"Both");
  Key.Create(HKEY_LOCAL_MACHINE, L"MachineOnly");
  Key.Create(HKEY_CURRENT_USER, L"NotFound");
  const std::wstring P = Key.Path();
  TTestSignatures Signatures(
      ThreatRows(1, 9) +
      "INSERT INTO REG_KEY VALUES (" + Q(P + L"\\Both") + ", 1, 1);"
      "INSERT INTO REG_KEY VALUES (" + Q(P + L"\\MachineOnly") + ", 2, 1);"
      "INSERT INTO REG_KEY VALUES (" + Q(P + L"\\NotFound") + ", 3, 1);"       // threat not found in this scan
      "INSERT INTO REG_KEY VALUES (" + Q(P + L"\\Missing") + ", 1, 1);"        // key not there
      "INSERT INTO REG_KEY VALUES (" + Q(P + L"\\Both") + ", 1, 0);"           // not deletable
      "INSERT INTO REG_KEY VALUES ('', 1, 1);"                                 // would be a whole root
      "INSERT INTO REG_KEY VALUES (NULL, 2, 1);"
      "INSERT INTO REG_KEY VALUES ('\\', 2, 1);");
  // Takes the place of an earlier area's finds. Threat 3 is left out, so its key isn't reported
  // although it exists.
  FoundSpywares.Add(1);
  FoundSpywares.Add(2);
  TRegKeyScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);

  EXPECT_EQ(Run.Texts(), (std::vector<std::wstring>{L"HKEY_CURRENT_USER\\" + P + L"\\Both",
                                                    L"HKEY_LOCAL_MACHINE\\" + P + L"\\MachineOnly"}));
  ASSERT_EQ(Run.Found.size(), 2u);
  EXPECT_EQ(Run.Found[0].Spyware->Name(), L"Threat 1");
  EXPECT_EQ(Run.Found[1].Spyware->Name(), L"Threat 2");
  EXPECT_TRUE(LogHas("refused REG_KEY row of threat 1"));
  EXPECT_TRUE(LogHas("refused REG_KEY row of threat 2"));
  // One progress step per deletable row, and the total counts whole tables.
  ASSERT_EQ(Run.Progress.size(), 7u);
  EXPECT_EQ(Run.Progress[0].Title, L"Scanning registry keys...");
  EXPECT_EQ(Run.Progress[0].Path, L"");
  // Whole-number arithmetic over the 8 rows of the table: the first step gives 100 / 8 = 12, the
  // seventh 700 / 8 = 87. The row that isn't deletable counts in the total but makes no step, so
  // the last position stays below 100.
  EXPECT_EQ(Run.Progress[0].Position, 1 * 100 / 8);
  EXPECT_EQ(Run.Progress[6].Position, 7 * 100 / 8);
}

// Rows that would reach a root, a key the system stands on or another key than they
// show: refused with the row in the log; the threat's own key next to them is found.
TEST_F(DetectAreas, KeyRowsThatReachRootsOrProtectedKeysAreRefused) {
  TSharedTestKey Key;
  // One key and one class id that belong to the threat, so the test also shows that refusing the
  // other rows doesn't stop the area.
  Key.Create(HKEY_CURRENT_USER, L"Own");
  TTestClsid Own;
  const std::wstring Nul(1, L'\0');
  // The reason stands before the row's text in the log line, and the expected ends below are put
  // together from the two.
  const std::string Protected = "the key is or holds a key the system stands on: ";
  const std::string NoClsid = "the clsid is no class id in braces: ";
  struct {
    const wchar_t* Table;
    std::wstring Row;
    std::string Logged;  // the log line's end
  } Hostile[] = {
      {L"REG_KEY", L"Software", Protected + "Software"},
      {L"REG_KEY", L"CLSID", Protected + "CLSID"},
      {L"REG_KEY", L"interface\\", Protected + "interface\\"},
      {L"REG_KEY", L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
       Protected + "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {L"REG_KEY", L" software\\\\MICROSOFT\\ ", Protected + " software\\\\MICROSOFT\\ "},
      {L"REG_KEY", L"Software\\Classes\\CLSID", Protected + "Software\\Classes\\CLSID"},
      {L"REG_KEY", L"SYSTEM\\CurrentControlSet", Protected + "SYSTEM\\CurrentControlSet"},
      {L"REG_KEY", L".DEFAULT\\Software", Protected + ".DEFAULT\\Software"},
      {L"REG_KEY", Nul + L"Software", "control character in the key: <U+0000>Software"},
      {L"REG_KEY", L"\\" + Nul, "control character in the key: \\<U+0000>"},
      {L"CLSID", Nul, NoClsid + "<U+0000>"},
      {L"CLSID", L"..\\..\\Software", NoClsid + "..\\..\\Software"},
      {L"CLSID", Own.Clsid() + Nul + L"x", NoClsid + Narrow(Own.Clsid()) + "<U+0000>x"},
  };
  std::string Sql = ThreatRows(1, 1) + "INSERT INTO REG_KEY VALUES (" + Q(Key.Path() + L"\\Own") + ", 1, 1);" +
                    "INSERT INTO CLSID VALUES (" + Q(Own.Clsid()) + ", 1);";
  // The first letter of the table's name decides the shape of the row: REG_KEY takes a key, a
  // threat and the deletable mark, CLSID only an id and a threat.
  for (const auto& H : Hostile)
    Sql += "INSERT INTO " + Narrow(H.Table) + " VALUES (" + Q(H.Row) + (H.Table[0] == L'R' ? ", 1, 1);" : ", 1);");
  TTestSignatures Signatures(Sql);
  // With threat 1 in the set, every row would be looked up if it were accepted, so a missing
  // threat can't explain the silence.
  FoundSpywares.Add(1);
  TRegKeyScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);

  EXPECT_EQ(Run.Texts(), (std::vector<std::wstring>{L"HKEY_CURRENT_USER\\" + Key.Path() + L"\\Own",
                                                    L"HKEY_CLASSES_ROOT\\CLSID\\" + Own.Clsid()}));
  // The log keeps the row as it was written, with its doubled backslashes and blanks, and shows a
  // NUL as <U+0000>. Checking the line's end also proves that the text wasn't cut off at the NUL.
  for (const auto& H : Hostile)
    EXPECT_TRUE(LogLineEndsWith("RegKeyScan: refused " + Narrow(H.Table) + " row of threat 1: " + H.Logged))
        << H.Logged;
}

TEST_F(DetectAreas, ValueRowsWithAControlCharacterAreRefused) {
  TSharedTestKey Key;
  // Both the named value and the default value exist, so a row cut short at its NUL would have
  // something to find and the test would fail.
  Key.SetString(HKEY_CURRENT_USER, L"", L"V", L"x");
  Key.SetString(HKEY_CURRENT_USER, L"", L"", L"the key's default value");
  const std::wstring Nul(1, L'\0');
  // Cut at the NUL, the first would probe the key's default value, the second the
  // value "V" of the key above.
  auto Row = [](const std::wstring& K, const std::wstring& V) {
    // The last two numbers are the threat and the deletable mark, so all three rows differ only in
    // their key and value.
    return "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(K) + ", " + Q(V) + ", 1, 1);";
  };
  TTestSignatures Signatures(ThreatRows(1, 1) + Row(Key.Path(), Nul + L"V") + Row(Key.Path() + Nul + L"\\Sub", L"V") +
                             Row(Key.Path(), L"V"));
  FoundSpywares.Add(1);
  TRegValueScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);
  // Only the row without a NUL is reported, and only once: had the second row been cut to the
  // key's own path, "V" would be here twice.
  EXPECT_EQ(Run.Texts(), (std::vector<std::wstring>{L"HKEY_CURRENT_USER\\" + Key.Path() + L"|V"}));
  const std::string Why = "RegValueScan: refused row of threat 1: control character in the key or value: ";
  // In the log the key and the value are joined by "|", so it can be seen in which of them the NUL
  // stood.
  EXPECT_TRUE(LogLineEndsWith(Why + Narrow(Key.Path()) + "|<U+0000>V"));
  EXPECT_TRUE(LogLineEndsWith(Why + Narrow(Key.Path()) + "<U+0000>\\Sub|V"));
}

// The key, its value and the class registration all exist and all have rows. Only the empty found
// set keeps them from being reported.
TEST_F(DetectAreas, RegistryAreasReportNothingWhenNoThreatWasFound) {
  TSharedTestKey Key;
  Key.SetString(HKEY_CURRENT_USER, L"", L"Run", L"x");
  TTestClsid Clsid;
  TTestSignatures Signatures(ThreatRows(1, 1) +
                             "INSERT INTO REG_KEY VALUES (" + Q(Key.Path()) + ", 1, 1);"
                             "INSERT INTO CLSID VALUES (" + Q(Clsid.Clsid()) + ", 1);"
                             "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(Key.Path()) + ", 'Run', 1, 1);");
  TRegKeyScanAlgorithm Keys;
  TAreaRecorder KeyRun;
  RunArea(Keys, KeyRun, Settings, FoundSpywares);
  TRegValueScanAlgorithm Values;
  TAreaRecorder ValueRun;
  RunArea(Values, ValueRun, Settings, FoundSpywares);
  EXPECT_TRUE(KeyRun.Found.empty());
  EXPECT_TRUE(ValueRun.Found.empty());
  // Every row is still read.
  EXPECT_EQ(KeyRun.Progress.size(), 2u);
  // Progress follows the rows read, not the finds: one step here for the value, and two above for
  // the REG_KEY row and the CLSID row.
  EXPECT_EQ(ValueRun.Progress.size(), 1u);
}

TEST_F(DetectAreas, ClassIdsOfFoundThreatsWithTheirServerFiles) {
  TTempFolder Dir;
  const std::string Bad = "a class server of threat 5";
  WriteFileBytes(Dir.Path() + L"server.dll", Bad);
  // Six registrations: four with a server path of a different kind, and two without a server,
  // which test only how the rows are judged.
  TTestClsid Listed, ExpandSz, Relative, Unc, Clean, FirstIdWins;
  Listed.SetServer(Dir.Path() + L"server.dll");
  // Starting the search at size - 2 steps over the closing backslash. "C:\T\abc\" has 9
  // characters, the search from position 7 stops at 4, and "abc\" is left, which gives
  // "%TEMP%\abc\server.dll". This needs the test folder to lie directly in %TEMP%.
  ExpandSz.SetServer(L"%TEMP%\\" + Dir.Path().substr(Dir.Path().rfind(L'\\', Dir.Path().size() - 2) + 1) +
                         L"server.dll",
                     REG_EXPAND_SZ);
  Relative.SetServer(L"server.dll");
  Unc.SetServer(L"\\\\127.0.0.1\\share\\server.dll");
  // Ten rows with eight distinct ids. FirstIdWins comes first with threat 2, which isn't in the
  // set, so its later row for threat 1 doesn't help it. The MD5 row ties the server file to threat
  // 5, another threat than the one its class id belongs to.
  TTestSignatures Signatures(
      ThreatRows(1, 9) + "INSERT INTO MD5 VALUES (" + Q(Md5OfText(Bad)) + ", 0, 5);" +
      "INSERT INTO CLSID VALUES (" + Q(Listed.Clsid()) + ", 1);" +
      "INSERT INTO CLSID VALUES (" + Q(ExpandSz.Clsid()) + ", 1);" +
      "INSERT INTO CLSID VALUES (" + Q(Relative.Clsid()) + ", 1);" +
      "INSERT INTO CLSID VALUES (" + Q(Unc.Clsid()) + ", 1);" +
      "INSERT INTO CLSID VALUES (" + Q(Clean.Clsid()) + ", 2);" +      // threat not found
      "INSERT INTO CLSID VALUES (" + Q(FirstIdWins.Clsid()) + ", 2);" +  // judged by its first row
      "INSERT INTO CLSID VALUES (" + Q(FirstIdWins.Clsid()) + ", 1);" +
      "INSERT INTO CLSID VALUES (" + Q(Listed.Clsid()) + ", 3);" +      // listed twice: probed once
      "INSERT INTO CLSID VALUES ('', 1);" + "INSERT INTO CLSID VALUES (NULL, 1);");
  FoundSpywares.Add(1);
  // A relative name must not be looked for in our own current folder.
  wchar_t Previous[MAX_PATH];
  // The test folder holds a server.dll, so as the current folder it would satisfy the relative
  // name if that were looked up there. The old folder is kept because the current folder belongs
  // to the whole process.
  GetCurrentDirectoryW(MAX_PATH, Previous);
  SetCurrentDirectoryW(Dir.Path().c_str());
  TRegKeyScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);
  // Set back before the checks and before Dir goes out of scope, since Windows doesn't delete a
  // folder that is a process's current one.
  SetCurrentDirectoryW(Previous);

  // Each key is followed by its server file where that file is reported. ExpandSz leads to the
  // same server.dll, which appears only once. The relative and the network path give their keys
  // alone.
  EXPECT_EQ(Run.Texts(), (std::vector<std::wstring>{
                             L"HKEY_CLASSES_ROOT\\CLSID\\" + Listed.Clsid(),
                             Dir.Path() + L"server.dll",
                             L"HKEY_CLASSES_ROOT\\CLSID\\" + ExpandSz.Clsid(),
                             L"HKEY_CLASSES_ROOT\\CLSID\\" + Relative.Clsid(),
                             L"HKEY_CLASSES_ROOT\\CLSID\\" + Unc.Clsid(),
                         }));
  ASSERT_EQ(Run.Found.size(), 5u);
  EXPECT_EQ(Run.Found[0].Spyware->Name(), L"Threat 1");
  // The server file goes under the threat its digest names, which does not join the set.
  EXPECT_EQ(Run.Found[1].Spyware->Name(), L"Threat 5");
  EXPECT_FALSE(FoundSpywares.InSet(5));
  EXPECT_TRUE(LogHas("refused CLSID row of threat 1"));
  // One step per distinct clsid ('' and NULL are two); the steps that report done give none.
  EXPECT_EQ(Run.Progress.size(), 8u);
}

// Both keys and both values exist and threat 1 is in the set, so an area that went on after the
// abort would report two items instead of one.
TEST_F(DetectAreas, AbortStopsTheRegistryAreasAfterTheCurrentRow) {
  TSharedTestKey Key;
  Key.Create(HKEY_CURRENT_USER, L"A");
  Key.Create(HKEY_CURRENT_USER, L"B");
  Key.SetString(HKEY_CURRENT_USER, L"A", L"V", L"x");
  Key.SetString(HKEY_CURRENT_USER, L"B", L"V", L"x");
  TTestSignatures Signatures(ThreatRows(1, 1) +
                             "INSERT INTO REG_KEY VALUES (" + Q(Key.Path() + L"\\A") + ", 1, 1);"
                             "INSERT INTO REG_KEY VALUES (" + Q(Key.Path() + L"\\B") + ", 1, 1);"
                             "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(Key.Path() + L"\\A") + ", 'V', 1, 1);"
                             "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(Key.Path() + L"\\B") + ", 'V', 1, 1);");
  FoundSpywares.Add(1);
  TRegKeyScanAlgorithm Keys;
  TAreaRecorder KeyRun;
  // The first row is finished, with its find and its progress step, before the area stops; an
  // abort doesn't take back what was already reported.
  KeyRun.AbortAfterPolls = 1;
  RunArea(Keys, KeyRun, Settings, FoundSpywares);
  EXPECT_EQ(KeyRun.Found.size(), 1u);
  EXPECT_EQ(KeyRun.Progress.size(), 1u);
  TRegValueScanAlgorithm Values;
  TAreaRecorder ValueRun;
  ValueRun.AbortAfterPolls = 1;
  RunArea(Values, ValueRun, Settings, FoundSpywares);
  EXPECT_EQ(ValueRun.Found.size(), 1u);
  EXPECT_EQ(ValueRun.Progress.size(), 1u);
}

// ---- registry values ----

TEST_F(DetectAreas, RegistryValuesOfFoundThreatsUnderTheFirstRootThatHasThem) {
  TSharedTestKey Key;
  Key.SetString(HKEY_CURRENT_USER, L"", L"Both", L"x");
  Key.SetString(HKEY_LOCAL_MACHINE, L"", L"Both", L"x");
  // Despite its name this value stands under both roots, with different data. The row gives no
  // data to compare, so the value's presence under HKEY_CURRENT_USER settles it.
  Key.SetString(HKEY_CURRENT_USER, L"", L"MachineOnly", L"other value here");
  Key.SetString(HKEY_LOCAL_MACHINE, L"", L"MachineOnly", L"x");
  Key.SetString(HKEY_CURRENT_USER, L"Def", L"", L"default value");
  Key.SetString(HKEY_CURRENT_USER, L"", L"Other", L"x");
  // A key that exists without a default value. Its row with the empty value name must find
  // nothing, while the same kind of row for "Def" does.
  Key.Create(HKEY_CURRENT_USER, L"NoDefault");
  const std::wstring P = Key.Path();
  TTestSignatures Signatures(
      ThreatRows(1, 9) +
      "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(P) + ", 'Both', 1, 1);"
      "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(P) + ", 'machineonly', 1, 1);"           // names ignore case here
      "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(P + L"\\Def\\") + ", '', 2, 1);"         // the default value
      "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(P + L"\\NoDefault") + ", '', 2, 1);"     // no default value set
      "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(P) + ", 'Other', 3, 1);"                 // threat not found
      "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(P) + ", 'Both', 1, 0);"                  // not deletable
      "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(P) + ", 'Missing', 1, 1);"
      "INSERT INTO REG_VALUE_VIEW VALUES ('', 'Both', 1, 1);");                          // refused
  FoundSpywares.Add(1);
  FoundSpywares.Add(2);
  TRegValueScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);

  // The report repeats the row's own spelling, not the registry's: "machineonly" in lower case,
  // and "\Def\" with its closing backslash before the empty value name.
  EXPECT_EQ(Run.Texts(), (std::vector<std::wstring>{L"HKEY_CURRENT_USER\\" + P + L"|Both",
                                                    L"HKEY_CURRENT_USER\\" + P + L"|machineonly",
                                                    L"HKEY_CURRENT_USER\\" + P + L"\\Def\\|"}));
  ASSERT_EQ(Run.Found.size(), 3u);
  EXPECT_EQ(Run.Found[2].Spyware->Name(), L"Threat 2");
  EXPECT_TRUE(LogHas("RegValueScan: refused row of threat 1"));
  ASSERT_EQ(Run.Progress.size(), 7u);
  EXPECT_EQ(Run.Progress[0].Title, L"Scanning registry values...");
  // Eight rows, of which seven are deletable, so the last step is at 700 / 8 = 87.
  EXPECT_EQ(Run.Progress[6].Position, 7 * 100 / 8);
}

TEST_F(DetectAreas, RegistryValueMissingUnderTheFirstRootIsLookedForUnderTheNext) {
  TSharedTestKey Key;
  // The key exists under the first root but lacks the value. Finding the key alone must not end
  // the search.
  Key.Create(HKEY_CURRENT_USER);
  Key.SetString(HKEY_LOCAL_MACHINE, L"", L"V", L"x");
  TTestSignatures Signatures(ThreatRows(1, 1) + "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(Key.Path()) +
                             ", 'V', 1, 1);");
  FoundSpywares.Add(1);
  TRegValueScanAlgorithm Area;
  TAreaRecorder Run;
  RunArea(Area, Run, Settings, FoundSpywares);
  EXPECT_EQ(Run.Texts(), (std::vector<std::wstring>{L"HKEY_LOCAL_MACHINE\\" + Key.Path() + L"|V"}));
}

TEST_F(DetectAreas, EmptyTablesGiveNothingAndFullProgress) {
  // Made without rows, so the tables are there but empty. That is an ordinary state and must not
  // fail, unlike the missing database of the next test.
  TTestSignatures Signatures;
  TFilePathesScanAlgorithm Paths;
  TRegKeyScanAlgorithm Keys;
  TRegValueScanAlgorithm Values;
  TAreaRecorder PathRun, KeyRun, ValueRun;
  Settings.Pathes.push_back({L"C:\\", std::nullopt});
  RunArea(Paths, PathRun, Settings, FoundSpywares);
  RunArea(Keys, KeyRun, Settings, FoundSpywares);
  RunArea(Values, ValueRun, Settings, FoundSpywares);
  EXPECT_TRUE(PathRun.Found.empty() && KeyRun.Found.empty() && ValueRun.Found.empty());
  EXPECT_TRUE(PathRun.Progress.empty() && KeyRun.Progress.empty() && ValueRun.Progress.empty());
}

TEST_F(DetectAreas, ADatabaseWithoutTheTablesFailsThePrepare) {
  // DatabaseConnection is shared by the whole program. This makes sure that no connection of an
  // earlier test is still open, or the area would prepare itself on that one.
  ASSERT_EQ(DatabaseConnection, nullptr) << "no database at all";
  TRegKeyScanAlgorithm Keys;
  TAreaRecorder Run;
  EXPECT_ANY_THROW(RunArea(Keys, Run, Settings, FoundSpywares));
}

// ---- the areas in the scan manager's order ----

// The registry areas report only threats that an earlier area of the same scan found.
TEST_F(DetectAreas, RegistryAreasOfAScanFollowTheThreatsItsFileAreasFound) {
  TTempFolder Dir;
  WriteFileBytes(Dir.Path() + L"bad.exe", "x");
  TSharedTestKey Key;
  Key.SetString(HKEY_CURRENT_USER, L"", L"Found", L"x");
  Key.SetString(HKEY_CURRENT_USER, L"", L"NotFound", L"x");
  Key.Create(HKEY_CURRENT_USER, L"FoundKey");
  Key.Create(HKEY_CURRENT_USER, L"NotFoundKey");
  // Threat 3 has a file, a key and a value, threat 4 only a key and a value. All of these exist,
  // so the only thing that sets threat 4 apart is that no file leads to it.
  TTestSignatures Signatures(ThreatRows(3, 4) +
                             "INSERT INTO FILE_VIEW VALUES ('bad.exe', " + Q(Dir.Path()) + ", 3);"
                             "INSERT INTO REG_KEY VALUES (" + Q(Key.Path() + L"\\FoundKey") + ", 3, 1);"
                             "INSERT INTO REG_KEY VALUES (" + Q(Key.Path() + L"\\NotFoundKey") + ", 4, 1);"
                             "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(Key.Path()) + ", 'Found', 3, 1);"
                             "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(Key.Path()) + ", 'NotFound', 4, 1);");
  // The second round changes nothing but the file area, which is off. The registry still holds
  // everything, yet nothing may be reported, since no threat gets into the found set.
  for (bool Files : {true, false}) {
    // This local hides the fixture's Settings. Start takes it over, so each round needs a new one.
    auto Settings = std::make_unique<TScanSettings>();
    Settings->Files = Files;
    Settings->RegKeys = Settings->RegValues = true;
    Settings->Pathes.push_back({Dir.Path(), std::nullopt});
    // Found, Completed and Outcome are declared before the manager and so are destroyed after it;
    // its callbacks refer to them.
    std::vector<TFound> Found;
    bool Completed = false;
    TScanOutcome Outcome;
    auto Manager = TScanManager::Create(ScanAreas());
    Manager->SetOnFound([&](std::unique_ptr<TScanProduct> P, std::shared_ptr<TSpyware> S) {
      Found.push_back({std::move(P), std::move(S)});
    });
    Manager->SetOnCompleted([&](TFilesForReport&, const TScanOutcome& O) {
      Completed = true;
      Outcome = O;
    });
    ASSERT_TRUE(Manager->Start(std::move(Settings)));
    ASSERT_TRUE(PumpUntil([&] { return Completed; }));
    EXPECT_FALSE(Outcome.Failed) << Narrow(Outcome.FailReason);
    // This recorder ran no area. It only lends its Texts() to turn the collected items into
    // comparable text.
    TAreaRecorder Run;
    Run.Found = std::move(Found);
    if (Files) {
      EXPECT_EQ(Run.Texts(), (std::vector<std::wstring>{Dir.Path() + L"bad.exe",
                                                        L"HKEY_CURRENT_USER\\" + Key.Path() + L"\\FoundKey",
                                                        L"HKEY_CURRENT_USER\\" + Key.Path() + L"|Found"}));
      for (const auto& F : Run.Found) EXPECT_EQ(F.Spyware->Name(), L"Threat 3");
    } else {
      EXPECT_TRUE(Run.Found.empty());
    }
  }
}

}  // namespace

namespace {

// One text is put to four checks that ask different things. A plain file name has no separator,
// colon or "..". A usable key has something left besides blanks and backslashes. An absolute local
// path needs a drive letter, ":\" and something after it. The last check also takes a bare drive
// root and a network share, so "C:\" is true only there and for the key.
TEST(SignatureRowChecks, RefuseWhatReachesFurtherThanASignatureMeans) {
  struct TCase {
    const wchar_t* Text;
    bool PlainFileName, UsableKey, AbsoluteLocal, DriveOrShare;
  } Cases[] = {
      {L"bad.exe", true, true, false, false},
      {L"bad..exe", false, true, false, false},
      {L"..", false, true, false, false},
      {L"sub\\bad.exe", false, true, false, false},
      {L"sub/bad.exe", false, true, false, false},
      {L"good.exe:stream", false, true, false, false},
      {L"", false, false, false, false},
      {L"\\", false, false, false, false},
      {L" \\ ", false, false, false, false},
      {L"{0000}", true, true, false, false},
      {L"C:\\Windows\\x.dll", false, true, true, true},
      {L"c:\\x.dll", false, true, true, true},
      {L"C:x.dll", false, true, false, false},
      {L"C:\\", false, true, false, true},
      {L"\\\\server\\share\\x.dll", false, true, false, true},
      {L"\\\\?\\C:\\x.dll", false, true, false, false},
      {L"%SystemRoot%\\x.dll", false, true, false, false},
      {L"1:\\x.dll", false, true, false, false},
      {L"\\\\.\\C:\\", false, true, false, false},
      {L"\\??\\C:\\x.dll", false, true, false, false},
      {L"C:/Windows/x.dll", false, true, false, false},
      {L"\\\\server\\", false, true, false, false},
      {L"\\\\server", false, true, false, false},
  };
  // The checks look at the text alone, so none of these paths has to exist. Forms such as
  // "\\?\C:\x.dll" and "C:/Windows/x.dll" fail both path checks although they name a drive.
  for (const auto& C : Cases) {
    EXPECT_EQ(IsPlainFileName(C.Text), C.PlainFileName) << Narrow(C.Text);
    EXPECT_EQ(IsUsableKeyText(C.Text), C.UsableKey) << Narrow(C.Text);
    EXPECT_EQ(IsAbsoluteLocalPath(C.Text), C.AbsoluteLocal) << Narrow(C.Text);
    EXPECT_EQ(IsDriveOrSharePath(C.Text), C.DriveOrShare) << Narrow(C.Text);
  }
}

}  // namespace

namespace {

// Keys are compared by whole names, without case and without regard to doubled or outer
// backslashes. "Softwareless" is therefore no "Software". Protection covers the listed key and the
// keys above it, not what lies below: "CurrentVersion\Run" is protected, "CurrentVersion\Run\Evil"
// isn't.
TEST(SignatureRowChecks, ProtectedKeysAndWhatHoldsThem) {
  struct {
    const wchar_t* Key;
    bool Protected;
  } Cases[] = {
      {L"Software", true},
      {L"software\\", true},
      {L"\\SOFTWARE\\Microsoft\\Windows\\", true},
      {L"Software\\\\Microsoft", true},
      {L"Software\\Microsoft\\Windows\\CurrentVersion", true},
      {L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx", true},
      {L"Software\\Microsoft\\Windows\\CurrentVersion\\RunServiceOnce", true},
      {L"Software\\Microsoft\\Windows\\CurrentVersion\\policies\\Explorer\\Run", true},
      {L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", true},
      {L"Software\\Policies", true},
      {L"Software\\Classes", true},
      {L"Software\\Classes\\CLSID", true},
      {L"Software\\Classes\\Wow6432Node\\CLSID", true},
      {L"Wow6432Node\\TypeLib", true},
      {L"CLSID", true},
      {L"AppID", true},
      {L"exefile", true},
      {L".DEFAULT", true},
      {L"S-1-5-18\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", true},
      {L"System", true},
      {L"SYSTEM\\CurrentControlSet\\Services", true},
      {L"SYSTEM\\ControlSet001", true},
      {L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Evil", false},
      {L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\{0}", false},
      {L"CLSID\\{00000000-0000-0000-0000-000000000001}", false},
      {L"SYSTEM\\CurrentControlSet\\Services\\evilsvc", false},
      {L"Software\\EvilToolbar", false},
      {L"Softwareless", false},
      {L"Software Co", false},
      {L"exefile\\shell\\open\\command", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(IsProtectedRegistryKey(C.Key), C.Protected) << Narrow(C.Key);
}

TEST(SignatureRowChecks, ClassIdsAddressesFileNamesAndFolders) {
  // Hexadecimal digits of either case are accepted. The refused ones below each break one part of
  // the form: the braces, a digit, the length, a hyphen, or the end of the text.
  for (const wchar_t* Good : {L"{00000000-0000-0000-0000-000000000001}", L"{AbCdEf01-2345-6789-abcd-EF0123456789}"})
    EXPECT_TRUE(IsWellFormedClsid(Good)) << Narrow(Good);
  for (const wchar_t* Bad : {L"", L"{}", L"00000000-0000-0000-0000-000000000001",
                             L"{00000000-0000-0000-0000-00000000000G}", L"{00000000-0000-0000-0000-0000000000001}",
                             L"{00000000-0000-0000-0000-000000000001}\\x", L"{00000000_0000-0000-0000-000000000001}"})
    EXPECT_FALSE(IsWellFormedClsid(Bad)) << Narrow(Bad);

  // The same addresses in the spellings that address parsers take: "127.1" leaves out the middle
  // parts, 0x7f is 127 in hexadecimal, and 0177 is octal, 64 + 56 + 7 = 127. The "::ffff:" forms
  // carry an IPv4 address inside an IPv6 one.
  for (const wchar_t* Own : {L"127.0.0.1", L"127.255.255.254", L"127.1", L"0x7f.0.0.1", L"0177.0.0.1", L"0.0.0.0",
                             L"0", L"::1", L"::", L"0:0:0:0:0:0:0:1", L"::ffff:127.0.0.1", L"::ffff:0.0.0.0",
                             L"::127.0.0.1"})
    EXPECT_TRUE(IsLoopbackOrUnspecifiedAddress(Own)) << Narrow(Own);
  for (const wchar_t* Other : {L"6.6.6.6", L"128.0.0.1", L"10.0.0.1", L"0.0.0.1", L"::2", L"fe80::1", L"::ffff:6.6.6.6",
                               L"", L"localhost", L"127.0.0.1.example", L"1::1"})
    EXPECT_FALSE(IsLoopbackOrUnspecifiedAddress(Other)) << Narrow(Other);

  // A device name counts with any extension and even with a blank before the dot, as in "AUX .x".
  // It must be the whole first part, though: "console.exe", "com10" and "nul2.txt" are ordinary
  // names.
  struct {
    const wchar_t* Name;
    bool Refused;
  } Names[] = {{L"bad.exe", false}, {L"console.exe", false}, {L"com10", false}, {L"nul2.txt", false},
               {L"CON", true},      {L"nul", true},          {L"Con.txt", true}, {L"COM1", true},
               {L"lpt9.log", true}, {L"AUX .x", true},       {L"..", true},      {L"a\\b", true}};
  // The refusal is the reason as text; a null pointer means the name is accepted.
  for (const auto& N : Names) EXPECT_EQ(FileNameRowRefusal(N.Name) != nullptr, N.Refused) << Narrow(N.Name);

  // A folder holds itself and what follows it after a backslash, whether or not its own text ends
  // in one. "C:\scan" thus holds "C:\scan\x" but not "C:\scanner". The folder must stand at the
  // very start of the path, case counts, and an empty folder holds nothing.
  struct {
    const wchar_t* Path;
    const wchar_t* Folder;
    bool In;
  } Paths[] = {
      {L"C:\\scan", L"C:\\scan", true},
      {L"C:\\scan\\x", L"C:\\scan", true},
      {L"C:\\scanner", L"C:\\scan", false},
      {L"C:\\scanner\\x", L"C:\\scan", false},
      {L"C:\\x", L"C:", true},
      {L"C:\\", L"C:", true},
      {L"C:\\x", L"C:\\", true},
      {L"D:\\C:\\x", L"C:", false},
      {L"C:\\Scan\\x", L"C:\\scan", false},
      {L"C:\\x", L"", false},
      {L"C:\\sc", L"C:\\scan", false},
  };
  for (const auto& P : Paths)
    EXPECT_EQ(IsPathInFolder(P.Path, P.Folder), P.In) << Narrow(P.Path) << " in " << Narrow(P.Folder);
}

TEST(SignatureRowChecks, ControlCharactersAreRefusedAndShownInTheLog) {
  const std::wstring Nul(1, L'\0');
  // Besides the NUL and the tab, DEL (0x7F) and the control characters from 0x80 on, here 0x85,
  // are refused. Letters beyond ASCII must pass, as the accented and Japanese ones below do.
  for (const std::wstring& Bad :
       {Nul, Nul + L"Software", std::wstring(L"a\tb"), std::wstring(L"a\x7F"), std::wstring(L"\x85")})
    EXPECT_TRUE(HasControlCharacter(Bad)) << Narrow(RowTextForLog(Bad));
  EXPECT_FALSE(HasControlCharacter(L"C:\\Program Files\\\u00E9t\u00E9 \u65E5\u672C"));
  EXPECT_EQ(RowTextForLog(L"a" + Nul + L"b\x1F"), L"a<U+0000>b<U+001F>");
  // The NUL is at the very end, where a text handled as a C string would look like a correct key.
  EXPECT_NE(RegKeyRowRefusal(L"Software\\Evil" + Nul), nullptr);
  EXPECT_NE(RegValueRowRefusal(L"Software\\Evil", L"v" + Nul), nullptr);
  // The same key would be refused in a key row, because deleting it would take everyone's entries.
  // A value row removes just the one entry, so it is accepted.
  EXPECT_EQ(RegValueRowRefusal(L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Evil"), nullptr)
      << "a value of a Run key is what a threat adds";
  EXPECT_NE(HostsRowRefusal({L"", L"ads" + Nul + L".example", 1}), nullptr);
  EXPECT_EQ(HostsRowRefusal({L"127.0.0.1", L"ads.example", 1}), nullptr) << "a pair row takes only its own line";
  EXPECT_EQ(HostsRowRefusal({L"", L"ads.example", 1}), nullptr);
}

}  // namespace
