// The window's first showing writes the settings a new installation starts with, over
// whatever options.ini holds: only when the file says so, or there is none.
#include <gtest/gtest.h>

#include <thread>

#include "app/settings/FirstRun.h"
#include "TestSupport.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/WholeFile.h"
#include "win/Handle.h"

using namespace vnktest;

namespace {

const char kUserSettings[] = "[Options]\r\nFirstRun=0\r\nScanRegion=3\r\nScanIncludePathesCount=1\r\n";


}  // namespace

TEST(FirstRun, OnlyAFileThatSaysSoOrNoneIsAFirstRun) {
  TTempDataFolder Data;
  const std::wstring File = TOptions::GetFileName();
  EXPECT_EQ(ReadFirstRun(TOptions()), TFirstRun::Yes) << "no file";
  struct {
    const char* Bytes;
    TFirstRun Expected;
  } Cases[] = {
      {"", TFirstRun::Yes},
      {"[Options]\r\nScanRegion=3\r\n", TFirstRun::Yes},
      {"[Options]\r\nFirstRun=1\r\n", TFirstRun::Yes},
      {kUserSettings, TFirstRun::No},
  };
  for (const auto& C : Cases) {
    WriteFileBytes(File, C.Bytes);
    EXPECT_EQ(ReadFirstRun(TOptions()), C.Expected) << C.Bytes;
  }

  // A swap that a killed writer left half done, the file gone and its new contents
  // beside it: the settings are taken from there.
  ASSERT_TRUE(DeleteFileW(File.c_str()));
  const std::wstring Beside = File + L".4000000.vnknew";
  WriteFileBytes(Beside, kUserSettings);
  SetFileTimes(Beside, kLongAgo);
  EXPECT_EQ(ReadFirstRun(TOptions()), TFirstRun::No);
  EXPECT_EQ(ReadFileBytes(File), kUserSettings);
}

TEST(FirstRun, AFileThatCannotBeReadIsWaitedForAndThenLeftAlone) {
  TTempDataFolder Data;
  InitLog(true);
  const std::wstring File = TOptions::GetFileName();
  WriteFileBytes(File, kUserSettings);
  {
    // Held for a moment: read once it is let go.
    NWindows::CHandle Held = HoldUnreadable(File);
    ASSERT_TRUE(Held.IsValid());
    std::thread Release([&] {
      Sleep(500);
      Held.Close();
    });
    EXPECT_EQ(ReadFirstRun(TOptions()), TFirstRun::No);
    Release.join();
  }
  {
    // Held for good: no first run, an unknown one.
    NWindows::CHandle Held = HoldUnreadable(File);
    ASSERT_TRUE(Held.IsValid());
    const ULONGLONG Start = GetTickCount64();
    EXPECT_EQ(ReadFirstRun(TOptions()), TFirstRun::Unknown);
    EXPECT_GE(GetTickCount64() - Start, 1900u) << "waited for it";
  }
  const auto Lines = SplitLines(ReadFileBytes(GetLogFileName()));
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_NE(Lines[0].find("First run: " + Narrow(File) + " cannot be read; the start writes nothing into it"),
            std::string::npos)
      << Lines[0];
  EXPECT_EQ(ReadFileBytes(File), kUserSettings);
  InitLog(false);
}
