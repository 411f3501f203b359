// The one writer every file rewrite of the product goes through: the new contents are
// swapped in whole or not at all, and the old file keeps what the system knows of it.
#include <gtest/gtest.h>

#include "base/WholeFile.h"
#include "TestSupport.h"

using namespace vnktest;

namespace {

// Nothing of our write may stay beside the file, whatever its outcome. (What the
// system's ReplaceFileW itself leaves after a failure is not ours to clear.)
bool NothingBeside(const std::wstring& Folder, const std::wstring& Name) {
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Folder + L"*").c_str(), &Data);
  bool Clean = true;
  if (Find == INVALID_HANDLE_VALUE) return Clean;
  do {
    const std::wstring Found = Data.cFileName;
    if (Found.size() > Name.size() && Found.compare(0, Name.size() + 1, Name + L".") == 0) Clean = false;
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  return Clean;
}

TEST(WholeFile, NewAndReplacedFilesHoldTheNewBytesAndKeepTheirAttributes) {
  TTempFolder Dir;
  const std::wstring Path = Dir.Path() + L"f.txt";
  DWORD Error = 0;
  ASSERT_TRUE(WriteWholeFile(Path, "first", Error)) << Error;
  EXPECT_EQ(ReadFileBytes(Path), "first");
  ASSERT_TRUE(SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(WriteWholeFile(Path, std::string("se\0cond", 7), Error)) << Error;
  EXPECT_EQ(ReadFileBytes(Path), std::string("se\0cond", 7));
  EXPECT_EQ(GetFileAttributesW(Path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(NothingBeside(Dir.Path(), L"f.txt"));

  std::string Back;
  ASSERT_TRUE(ReadWholeFile(Path, Back, Error));
  EXPECT_EQ(Back, std::string("se\0cond", 7));
  EXPECT_FALSE(ReadWholeFile(Path, Back, Error, 6));
  EXPECT_EQ(Error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_TRUE(Back.empty());
  EXPECT_FALSE(ReadWholeFile(Dir.Path() + L"none.txt", Back, Error));
  EXPECT_EQ(Error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The head of a file: cut at the limit instead of refused.
  bool Cut = false;
  ASSERT_TRUE(ReadFileHead(Path, Back, Error, 4, Cut));
  EXPECT_EQ(Back, std::string("se\0c", 4));
  EXPECT_TRUE(Cut);
  ASSERT_TRUE(ReadFileHead(Path, Back, Error, 7, Cut));
  EXPECT_EQ(Back, std::string("se\0cond", 7));
  EXPECT_FALSE(Cut);
}

TEST(WholeFile, AFileThatMayNotBeReplacedKeepsItsBytes) {
  TTempFolder Dir;
  const std::wstring Path = Dir.Path() + L"f.txt";
  struct {
    const char* Name;
    DWORD Attributes;
    DWORD HolderShare;  // a reader holding the file, sharing this; ~0u: none
  } Cases[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY, ~0u},
      {"held without delete sharing", FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteFileBytes(Path, "old");
    ASSERT_TRUE(SetFileAttributesW(Path.c_str(), C.Attributes));
    HANDLE Holder = INVALID_HANDLE_VALUE;
    if (C.HolderShare != ~0u) {
      Holder = CreateFileW(Path.c_str(), GENERIC_READ, C.HolderShare, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(Holder, INVALID_HANDLE_VALUE);
    }
    DWORD Error = 0;
    EXPECT_FALSE(WriteWholeFile(Path, "new", Error));
    EXPECT_NE(Error, static_cast<DWORD>(ERROR_SUCCESS));
    if (Holder != INVALID_HANDLE_VALUE) CloseHandle(Holder);
    EXPECT_EQ(ReadFileBytes(Path), "old");
    EXPECT_TRUE(NothingBeside(Dir.Path(), L"f.txt"));
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
