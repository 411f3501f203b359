// The cookie area on real cookie files: a folder of the test's own, and the user's
// Cookies folder of the prefix.
#include <gtest/gtest.h>

#include <algorithm>

#include "AreaRecorder.h"
#include "TestSignatures.h"
#include "TestSupport.h"
#include "areas/cookies/CookiesScanAlgorithm.h"
#include "areas/cookies/CookiesScanProcessor.h"
#include "system/SpecialFolders.h"

using namespace vnktest;

namespace {

// Each test fills the COOKIE table through Db, puts files in a folder, runs the cookie area over
// it and compares what Recorder collected. Scan drives the iterator and processor directly on a
// given folder, while one test goes through the whole algorithm to reach the user's own folder.
// The fixture is built anew for each test, but within a test Recorder keeps adding up over scans,
// so a second run that needs clean counts takes a recorder of its own.
class CookiesAreaTest : public ::testing::Test {
protected:
  void Scan(const std::wstring& Dir) {
    TCookiesScanProcessor P(std::make_unique<TCookiesScanIterator>(Dir));
    Recorder.Wire(P);
    P.Work();
  }
  // Sorted because the order of a directory listing depends on the file system.
  std::vector<std::wstring> SortedFound() {
    std::vector<std::wstring> D = Recorder.Descriptions();
    std::sort(D.begin(), D.end());
    return D;
  }
  TTestSignatures Db;
  TTempFolder Folder;
  TAreaRecorder Recorder;
};

TEST_F(CookiesAreaTest, PatternsOfTheTableAndTheLocalRecord) {
  std::wstring Dir = Folder.Path() + L"Cookies";
  CreateDirectoryW(Dir.c_str(), nullptr);
  for (const wchar_t* Name : {L"owner@adserver[2].txt", L"owner@news[1].txt", L"user@~~local~~[1].txt",
                              L"other@~~local~~[1].txt", L"owner@adserver[3].dat", L"index.dat"})
    WriteFileBytes(Dir + L"\\" + Name, "cookie");
  CreateDirectoryW((Dir + L"\\tracker@x.txt").c_str(), nullptr);  // a folder named like a cookie
  // Hidden and system attributes must not keep a cookie out of the listing.
  SetFileAttributesW((Dir + L"\\owner@news[1].txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  Db.Exec(
      "INSERT INTO COOKIE (cookie) VALUES ('*adserver* ');"  // blanks around a pattern are ignored
      "INSERT INTO COOKIE (cookie) VALUES (' *@news*');"
      "INSERT INTO COOKIE (cookie) VALUES ('tracker@*');");
  Scan(Dir);
  // The other@ file stays out: no pattern covers it, and the built-in local record is one exact
  // name.
  EXPECT_EQ(SortedFound(), (std::vector<std::wstring>{L"owner@adserver[2].txt", L"owner@news[1].txt",
                                                     L"tracker@x.txt", L"user@~~local~~[1].txt"}));
  for (const TFound& F : Recorder.Found) {
    EXPECT_EQ(F.Spyware, Recorder.Found[0].Spyware) << "one record for all cookies of the run";
    EXPECT_EQ(F.Item->ClassName(), L"TCookieProduct");
  }
  EXPECT_EQ(Recorder.Found[0].Spyware->Name(), L"Tracking cookies");
  EXPECT_EQ(Recorder.Found[0].Spyware->Category(), L"Cookies");
  EXPECT_EQ(Recorder.Found[0].Spyware->Severity(), 0);
  ASSERT_EQ(Recorder.Progress.size(), 5u) << "one event per listed .txt entry";
  EXPECT_EQ(Recorder.Progress[0].Title, L"Scanning cookies: ");
  // Position counts the entries already done: at the fifth, 4 of 5 gives 80.
  EXPECT_EQ(Recorder.Progress[4].Position, 80);
}

TEST_F(CookiesAreaTest, EmptyTableMissingFolderAndAbort) {
  std::wstring Dir = Folder.Path() + L"Cookies";
  CreateDirectoryW(Dir.c_str(), nullptr);
  WriteFileBytes(Dir + L"\\user@~~local~~[1].txt", "x");
  WriteFileBytes(Dir + L"\\a@b[1].txt", "x");
  // With no patterns in the table, only the local record is found.
  Scan(Dir);
  EXPECT_EQ(Recorder.Descriptions(), (std::vector<std::wstring>{L"user@~~local~~[1].txt"}));

  TAreaRecorder Missing;
  TCookiesScanProcessor P(std::make_unique<TCookiesScanIterator>(Folder.Path() + L"none"));
  Missing.Wire(P);
  P.Work();
  EXPECT_TRUE(Missing.Found.empty());
  EXPECT_TRUE(Missing.Progress.empty());

  // This pattern matches both files, so a single find below proves that the abort stopped the
  // walk.
  Db.Exec("INSERT INTO COOKIE (cookie) VALUES ('*');");
  TAreaRecorder Aborting;
  Aborting.AbortAfterPolls = 1;
  TCookiesScanProcessor Q(std::make_unique<TCookiesScanIterator>(Dir));
  Aborting.Wire(Q);
  Q.Work();
  EXPECT_EQ(Aborting.Found.size(), 1u);
}

TEST_F(CookiesAreaTest, TheUsersCookiesFolderIsScanned) {
  std::wstring Dir = GetCookiesDir();
  // An empty folder would turn the path below into one at the drive's root.
  ASSERT_FALSE(Dir.empty());
  CreateDirectoryW(Dir.c_str(), nullptr);
  std::wstring Name = L"varnokeltest" + UniqueName() + L"@ads[1].txt";
  WriteFileBytes(Dir + L"\\" + Name, "x");
  // The full name is the pattern, so its square brackets must match literally.
  Db.Exec("INSERT INTO COOKIE (cookie) VALUES ('" + Narrow(Name) + "');");
  TCookiesScanAlgorithm Algorithm;
  RunArea(Algorithm, Recorder);
  DeleteFileW((Dir + L"\\" + Name).c_str());
  std::vector<std::wstring> D = Recorder.Descriptions();
  // Searched for rather than compared whole, since the user's folder may hold other cookies.
  EXPECT_NE(std::find(D.begin(), D.end(), Name), D.end());
}

TEST(IsTrackingCookie, LocalRecordNameIsExact) {
  EXPECT_TRUE(IsTrackingCookie(L"user@~~local~~[1].txt", {}));
  EXPECT_FALSE(IsTrackingCookie(L"User@~~local~~[1].txt", {}));
  // An empty pattern matches nothing, and letter case counts.
  EXPECT_FALSE(IsTrackingCookie(L"a.txt", {L"", L"A.txt"}));
  // One matching pattern is enough: b* fails, then the question mark stands for the dot.
  EXPECT_TRUE(IsTrackingCookie(L"a.txt", {L"b*", L"a?txt"}));
}

}  // namespace
