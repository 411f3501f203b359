#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "system/Drives.h"

using namespace vnktest;

TEST(Drives, ReadyTest) {
  EXPECT_TRUE(IsDriveReady(L'C'));
  EXPECT_TRUE(IsDriveReady(L'c'));
  DWORD Mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (!(Mask & (1u << i))) {
      EXPECT_FALSE(IsDriveReady(static_cast<wchar_t>(L'A' + i))) << char('A' + i);
      EXPECT_FALSE(IsDriveReady(static_cast<wchar_t>(L'a' + i))) << char('a' + i);
    }
  EXPECT_FALSE(IsDriveReady(L'1'));
  // The error mode that keeps "insert a disk" dialogs away is put back.
  SetThreadErrorMode(0, nullptr);
  IsDriveReady(L'C');
  EXPECT_EQ(GetThreadErrorMode(), 0u);
}

TEST(Drives, Lists) {
  std::vector<std::wstring> Scan{L"keep"}, All;
  GetDrivesList(Scan);
  GetAllDrivesList(All);
  ASSERT_FALSE(Scan.empty());
  EXPECT_EQ(Scan.front(), L"keep");  // the lists only append
  Scan.erase(Scan.begin());
  EXPECT_NE(std::find(Scan.begin(), Scan.end(), L"C:"), Scan.end());
  EXPECT_TRUE(std::is_sorted(Scan.begin(), Scan.end()));
  EXPECT_TRUE(std::is_sorted(All.begin(), All.end()));
  for (const auto& D : All) {
    ASSERT_EQ(D.size(), 2u) << Narrow(D);
    EXPECT_TRUE(D[0] >= L'A' && D[0] <= L'Z');
    EXPECT_EQ(D[1], L':');
    EXPECT_TRUE(IsDriveReady(D[0]));
    UINT Type = GetDriveTypeW((D + L"\\").c_str());
    bool InScan = std::find(Scan.begin(), Scan.end(), D) != Scan.end();
    // Only CD-ROM drives are in the full list and not in the scan list.
    EXPECT_EQ(InScan, Type != DRIVE_CDROM) << Narrow(D);
  }
  for (const auto& D : Scan) EXPECT_NE(std::find(All.begin(), All.end(), D), All.end()) << Narrow(D);
}
