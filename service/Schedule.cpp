/*
 * Fills a schedule record from the options, logs it and tests it against a clock time. The kind
 * tables supply keys and defaults, so the same functions serve both schedules. No state is kept
 * here: the caller holds the record and remembers the minute of the last start.
 */
#include "service/Schedule.h"

#include <cstdlib>

#include "base/Logger.h"
#include "base/Options.h"

// Keys, defaults, log texts and switch of each schedule, in the order of TScheduleKind.
const TScheduleKind kScanScheduleKind = {
    L"Schedule", false, L"Schedule", 14, L"ScanSchedule", L"ActivateClientScan", L"Activate client scan ",
    L"-scan_schedule"};
const TScheduleKind kUpdateScheduleKind = {
    L"UpdateSchedule", true, L"Update", 13, L"UpdateSchedule", L"ActivateClientUpdate", L"Activate client update ",
    L"-update"};

void LoadSchedule(const TOptions& Options, const TScheduleKind& Kind, TSchedule& Schedule) {
  Schedule.Enabled = Options.GetOption(Kind.EnabledKey, Kind.EnabledDefault);
  if (!Schedule.Enabled) return;
  const std::wstring Prefix = Kind.KeyPrefix;
  Schedule.Period = Options.GetOption(Prefix + L"Period", 1);
  // With neither key set, period 1 and day 2 mean weekly on Monday.
  Schedule.Day = Options.GetOption(Prefix + L"Day", 2);
  Schedule.Hour = Options.GetOption(Prefix + L"Time", Kind.HourDefault);
  Schedule.Min = Options.GetOption(Prefix + L"Min", 0);
  Schedule.Sec = Options.GetOption(Prefix + L"Sec", 0);
}

void LogSchedule(const TScheduleKind& Kind, const TSchedule& Schedule) {
  const std::wstring Name = std::wstring(Kind.LogName) + L".";
  const struct {
    const wchar_t* Label;
    int Value;
  } Lines[] = {{L"Enabled: ", Schedule.Enabled ? 1 : 0}, {L"Period: ", Schedule.Period},
               {L"Day: ", Schedule.Day},                 {L"Time: ", Schedule.Hour},
               {L"Min: ", Schedule.Min},                 {L"Sec: ", Schedule.Sec}};
  for (const auto& Line : Lines) Log(Name + Line.Label + std::to_wstring(Line.Value));
}

int MatchSchedule(const TSchedule& Schedule, const SYSTEMTIME& Now) {
  // Sec 30 matches seconds 29 to 31, but Sec 0 only 0 and 1, because second 59 already fails the
  // minute test.
  if (!Schedule.Enabled || Now.wHour != Schedule.Hour || Now.wMinute != Schedule.Min ||
      std::abs(Now.wSecond - Schedule.Sec) > 1)
    return 0;
  switch (Schedule.Period) {
    case 0: return 1;
    case 1: return Now.wDayOfWeek + 1 == Schedule.Day ? 2 : 0;  // wDayOfWeek: 0 Sunday
    // Day 31 gives no match in a shorter month.
    case 2: return Now.wDay == Schedule.Day ? 3 : 0;
    default: return 0;
  }
}

uint64_t ScheduleMinute(const SYSTEMTIME& Now) {
  // Months 1 to 12 and days 1 to 31 fit their factors, so different minutes never share a number.
  // Compare for equality only: every month counts as 31 days.
  return ((((uint64_t(Now.wYear) * 12 + Now.wMonth) * 31 + Now.wDay) * 24 + Now.wHour) * 60) + Now.wMinute;
}
