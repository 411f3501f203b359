/*
 * Checks how Windows folders are looked up and brought to one form, and how macros such as %TEMP%
 * in a path are replaced by them. InitPathMacros fills the process-wide PathMacroValues, which run
 * parallel to PathMacroNames, and ExpandPathMacros reads both. Tests that change the values must
 * therefore put them back, or later tests would see them. Several expectations hold only on a
 * standard setup on drive C:.
 */
#include <gtest/gtest.h>
#include <shlobj.h>

#include "TestSupport.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"

using namespace vnktest;

namespace {

// Windows paths ignore letter case, so both sides of a comparison are raised to upper case first.
// The string is changed in its own buffer, which suits an empty one too, as the length is then 0.
std::wstring Upper(std::wstring S) {
  CharUpperBuffW(&S[0], static_cast<DWORD>(S.size()));
  return S;
}

// Absolute, no trailing backslash except on a drive root.
void ExpectNormalForm(const std::wstring& Path, const std::string& What) {
  SCOPED_TRACE(What + ": " + Narrow(Path));
  // Empty stands for a folder that isn't available, which is a valid answer with no form to check.
  if (Path.empty()) return;
  // A path that comes back unchanged is already absolute and has no "." or ".." left in it.
  EXPECT_EQ(Path, GetFullPath(Path));
  if (Path.size() == 3 && Path[1] == L':')
    EXPECT_EQ(Path.back(), L'\\');
  else
    EXPECT_NE(Path.back(), L'\\');
  // Rejects a leading blank or control character.
  EXPECT_GT(Path.front(), L' ');
}

}  // namespace

TEST(NormalizeFolderPath, Cases) {
  // At most one trailing backslash goes, and letter case is kept. "C:\" keeps its backslash
  // because "C:" alone would mean the current folder on that drive.
  struct {
    const wchar_t* In;
    const wchar_t* Out;
  } Cases[] = {
      {L"C:\\", L"C:\\"},
      {L"c:\\", L"c:\\"},
      {L"C:\\Windows\\", L"C:\\Windows"},
      {L"C:\\Windows", L"C:\\Windows"},
      {L"C:\\Windows\\\\", L"C:\\Windows\\"},  // one backslash only
      {L"\\\\server\\share\\", L"\\\\server\\share"},
      {L"", L""},
  };
  for (auto& C : Cases) EXPECT_EQ(NormalizeFolderPath(C.In), C.Out) << Narrow(C.In);
}

TEST(GetFullPath, AbsoluteRelativeAndTooLong) {
  EXPECT_EQ(GetFullPath(L"C:\\a\\..\\b\\.\\c"), L"C:\\b\\c");
  wchar_t Cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, Cwd);
  EXPECT_EQ(Upper(GetFullPath(L"name.txt")), Upper(NormalizeFolderPath(Cwd) + L"\\name.txt"));
  // A full path of 4096 characters is handed back as it was given.
  std::wstring Long = L"C:\\" + std::wstring(4093, L'x');  // 4096 characters
  EXPECT_EQ(GetFullPath(Long), Long);
  // The limit applies to the result and not to the input: Fits with "\..\y" added has 4100
  // characters, yet it resolves to the 4 of "C:\y".
  std::wstring Fits = L"C:\\" + std::wstring(4092, L'x');  // 4095 characters
  EXPECT_EQ(GetFullPath(Fits + L"\\..\\" + L"y"), Fits.substr(0, 3) + L"y");
}

TEST(SpecialFolders, SystemFoldersInNormalForm) {
  wchar_t Buf[MAX_PATH];
  GetWindowsDirectoryW(Buf, MAX_PATH);
  EXPECT_EQ(GetWindowsDir(), NormalizeFolderPath(Buf));
  GetSystemDirectoryW(Buf, MAX_PATH);
  EXPECT_EQ(GetSystemDir(), NormalizeFolderPath(Buf));
  GetTempPathW(MAX_PATH, Buf);
  std::wstring Temp = Buf;
  ASSERT_EQ(Temp.back(), L'\\');
  // GetTempPathW ends its answer in a backslash, which must be gone from GetTempDir: "C:\Temp\"
  // gives "C:\Temp". Only a drive root of 3 characters keeps it.
  EXPECT_EQ(GetTempDir(), Temp.size() == 3 ? Temp : Temp.substr(0, Temp.size() - 1));
  ExpectNormalForm(GetTempDir(), "temp");
  EXPECT_FALSE(GetWindowsDir().empty());
  EXPECT_FALSE(GetSystemDir().empty());
}

TEST(SpecialFolders, RegistryFolders) {
  // These fixed paths assume Windows on drive C: with the standard folder names.
  EXPECT_EQ(Upper(GetProgramFilesDir()), L"C:\\PROGRAM FILES");
  EXPECT_EQ(Upper(GetCommonFilesDir()), L"C:\\PROGRAM FILES\\COMMON FILES");
}

TEST(SpecialFolders, ShellFoldersJudgedByResult) {
  // The control-panel folder has no path, whatever the shell leaves in the buffer.
  EXPECT_EQ(GetControlsDir(), L"");
  EXPECT_EQ(GetShellFolder(CSIDL_CONTROLS), L"");
  EXPECT_EQ(GetShellFolder(0x7E), L"");  // no such folder id
  EXPECT_EQ(Upper(GetCommonDocumentsDir()), L"C:\\USERS\\PUBLIC\\DOCUMENTS");
  wchar_t Buf[MAX_PATH];
  // The shell is asked directly, so the expected value doesn't come from the code under test.
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Buf), S_OK);
  EXPECT_EQ(GetAppDataDir(), NormalizeFolderPath(Buf));
}

class PathMacrosTest : public ::testing::Test {
protected:
  // The values are process-wide: every test starts from, and leaves, a fresh set.
  void SetUp() override { InitPathMacros(); }
  void TearDown() override { InitPathMacros(); }
  // Finds a value by its macro's name, so tests need not know its index. An unknown name fails the
  // test but doesn't stop it, and the caller goes on with an empty string.
  static std::wstring Value(const wchar_t* Macro) {
    for (int i = 0; i < PathMacroCount; ++i)
      if (std::wstring(PathMacroNames[i]) == Macro) return PathMacroValues[i];
    ADD_FAILURE() << "no macro " << Narrow(Macro);
    return std::wstring();
  }
};

TEST_F(PathMacrosTest, ValuesFollowTheTable) {
  using TGetter = std::wstring (*)();
  // The order is part of the check, because expansion follows it and the tests below set values by
  // index. Too many rows would not compile. Too few would leave null entries, and the loop would
  // call a null getter.
  const std::pair<const wchar_t*, TGetter> Table[PathMacroCount] = {
      {L"%PROGRAMFILES%", GetProgramFilesDir},     {L"%COOKIES%", GetCookiesDir},
      {L"%FAVORITES%", GetFavoritesDir},           {L"%COMMON_FAVORITES%", GetCommonFavoritesDir},
      {L"%STARTMENU%", GetStartMenuDir},           {L"%PROGRAMS%", GetProgramsDir},
      {L"%DESKTOP%", GetDesktopDir},               {L"%COMMON_APPDATA%", GetCommonAppDataDir},
      {L"%STARTUP%", GetStartupDir},               {L"%APPDATA%", GetAppDataDir},
      {L"%COMMON_FILES%", GetCommonFilesDir},      {L"%LOCAL_APPDATA%", GetLocalAppDataDir},
      {L"%PROFILE%", GetProfileDir},               {L"%COMMON_PROGRAMS%", GetCommonProgramsDir},
      {L"%COMMON_STARTMENU%", GetCommonStartMenuDir}, {L"%PERSONAL%", GetPersonalDir},
      {L"%CONTROLS%", GetControlsDir},             {L"%COMMON_DESKTOP%", GetCommonDesktopDir},
      {L"%SYSTEMROOT%", GetWindowsDir},            {L"%COMMON_DOCUMENTS%", GetCommonDocumentsDir},
      {L"%COMMON_STARTUP%", GetCommonStartupDir},  {L"%TEMP%", GetTempDir},
      {L"%SYSTEM%", GetSystemDir}};
  for (int i = 0; i < PathMacroCount; ++i) {
    EXPECT_STREQ(PathMacroNames[i], Table[i].first);
    // The getter is called afresh, so this also shows that InitPathMacros stored each folder under
    // the right name.
    EXPECT_EQ(PathMacroValues[i], Table[i].second()) << Narrow(Table[i].first);
    ExpectNormalForm(PathMacroValues[i], Narrow(PathMacroNames[i]));
  }
  // Every folder but the control panel's exists in a standard setup.
  for (int i = 0; i < PathMacroCount; ++i)
    EXPECT_EQ(PathMacroValues[i].empty(), std::wstring(PathMacroNames[i]) == L"%CONTROLS%") << Narrow(PathMacroNames[i]);
}

TEST_F(PathMacrosTest, Expand) {
  const std::wstring Sys = Value(L"%SYSTEM%"), Pf = Value(L"%PROGRAMFILES%"), Win = Value(L"%SYSTEMROOT%");
  // An empty value would make ExpandPathMacros refuse the path, and the expected texts below would
  // be wrong.
  ASSERT_FALSE(Sys.empty());
  // Used tells whether the path can be used, not whether a macro was replaced: plain paths and
  // unknown macros give true and stay as they are. One macro without a folder spoils the whole
  // path, even beside a good one as in "%SYSTEM%\%CONTROLS%", and the path is emptied.
  struct {
    std::wstring In;
    bool Used;
    std::wstring Out;
  } Cases[] = {
      {L"%SYSTEM%\\drivers\\etc\\hosts", true, Sys + L"\\drivers\\etc\\hosts"},
      {L"%PROGRAMFILES%\\a;%PROGRAMFILES%\\b", true, Pf + L"\\a;" + Pf + L"\\b"},
      {L"%SYSTEMROOT%\\x\\%SYSTEM%", true, Win + L"\\x\\" + Sys},
      {L"%ProgramFiles%\\x", true, L"%ProgramFiles%\\x"},  // case-sensitive
      {L"%system%", true, L"%system%"},
      {L"C:\\plain\\path", true, L"C:\\plain\\path"},
      {L"%UNKNOWN%\\x", true, L"%UNKNOWN%\\x"},
      {L"", true, L""},
      // A folder that does not exist here must not turn into "\x" at the drive's root.
      {L"%CONTROLS%\\x.cpl", false, L""},
      {L"%SYSTEM%\\%CONTROLS%", false, L""},
  };
  for (auto& C : Cases) {
    // ExpandPathMacros rewrites its argument, so it works on a copy and C.In stays whole for the
    // failure message.
    std::wstring Path = C.In;
    EXPECT_EQ(ExpandPathMacros(Path), C.Used) << Narrow(C.In);
    EXPECT_EQ(Path, C.Out) << Narrow(C.In);
  }
}

TEST_F(PathMacrosTest, EmptyAndPresentFolders) {
  // A folder that is missing on this computer (here: made empty) disqualifies only the
  // paths that use its macro.
  PathMacroValues[9] = L"";  // %APPDATA%
  // Set by hand so that the results don't depend on this computer. TearDown gathers the real
  // values again.
  PathMacroValues[21] = L"C:\\T";  // %TEMP%
  std::wstring Missing = L"%APPDATA%\\evil\\x.dll", Present = L"%TEMP%\\evil\\x.dll";
  EXPECT_FALSE(ExpandPathMacros(Missing));
  EXPECT_EQ(Missing, L"");
  EXPECT_TRUE(ExpandPathMacros(Present));
  EXPECT_EQ(Present, L"C:\\T\\evil\\x.dll");
  // A value holding another macro's text is not expanded again in the same pass
  // beyond the table order.
  PathMacroValues[0] = L"C:\\%TEMP%";  // %PROGRAMFILES% comes before %TEMP%
  std::wstring Chained = L"%PROGRAMFILES%\\y";
  EXPECT_TRUE(ExpandPathMacros(Chained));
  // Macros are replaced in table order: index 0 turns the path into "C:\%TEMP%\y", and index 21,
  // reached later, turns that into "C:\C:\T\y". Were %TEMP% earlier in the table, its text would
  // remain.
  EXPECT_EQ(Chained, L"C:\\C:\\T\\y");
}

TEST(PathMacros, NothingExpandsBeforeInit) {
  // Values not yet gathered are unknown folders: no path with a macro is usable.
  auto Saved = PathMacroValues;
  for (auto& V : PathMacroValues) V.clear();
  std::wstring Path = L"%SYSTEM%\\x";
  EXPECT_FALSE(ExpandPathMacros(Path));
  std::wstring Plain = L"C:\\x";
  // A path without macros needs no values, so it stays usable even now.
  EXPECT_TRUE(ExpandPathMacros(Plain));
  PathMacroValues = Saved;
}
