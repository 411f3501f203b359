// The folder area on real folder trees under the temporary folder, named by rows
// written with the path macros.
#include <gtest/gtest.h>

#include <algorithm>

#include "AreaRecorder.h"
#include "LinkFixture.h"
#include "TestSignatures.h"
#include "base/Logger.h"
#include "TestSupport.h"
#include "areas/folders/FoldersScanAlgorithm.h"
#include "areas/folders/FoldersScanIterator.h"
#include "areas/folders/FoldersScanProcessor.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"

using namespace vnktest;

namespace {

// Runs the whole folder area against a real tree and a small signature database, then compares
// what it reported with the files made on disk. SetUp seeds two threats, ids 5 and 6, and makes an
// empty, uniquely named folder under the temporary one. A test builds its tree there, adds its
// rows and only then scans, since the finds and progress events it checks are gathered in the
// recorder during that scan. Path macros are set up once for the suite, before a row uses them.
class FoldersAreaTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitPathMacros(); }
  void SetUp() override {
    Db.Exec(
        "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (5, 'ToolbarX', 'Adware', 1);"
        "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (6, 'Other', 'Adware', 1);");
    // The tree lies below the temporary folder, named through its macro.
    Name = L"VarnokelTest" + UniqueName();
    Root = GetTempDir() + L"\\" + Name;
    CreateDirectoryW(Root.c_str(), nullptr);
  }
  void TearDown() override { DeleteTree(Root); }
  // Path is put between single quotes as it stands, so it must hold no apostrophe. A row that
  // needs an SQL expression is inserted through Db.Exec instead.
  void AddRow(const std::wstring& Path, int Id, int Deletable = 1) {
    Db.Exec("INSERT INTO FOLDER VALUES ('" + Narrow(Path) + "', " + std::to_string(Id) + ", " +
            std::to_string(Deletable) + ");");
  }
  void Scan() {
    TFoldersScanAlgorithm Algorithm;
    RunArea(Algorithm, Recorder);
  }
  TTestSignatures Db;
  // Name builds the rows behind %TEMP%, Root the expanded paths expected back; both must mean the
  // same folder.
  std::wstring Name, Root;
  TAreaRecorder Recorder;
};

TEST_F(FoldersAreaTest, FolderThenItsTreeDepthFirstUnderOneRecord) {
  std::wstring Tb = Root + L"\\ToolbarX";
  CreateDirectoryW(Tb.c_str(), nullptr);
  WriteFileBytes(Tb + L"\\a.dll", "a");
  CreateDirectoryW((Tb + L"\\data").c_str(), nullptr);
  WriteFileBytes(Tb + L"\\data\\b.dat", "b");
  CreateDirectoryW((Tb + L"\\empty").c_str(), nullptr);
  AddRow(L"%TEMP%\\" + Name + L"\\ToolbarX", 5);
  AddRow(L"%TEMP%\\" + Name + L"\\Missing", 6);
  // Names the existing folder under the other threat, so reading this row would report the tree a
  // second time.
  AddRow(L"%TEMP%\\" + Name + L"\\ToolbarX", 6, 0);  // not deletable: not read, but counted
  Scan();
  std::vector<std::wstring> D = Recorder.Descriptions();
  ASSERT_EQ(D.size(), 5u);
  EXPECT_EQ(D[0], Tb);
  // Listing order is the file system's; a folder's contents follow it at once.
  auto Data = std::find(D.begin(), D.end(), Tb + L"\\data");
  ASSERT_NE(Data, D.end());
  // "data" could be the last entry if its contents did not follow it; this stops the test before
  // the end is dereferenced.
  ASSERT_NE(Data + 1, D.end());
  EXPECT_EQ(*(Data + 1), Tb + L"\\data\\b.dat");
  // The first entry is left out of the sort because its place, the folder before its contents, is
  // part of what is tested.
  std::vector<std::wstring> Sorted(D.begin() + 1, D.end());
  std::sort(Sorted.begin(), Sorted.end());
  EXPECT_EQ(Sorted, (std::vector<std::wstring>{Tb + L"\\a.dll", Tb + L"\\data", Tb + L"\\data\\b.dat",
                                               Tb + L"\\empty"}));
  // Compares the pointers, not the names: the whole tree must hang on one and the same record.
  for (const TFound& F : Recorder.Found) EXPECT_EQ(F.Spyware, Recorder.Found[0].Spyware);
  EXPECT_EQ(Recorder.Found[0].Spyware->Name(), L"ToolbarX");
  EXPECT_EQ(Recorder.Found[0].Item->ClassName(), L"TFolderProduct");
  EXPECT_EQ(std::find_if(Recorder.Found.begin(), Recorder.Found.end(),
                         [&](const TFound& F) { return F.Item->GetDescription() == Tb + L"\\a.dll"; })
                ->Item->ClassName(),
            L"TFileProduct");
  // The missing folder: one event with the "..." title and no path, at 2 of 3 rows.
  ASSERT_FALSE(Recorder.Progress.empty());
  const TProgressRecord& Last = Recorder.Progress.back();
  EXPECT_EQ(Last.Title, L"Scanning folders...");
  EXPECT_EQ(Last.Path, L"");
  // Integer division gives 66. Were the undeletable row left out of the total, two of two rows
  // would give 100.
  EXPECT_EQ(Last.Position, 2 * 100 / 3);
  EXPECT_EQ(Recorder.Progress[0].Title, L"Scanning folders: ");
  EXPECT_EQ(Recorder.Progress[0].Path, Tb);
}

// The item carries the row's path as expanded, not a rewritten form: it is what the
// user sees and what the solve list keeps.
TEST_F(FoldersAreaTest, FolderItemKeepsTheExpandedRowPath) {
  CreateDirectoryW((Root + L"\\ToolbarX").c_str(), nullptr);
  // Five spellings that Windows resolves to the one folder made above: trailing backslash, forward
  // slash, trailing dot, trailing space, and a step through "sub", which need not exist because
  // ".." is resolved in the text of the path.
  const std::wstring Rows[] = {L"\\ToolbarX\\", L"/ToolbarX", L"\\ToolbarX.", L"\\ToolbarX ",
                               L"\\sub\\..\\ToolbarX"};
  for (const std::wstring& Row : Rows) {
    SCOPED_TRACE(Narrow(Row));
    // Leaves one row per turn, so the single find expected below can only come from the spelling
    // under test.
    Db.Exec("DELETE FROM FOLDER;");
    AddRow(L"%TEMP%\\" + Name + Row, 5);
    TAreaRecorder Run;
    TFoldersScanAlgorithm Algorithm;
    RunArea(Algorithm, Run);
    ASSERT_EQ(Run.Found.size(), 1u);
    EXPECT_EQ(Run.Found[0].Item->GetDescription(), Root + Row);
    ASSERT_FALSE(Run.Progress.empty());
    EXPECT_EQ(Run.Progress[0].Path, Root + Row);
  }
}

TEST_F(FoldersAreaTest, RowsThatNameTooMuchAreRefusedAndLogged) {
  TTempDataFolder Data;
  InitLog(true);
  for (const wchar_t* Row : {L"%TEMP%", L"%TEMP%\\", L"%SYSTEMROOT%", L"%PROGRAMFILES%", L"C:\\", L"",
                             L"%CONTROLS%\\x", L"relative\\folder", L"%TEMP%\\..", L"%temp%\\x",
                             L"\\\\server\\share\\x"})
    AddRow(Row, 6);
  Scan();
  InitLog(false);
  EXPECT_TRUE(Recorder.Found.empty());
  EXPECT_TRUE(Recorder.Progress.empty()) << "a refused row is no candidate";
  std::vector<std::string> Lines = SplitLines(ReadFileBytes(GetLogFileName()));
  size_t Refused = std::count_if(Lines.begin(), Lines.end(), [](const std::string& L) {
    return L.find("Folder signature refused") != std::string::npos;
  });
  // One line for each of the eleven rows above, so a row dropped without a word in the log fails
  // the test too.
  EXPECT_EQ(Refused, 11u);
}

// Rows that name or hold a system folder however they are written: refused with the
// row in the log; the threat's own folder next to them is still reported.
TEST_F(FoldersAreaTest, RowsThatHoldASystemFolderAreRefused) {
  TTempDataFolder Data;
  InitLog(true);
  const std::wstring Own = Root + L"\\ToolbarX";
  CreateDirectoryW(Own.c_str(), nullptr);
  WriteFileBytes(Own + L"\\a.dll", "a");
  // The 8.3 names of two system folders; the path through the fixture's link to the
  // root of drive C: (a real folder on the way, not a link itself).
  auto ShortName = [](const std::wstring& Path) {
    wchar_t Buf[MAX_PATH];
    DWORD Len = GetShortPathNameW(Path.c_str(), Buf, MAX_PATH);
    // A result of MAX_PATH or more is the size the buffer would have needed, not a length written,
    // so it counts as failure like 0.
    return Len && Len < MAX_PATH ? std::wstring(Buf, Len) : std::wstring();
  };
  const std::wstring ShortProgramFiles = ShortName(GetProgramFilesDir());
  const std::wstring ShortProgramData = ShortName(GetCommonAppDataDir());
  ASSERT_FALSE(ShortProgramFiles.empty());
  // On a volume without 8.3 names the call gives the long path back, and the short rows would then
  // prove nothing.
  ASSERT_NE(ShortProgramFiles, GetProgramFilesDir());
  ASSERT_NE(ShortProgramData, GetCommonAppDataDir());
  const std::wstring Up = L"C:\\VarnokelTestLinks\\up";
  ASSERT_NE(GetFileAttributesW(Up.c_str()), INVALID_FILE_ATTRIBUTES) << "the link fixture is missing";
  ASSERT_TRUE(GetFileAttributesW(Up.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  const std::wstring ViaLink = Up + GetCommonAppDataDir().substr(2);  // C:\...\up\ProgramData
  // Both bits are tested at once: a missing path yields all bits set and a link has the reparse
  // bit, so only a real folder passes.
  ASSERT_EQ(GetFileAttributesW(ViaLink.c_str()) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  const std::wstring AppDataParent = GetAppDataDir().substr(0, GetAppDataDir().rfind(L'\\'));
  // Closes the SQL literal, joins a NUL character and opens the literal again, so the statement
  // text itself holds no NUL.
  const std::string Nul = "' || char(0) || '";
  struct {
    std::string Sql;  // an SQL text expression
    std::wstring Row;
    const char* Why;
  } Hostile[] = {
      {"'%APPDATA%\\..'", L"%APPDATA%\\..", "holds it"},
      {"'%PROFILE%\\..'", L"%PROFILE%\\..", "holds it"},
      {"'%COMMON_DOCUMENTS%\\..'", L"%COMMON_DOCUMENTS%\\..", "holds it"},
      {"'" + Narrow(ShortProgramFiles) + "'", ShortProgramFiles, "holds it"},
      {"'" + Narrow(ShortProgramData) + "\\'", ShortProgramData + L"\\", "holds it"},
      {"'" + Narrow(ViaLink) + "'", ViaLink, "holds it"},
      {"'" + Narrow(AppDataParent) + "\\" + Nul + "\\Roaming\\x'", AppDataParent + L"\\<U+0000>\\Roaming\\x",
       "control character"},
      // The product's own data: settings, database, lists and the backup store.
      {"'" + Narrow(Data.Path()) + "backuped'", Data.Path() + L"backuped", "data folder"},
      {"'" + Narrow(Up + Data.Path().substr(2)) + "backuped'", Up + Data.Path().substr(2) + L"backuped",
       "data folder"},
  };
  AddRow(L"%TEMP%\\" + Name + L"\\ToolbarX", 5);
  for (const auto& H : Hostile) Db.Exec("INSERT INTO FOLDER VALUES (" + H.Sql + ", 6, 1);");
  Scan();
  InitLog(false);
  EXPECT_EQ(Recorder.Descriptions(), (std::vector<std::wstring>{Own, Own + L"\\a.dll"}));
  const std::string Log = ReadFileBytes(GetLogFileName());
  for (const auto& H : Hostile) {
    // The colon before and the line end after make the whole row match, so a row that merely
    // begins alike is not taken for it.
    const size_t At = Log.find(": " + Narrow(H.Row) + "\r\n");
    ASSERT_NE(At, std::string::npos) << Narrow(H.Row);
    // Start of the log line. On the first line rfind gives npos, and adding 1 wraps it to 0.
    const size_t Line = Log.rfind("\n", At) + 1;
    EXPECT_NE(Log.substr(Line, At - Line).find(std::string("Folder signature refused, ")), std::string::npos);
    // The reason is sought only in the text before the row, so words within the path cannot
    // satisfy it.
    EXPECT_NE(Log.substr(Line, At - Line).find(H.Why), std::string::npos) << Narrow(H.Row);
  }
}

TEST_F(FoldersAreaTest, AbortInsideATreeAndEmptyTable) {
  Scan();
  EXPECT_TRUE(Recorder.Found.empty());
  EXPECT_TRUE(Recorder.Progress.empty());

  for (int i = 0; i < 5; ++i) WriteFileBytes(Root + L"\\f" + std::to_wstring(i), "x");
  AddRow(L"%TEMP%\\" + Name, 5);
  // A second, equal row shows that the abort ends the whole scan: a full run would find the folder
  // and five files twice, twelve in all.
  AddRow(L"%TEMP%\\" + Name, 5);
  TAreaRecorder Aborting;
  Aborting.AbortAfterPolls = 2;
  TFoldersScanAlgorithm Algorithm;
  RunArea(Algorithm, Aborting);
  EXPECT_EQ(Aborting.Found.size(), 3u) << "the folder and two files, then the abort";
}

TEST_F(FoldersAreaTest, LinksAreReportedButNotEntered) {
  // Without the fixture's links the test fails: it would show nothing.
  ASSERT_NO_FATAL_FAILURE(AssertToolbarLinks());
  const std::wstring Linked = kLinkedToolbar;
  // The fixture's path ends in a backslash, which the expected descriptions do not have.
  const std::wstring Tb = Linked.substr(0, Linked.size() - 1);
  AddRow(Tb, 5);
  Scan();
  std::vector<std::wstring> D = Recorder.Descriptions();
  // The folder, its file and the two links; anything listed through a link would raise the count.
  ASSERT_EQ(D.size(), 4u);
  EXPECT_EQ(D[0], Tb);
  std::sort(D.begin() + 1, D.end());
  EXPECT_EQ(D, (std::vector<std::wstring>{Tb, Tb + L"\\a.dll", Tb + L"\\link", Tb + L"\\loop"}));
  for (const TFound& F : Recorder.Found) {
    // Every find but the file must be a folder item, the two links included.
    if (F.Item->GetDescription() != Tb + L"\\a.dll") {
      EXPECT_EQ(F.Item->ClassName(), L"TFolderProduct");
    }
  }
}

}  // namespace
