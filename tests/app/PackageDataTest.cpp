// A start of the scanner takes the package's data files (data\ beside the program)
// into a data folder that lacks them, and never replaces one the data folder has. A copy
// keeps its package file's time: a database is as old as the archive it came from, and an
// update downloaded before the start is newer than the package's database.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "TestSupport.h"
#include "app/AppEntry.h"

using namespace vnktest;

namespace {

std::set<std::wstring> Names(const std::wstring& Folder) {
  std::set<std::wstring> Found;
  WIN32_FIND_DATAW Entry;
  HANDLE Find = FindFirstFileW((Folder + L"*").c_str(), &Entry);
  if (Find == INVALID_HANDLE_VALUE) return Found;
  do {
    if (Entry.cFileName[0] != L'.') Found.insert(Entry.cFileName);
  } while (FindNextFileW(Find, &Entry));
  FindClose(Find);
  return Found;
}

}  // namespace

TEST(TakePackageData, CopiesWhatTheDataFolderLacksAndKeepsWhatItHas) {
  TTempFolder Package, Data;
  WriteFileBytes(Package.Path() + L"database.db", "the sample database");
  WriteFileBytes(Package.Path() + L"descs_1033.ini", "the descriptions");
  ASSERT_TRUE(CreateDirectoryW((Package.Path() + L"folder").c_str(), nullptr));
  WriteFileBytes(Data.Path() + L"descs_1033.ini", "descriptions the user changed");
  SetFileTimes(Package.Path() + L"database.db", kLongAgo);

  TakePackageData(Package.Path(), Data.Path());
  EXPECT_EQ(ReadFileBytes(Data.Path() + L"database.db"), "the sample database");
  WIN32_FILE_ATTRIBUTE_DATA Copy;
  ASSERT_TRUE(GetFileAttributesExW((Data.Path() + L"database.db").c_str(), GetFileExInfoStandard, &Copy));
  EXPECT_EQ(static_cast<ULONGLONG>(Copy.ftLastWriteTime.dwHighDateTime) << 32 | Copy.ftLastWriteTime.dwLowDateTime,
            kLongAgo);
  EXPECT_EQ(ReadFileBytes(Data.Path() + L"descs_1033.ini"), "descriptions the user changed");
  EXPECT_EQ(Names(Data.Path()), (std::set<std::wstring>{L"database.db", L"descs_1033.ini"}))
      << "no folder and nothing beside";

  // An updated database stays at every later start; without a package nothing changes.
  WriteFileBytes(Data.Path() + L"database.db", "an updated database");
  TakePackageData(Package.Path(), Data.Path());
  TakePackageData(Package.Path() + L"none\\", Data.Path());
  EXPECT_EQ(ReadFileBytes(Data.Path() + L"database.db"), "an updated database");
  EXPECT_EQ(Names(Data.Path()).size(), 2u);
}
