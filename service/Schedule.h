#pragma once
// The two schedules the service keeps (scans and database updates), read from
// options.ini, and the test of one schedule against the clock.
#include <windows.h>

#include <cstdint>
#include <string>

class TOptions;

struct TSchedule {
  bool Enabled = false;
  int Period = 0;  // 0 daily, 1 weekly, 2 monthly; any other value never matches
  int Day = 0;     // weekly: 1 Sunday to 7 Saturday; monthly: day of the month
  int Hour = 0;
  int Min = 0;
  int Sec = 0;
};

// What tells the two schedules apart: their keys in options.ini, their defaults,
// their log texts and the scanner switch they start.
struct TScheduleKind {
  const wchar_t* EnabledKey;  // "Schedule", "UpdateSchedule"
  bool EnabledDefault;
  const wchar_t* KeyPrefix;  // before "Period", "Day", "Time", "Min", "Sec"
  int HourDefault;
  const wchar_t* LogName;      // "ScanSchedule", "UpdateSchedule"
  const wchar_t* StartLog;     // "ActivateClientScan", "ActivateClientUpdate"
  const wchar_t* ActivateLog;  // "Activate client scan ", ... before the rule that matched
  const wchar_t* Switch;       // "-scan_schedule", "-update"
};

extern const TScheduleKind kScanScheduleKind;
extern const TScheduleKind kUpdateScheduleKind;

// Reads the schedule of this kind. A switched-off schedule keeps its other fields.
void LoadSchedule(const TOptions& Options, const TScheduleKind& Kind, TSchedule& Schedule);
// The six log lines of a loaded schedule ("ScanSchedule.Enabled: 1", ...).
void LogSchedule(const TScheduleKind& Kind, const TSchedule& Schedule);

// Which rule of the schedule Now falls under: 0 none, 1 daily, 2 weekly, 3 monthly.
// The hour and minute must be the set ones and the second at most one from the set
// second, so a tick that skips the set second still counts.
int MatchSchedule(const TSchedule& Schedule, const SYSTEMTIME& Now);

// The date and minute of Now as one number: a schedule starts the scanner once per
// set time, not again on the next tick of the same minute.
uint64_t ScheduleMinute(const SYSTEMTIME& Now);
