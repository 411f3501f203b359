/*
 * Reads version strings from real files: this test program, a second program beside it, and files
 * without a resource. Gathered tells whether a resource was read, while a string the resource
 * lacks is simply empty, so the two cases stay distinct for callers.
 */
#include <gtest/gtest.h>

#include "base/AppFolders.h"
#include "TestSupport.h"
#include "system/VersionInfo.h"

using namespace vnktest;

TEST(VersionInfo, EveryStringOfTheResource) {
  // This test program carries a version resource with every string but "CompanyName".
  TVersionInfo Info = GetVersionInfo(GetModuleFileNameString());
  ASSERT_TRUE(Info.Gathered);
  EXPECT_EQ(Info.CompanyName, L"Test Company");  // "Company" stands in
  EXPECT_EQ(Info.Copyright, L"Old copyright");
  EXPECT_EQ(Info.FileDescription, L"System helper tests");
  EXPECT_EQ(Info.FileVersion, L"1.2.3.4");
  EXPECT_EQ(Info.InternalName, L"system_test");
  EXPECT_EQ(Info.LegalCopyright, L"(c) Test");
  EXPECT_EQ(Info.LegalTradeMarks, L"TM");
  EXPECT_EQ(Info.OriginalFilename, L"system_test.exe");
  EXPECT_EQ(Info.PrivateBuild, L"private");
  EXPECT_EQ(Info.ProductName, L"Test Product");
  EXPECT_EQ(Info.ProductVersion, L"1.2");
  EXPECT_EQ(Info.SpecialBuild, L"special");
  EXPECT_EQ(Info.Comments, L"with comments");
}

TEST(VersionInfo, CompanyNameFirstAndOtherLanguage) {
  std::wstring Self = GetModuleFileNameString();
  // Keeps the folder with its last backslash, so the second program must lie beside this one:
  // "C:\t\a.exe" gives "C:\t\".
  TVersionInfo Info = GetVersionInfo(Self.substr(0, Self.find_last_of(L'\\') + 1) + L"elevation_child.exe");
  ASSERT_TRUE(Info.Gathered);
  EXPECT_EQ(Info.CompanyName, L"Child Maker");
  EXPECT_EQ(Info.FileVersion, L"2.0.0.7");
  EXPECT_EQ(Info.ProductName, L"");  // missing strings stay empty
}

TEST(VersionInfo, NoResource) {
  TTempFolder Dir;
  WriteFileBytes(Dir.Path() + L"plain.txt", "no resource here");
  // An existing file without a resource and a missing file give the same result.
  for (std::wstring Name : {Dir.Path() + L"plain.txt", Dir.Path() + L"missing.exe"}) {
    TVersionInfo Info = GetVersionInfo(Name);
    EXPECT_FALSE(Info.Gathered) << Narrow(Name);
    EXPECT_EQ(Info.FileVersion, L"");
    EXPECT_EQ(Info.CompanyName, L"");
  }
}
