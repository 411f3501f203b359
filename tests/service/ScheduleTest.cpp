/*
 * Tests when a schedule is due and how it is read from the options. MatchSchedule and
 * ScheduleMinute get fixed clock times, so their results do not depend on the day the tests run.
 * LoadSchedule gets options that the fixture has written as keys of the "Options" section, and the
 * fields it filled in are compared. A new TOptions is made for each load, after the keys are in
 * place.
 */
#include <gtest/gtest.h>

#include "base/Options.h"
#include "service/Schedule.h"
#include "TestSupport.h"

using namespace vnktest;

namespace {

// The schedule is switched on; the switched-off case below fills in TSchedule itself. Period 0 is
// daily, 1 weekly and 2 monthly. Day counts from 1 for Sunday to 7 for Saturday in a weekly
// schedule, and is the day of the month in a monthly one.
TSchedule Make(int Period, int Day, int Hour, int Min = 0, int Sec = 0) {
  return TSchedule{true, Period, Day, Hour, Min, Sec};
}

}  // namespace

// A schedule is due from one second before its set second to one after, within the set minute. Sec
// 30 matches at 29, 30 and 31. With Sec 0 the second before lies in another minute (13:59:59), so
// 0 and 1 remain.
TEST(Schedule, MatchAgainstTheClock) {
  // 2 June 2024 is a Sunday, 3 June a Monday.
  const struct {
    const char* Name;
    TSchedule Schedule;
    SYSTEMTIME Now;
    // What MatchSchedule returns: 0 for no match, else 1 for daily, 2 for weekly, 3 for monthly.
    int Rule;
  } Cases[] = {
      {"daily at the set second", Make(0, 0, 14), At(2024, 6, 3, 14, 0, 0), 1},
      {"daily one second late", Make(0, 0, 14), At(2024, 6, 3, 14, 0, 1), 1},
      {"daily two seconds late", Make(0, 0, 14), At(2024, 6, 3, 14, 0, 2), 0},
      {"daily, the second before the set minute", Make(0, 0, 14), At(2024, 6, 3, 13, 59, 59), 0},
      {"daily, another minute", Make(0, 0, 14), At(2024, 6, 3, 14, 1, 0), 0},
      {"daily, another hour", Make(0, 0, 14), At(2024, 6, 3, 15, 0, 0), 0},
      {"daily, the day is not looked at", Make(0, 40, 14), At(2024, 6, 3, 14, 0, 0), 1},
      {"switched off", TSchedule{false, 0, 0, 14, 0, 0}, At(2024, 6, 3, 14, 0, 0), 0},
      {"Sec 30 at 28", Make(0, 0, 9, 15, 30), At(2024, 6, 3, 9, 15, 28), 0},
      {"Sec 30 at 29", Make(0, 0, 9, 15, 30), At(2024, 6, 3, 9, 15, 29), 1},
      {"Sec 30 at 30", Make(0, 0, 9, 15, 30), At(2024, 6, 3, 9, 15, 30), 1},
      {"Sec 30 at 31", Make(0, 0, 9, 15, 30), At(2024, 6, 3, 9, 15, 31), 1},
      {"Sec 30 at 32", Make(0, 0, 9, 15, 30), At(2024, 6, 3, 9, 15, 32), 0},
      {"weekly day 1 on a Sunday", Make(1, 1, 14), At(2024, 6, 2, 14, 0, 0), 2},
      {"weekly day 1 on a Monday", Make(1, 1, 14), At(2024, 6, 3, 14, 0, 0), 0},
      {"weekly day 2 on a Monday", Make(1, 2, 14), At(2024, 6, 3, 14, 0, 0), 2},
      {"weekly day 7 on a Saturday", Make(1, 7, 14), At(2024, 6, 8, 14, 0, 0), 2},
      {"monthly day 31 on 31 July", Make(2, 31, 14), At(2024, 7, 31, 14, 0, 1), 3},
      {"monthly day 15 on the 16th", Make(2, 15, 14), At(2024, 7, 16, 14, 0, 0), 0},
  };
  for (const auto& C : Cases) {
    ASSERT_EQ(C.Now.wYear, 2024) << C.Name;  // the clock time is a real date
    EXPECT_EQ(MatchSchedule(C.Schedule, C.Now), C.Rule) << C.Name;
  }
}

// A day that does not come is not moved to a near one: June ends on the 30th, so monthly day 31 is
// skipped there.
TEST(Schedule, NeverMatches) {
  const struct {
    const char* Name;
    TSchedule Schedule;
  } Cases[] = {
      {"weekly day 8", Make(1, 8, 14)},
      {"weekly day 0", Make(1, 0, 14)},
      {"monthly day 31 in June", Make(2, 31, 14)},
      {"period 3", Make(3, 2, 14)},
  };
  for (const auto& C : Cases) {
    // Counts over 60 clock times, 30 days with two seconds each; both seconds lie in the window of
    // Sec 0.
    int Matches = 0;
    for (WORD Day = 1; Day <= 30; ++Day)  // every day of June 2024, at and around the set time
      for (WORD Second : {0, 1}) Matches += MatchSchedule(C.Schedule, At(2024, 6, Day, 14, 0, Second)) != 0;
    EXPECT_EQ(Matches, 0) << C.Name;
  }
  // The same test finds a schedule that does match on some day.
  int Mondays = 0;
  for (WORD Day = 1; Day <= 30; ++Day) Mondays += MatchSchedule(Make(1, 2, 14), At(2024, 6, Day, 14, 0, 0)) != 0;
  // The 3rd, 10th, 17th and 24th. Without this check a MatchSchedule that returned 0 for any input
  // would pass the test.
  EXPECT_EQ(Mondays, 4);
}

TEST(Schedule, OneNumberPerMinute) {
  EXPECT_EQ(ScheduleMinute(At(2024, 6, 3, 14, 0, 0)), ScheduleMinute(At(2024, 6, 3, 14, 0, 59)));
  // Each differs from 3 June 2024, 14:00 in one part: minute, day, month, year, hour. A number
  // made from hour and minute alone would fail on the second.
  const SYSTEMTIME Others[] = {At(2024, 6, 3, 14, 1, 0), At(2024, 6, 4, 14, 0, 0), At(2024, 7, 3, 14, 0, 0),
                               At(2025, 6, 3, 14, 0, 0), At(2024, 6, 3, 15, 0, 0)};
  for (const SYSTEMTIME& Other : Others) EXPECT_NE(ScheduleMinute(At(2024, 6, 3, 14, 0, 0)), ScheduleMinute(Other));
}

class ScheduleLoadTest : public ::testing::Test {
protected:
  // Makes the options file when there is none yet. An empty Value keeps the key with nothing after
  // it, where a null one would remove the key.
  void Set(const wchar_t* Key, const wchar_t* Value) {
    WritePrivateProfileStringW(L"Options", Key, Value, TOptions::GetFileName().c_str());
  }
  TTempDataFolder Data;
};

TEST_F(ScheduleLoadTest, DefaultsWithoutOptionsFile) {
  ASSERT_FALSE(FileExists(TOptions::GetFileName()));
  TSchedule Scan, Update;
  LoadSchedule(TOptions(), kScanScheduleKind, Scan);
  LoadSchedule(TOptions(), kUpdateScheduleKind, Update);
  EXPECT_FALSE(Scan.Enabled);
  // The 0 is therefore what TSchedule starts with, not a value from the options.
  EXPECT_EQ(Scan.Hour, 0);  // a switched-off schedule reads nothing more
  EXPECT_TRUE(Update.Enabled);
  EXPECT_EQ(Update.Period, 1);
  EXPECT_EQ(Update.Day, 2);  // Monday
  EXPECT_EQ(Update.Hour, 13);
  EXPECT_EQ(Update.Min, 0);
  EXPECT_EQ(Update.Sec, 0);
}

TEST_F(ScheduleLoadTest, KeysOfEachSchedule) {
  for (auto [Key, Value] : {std::pair{L"Schedule", L"1"},
                            {L"SchedulePeriod", L"2"},
                            {L"ScheduleDay", L"31"},
                            {L"ScheduleTime", L"3"},
                            {L"ScheduleMin", L"4"},
                            {L"ScheduleSec", L"5"},
                            {L"UpdateSchedule", L"1"},
                            {L"UpdatePeriod", L"0"},
                            {L"UpdateDay", L""},
                            {L"UpdateTime", L"23"},
                            {L"UpdateMin", L"59"},
                            {L"UpdateSec", L"58"}})
    Set(Key, Value);
  TSchedule Scan, Update;
  LoadSchedule(TOptions(), kScanScheduleKind, Scan);
  LoadSchedule(TOptions(), kUpdateScheduleKind, Update);
  EXPECT_TRUE(Scan.Enabled);
  EXPECT_EQ((std::vector<int>{Scan.Period, Scan.Day, Scan.Hour, Scan.Min, Scan.Sec}),
            (std::vector<int>{2, 31, 3, 4, 5}));
  // An empty day (as a daily schedule stores it) reads as the default.
  EXPECT_EQ((std::vector<int>{Update.Period, Update.Day, Update.Hour, Update.Min, Update.Sec}),
            (std::vector<int>{0, 2, 23, 59, 58}));

  // Switched off: the other fields stay as they were.
  Set(L"Schedule", L"0");
  // A new hour in the file tells a field left alone (3) from one read again (7).
  Set(L"ScheduleTime", L"7");
  LoadSchedule(TOptions(), kScanScheduleKind, Scan);
  EXPECT_FALSE(Scan.Enabled);
  EXPECT_EQ(Scan.Hour, 3);
}
