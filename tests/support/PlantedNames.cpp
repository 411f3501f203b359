/*
 * Predicts the names made beside a file and occupies them with hard links, so a test can check
 * what happens when a name is taken. A process-wide counter stands in for the random draw, which
 * makes the names repeatable. The link count and the folder listing then show what is left on
 * disk.
 */
#include "PlantedNames.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "TestSupport.h"
#include "base/FilesBeside.h"

namespace vnktest {

namespace {

unsigned long long Draws = 0;

unsigned long long NextDraw() { return ++Draws; }

}  // namespace

TCountedNameDraws::TCountedNameDraws() {
  // Starting again from 0 makes the first draw 1 for each new scope.
  Draws = 0;
  SetNameDraw(&NextDraw);
}

TCountedNameDraws::~TCountedNameDraws() { SetNameDraw(nullptr); }

std::wstring DrawnName(const std::wstring& Path, const wchar_t* Suffix, unsigned long long Draw, DWORD Pid) {
  // Sixteen hex digits and the terminator: draw 10 gives 000000000000000a.
  wchar_t Hex[17];
  swprintf(Hex, 17, L"%016llx", Draw);
  return Path + L"." + std::to_wstring(Pid) + L"-" + Hex + L"." + Suffix;
}

std::wstring PidName(const std::wstring& Path, const wchar_t* Suffix, DWORD Pid) {
  return Path + L"." + std::to_wstring(Pid) + L"." + Suffix;
}

void HardLink(const std::wstring& Link, const std::wstring& Target) {
  ASSERT_TRUE(CreateHardLinkW(Link.c_str(), Target.c_str(), nullptr))
      << "no hard link " << Narrow(Link) << ": error " << GetLastError();
  ASSERT_EQ(LinkCount(Link), LinkCount(Target));
  // Two unrelated files with one name each would also have equal counts, so at least two names are
  // required.
  ASSERT_GE(LinkCount(Target), 2u);
}

DWORD LinkCount(const std::wstring& Path) {
  // Asks only for attributes and shares all access, so a file in use elsewhere can still be
  // counted.
  HANDLE File = CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (File == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION Info{};
  const bool Known = GetFileInformationByHandle(File, &Info) != FALSE;
  CloseHandle(File);
  return Known ? Info.nNumberOfLinks : 0;
}

std::vector<std::wstring> NamesIn(const std::wstring& Folder, const std::wstring& Pattern) {
  std::vector<std::wstring> Names;
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Folder + Pattern).c_str(), &Data);
  // No match gives an empty list.
  if (Find == INVALID_HANDLE_VALUE) return Names;
  do {
    if (wcscmp(Data.cFileName, L".") != 0 && wcscmp(Data.cFileName, L"..") != 0) Names.push_back(Data.cFileName);
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  return Names;
}

}  // namespace vnktest
