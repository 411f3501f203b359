/*
 * Checks three path helpers: a file test that keeps off drives A: and B:, a listing of direct
 * subfolders, and the shortening of a path for display. The first two run on temporary folders
 * with known content, and the listing also on the Windows folder. The shortening is pure text
 * work, so its paths need not exist.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/AppFolders.h"
#include "TestSupport.h"
#include "system/FileUtils.h"
#include "system/SpecialFolders.h"

using namespace vnktest;

namespace {

// Folder listings come in no promised order, so both sides are sorted before they are compared.
std::vector<std::wstring> Sorted(std::vector<std::wstring> V) {
  std::sort(V.begin(), V.end());
  return V;
}

}  // namespace

TEST(FileExistsNoFloppy, Cases) {
  TTempFolder Dir;
  const std::wstring File = Dir.Path() + L"solve.dat";
  WriteFileBytes(File, "x");
  struct {
    std::wstring Name;
    bool Exists;
  } Cases[] = {
      {File, true},
      {Dir.Path() + L"restore.dat", false},
      {Dir.Path(), false},  // a folder is not a file
      {L"", false},
      {L"C:", false},
      {L"A:\\solve.dat", false},
      {L"B:\\solve.dat", false},
      {L"a:\\solve.dat", false},  // never touches the floppy drives, whatever the case
      {L"b:\\solve.dat", false},
      {L"B:", false},
  };
  for (auto& C : Cases) EXPECT_EQ(FileExistsNoFloppy(C.Name), C.Exists) << Narrow(C.Name);

  // Only the drives are avoided, not every name that begins with their letters.
  WriteFileBytes(Dir.Path() + L"Backup.dat", "x");
  wchar_t Cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, Cwd);
  // A bare name is resolved against the current folder, so the test moves there. It must move back
  // before Dir goes, as Windows won't remove a folder that is some process's current one.
  ASSERT_TRUE(SetCurrentDirectoryW(Dir.Path().c_str()));
  EXPECT_TRUE(FileExistsNoFloppy(L"Backup.dat"));
  SetCurrentDirectoryW(Cwd);
}

class FolderFixture : public ::testing::Test {
protected:
  void MakeFolder(const std::wstring& Name, DWORD Attributes = 0) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(CreateDirectoryW((Dir.Path() + Name).c_str(), nullptr));
    if (Attributes) SetFileAttributesW((Dir.Path() + Name).c_str(), Attributes);
  }
  void MakeFile(const std::wstring& Name, DWORD Attributes = 0) {
    WriteFileBytes(Dir.Path() + Name, "data");
    if (Attributes) SetFileAttributesW((Dir.Path() + Name).c_str(), Attributes);
  }
  TTempFolder Dir;  // ends in a backslash
};

TEST_F(FolderFixture, ListSubfolders) {
  MakeFolder(L"one");
  MakeFolder(L"Hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  MakeFile(L"file.txt");
  MakeFolder(L"one\\nested");
  // Hidden and system folders count, while files and deeper levels such as one\nested do not. Each
  // entry is a full path ending in a backslash.
  const std::vector<std::wstring> Expected = Sorted({Dir.Path() + L"Hidden\\", Dir.Path() + L"one\\"});
  // The folder is given with and without its trailing backslash, and both must give the same list
  // without a doubled separator.
  for (std::wstring Folder : {Dir.Path(), Dir.Path().substr(0, Dir.Path().size() - 1)}) {
    std::vector<std::wstring> List{L"kept"};
    ListSubfolders(Folder, List);
    ASSERT_FALSE(List.empty());
    EXPECT_EQ(List.front(), L"kept");  // only appends
    List.erase(List.begin());
    EXPECT_EQ(Sorted(List), Expected);
  }
  // A missing folder and a file in place of a folder both add nothing.
  std::vector<std::wstring> None;
  ListSubfolders(Dir.Path() + L"missing", None);
  ListSubfolders(Dir.Path() + L"file.txt", None);
  EXPECT_TRUE(None.empty());
}

TEST(ListSubfolders, WindowsFolder) {
  std::vector<std::wstring> List;
  ListSubfolders(GetWindowsDir(), List);
  const std::wstring System = GetSystemDir() + L"\\";
  // GetSystemDir and the listing may spell the folder in different letter case.
  EXPECT_NE(std::find_if(List.begin(), List.end(), [&](const std::wstring& S) { return _wcsicmp(S.c_str(), System.c_str()) == 0; }),
            List.end());
  for (const auto& S : List) EXPECT_EQ(S.back(), L'\\');
}

TEST(MinimizePath, Cases) {
  const std::wstring Oledb = L"C:\\Program Files\\Common Files\\System\\Ole DB\\Shared Components\\Data Links\\oledb32r.dll";
  const std::wstring Exact = L"C:\\" + std::wstring(65, L'x') + L"\\y.txt";  // 74 = 71 + 3 characters
  // A path is left whole up to MaxLen + 3 characters: Exact has 74 and stays, one more character
  // and it is shortened. Folders in the middle give way to "...", as in the first case, where 85
  // characters become 69. The file name is never cut, so a result can exceed the limit:
  // "...\x.txt" has 9 characters for a limit of 3. A limit of zero or less gives an empty string.
  struct {
    std::wstring Path;
    int MaxLen;
    std::wstring Result;
  } Cases[] = {
      {Oledb, 71, L"C:\\Program Files\\...\\Ole DB\\Shared Components\\Data Links\\oledb32r.dll"},
      {L"C:\\a\\b\\c\\d\\e.txt", 10, L"C:\\...\\e.txt"},
      {L"C:\\Windows\\System32\\drivers\\etc\\hosts", 20, L"C:\\...\\drivers\\hosts"},
      {L"C:\\x.txt", 3, L"...\\x.txt"},
      // The first pass is enough when it fits.
      {L"C:\\aa\\bbbbbbbbbb\\cc\\d.txt", 18, L"C:\\aa\\...\\cc\\d.txt"},
      {Exact, 71, Exact},
      {Exact + L"z", 71, L"C:\\...\\y.txtz"},
      {Oledb, 0, L""},
      {L"C:\\x", 0, L""},
      {L"C:\\x", -5, L""},
      {L"", 10, L""},
  };
  for (auto& C : Cases) EXPECT_EQ(MinimizePath(C.Path, C.MaxLen), C.Result) << Narrow(C.Path) << " " << C.MaxLen;
}

TEST(MinimizePath, LongPathIsCutFirst) {
  // 2000 characters: only the first 1024 count, so the cut piece is the "file name",
  // and the folders from the root fill the room before it.
  std::wstring Path = L"C:";
  while (Path.size() < 2000) Path += L"\\folder";
  // The cut falls on a folder's end, since 1024 = 2 + 146 * 7, so Tail is "\folder", 7 characters
  // long.
  const std::wstring Cut = Path.substr(0, 1024);
  const std::wstring Tail = Cut.substr(Cut.find_last_of(L'\\'));
  std::wstring Short = MinimizePath(Path, 71);
  EXPECT_EQ(Short.substr(0, 10), L"C:\\folder\\");
  // Guards the subtraction in the next line, which would wrap around for a shorter result.
  ASSERT_GT(Short.size(), Tail.size());
  EXPECT_EQ(Short.substr(Short.size() - Tail.size()), Tail);
  // With a Tail of 7 characters the result must stay below 71 + 7 + 8 = 86, far from the 1024 that
  // went in.
  EXPECT_LT(Short.size(), 71u + Tail.size() + 8u);
}
