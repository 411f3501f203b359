#include "SchedulePages.h"

#include "base/Options.h"

namespace {

std::wstring LocaleText(LCID Locale, LCTYPE Type) {
  wchar_t Text[128];
  const int Length = GetLocaleInfoW(Locale, Type, Text, 128);
  return Length > 0 ? std::wstring(Text, Length - 1) : std::wstring();
}

// The list index Value when it lies in a list of Count items; -1 (no selection) else.
int ListIndex(int Value, int Count) { return Value >= 0 && Value < Count ? Value : -1; }

}  // namespace

// ---- weekdays and hours ----

TWeekDays TWeekDays::OfLocale(LCID Locale) {
  TWeekDays Days;
  std::wstring First = LocaleText(Locale, LOCALE_IFIRSTDAYOFWEEK);
  if (First.empty()) First = L"0";
  if (!TryTextToInt(First, Days.FirstDay)) Days.FirstDay = -1;
  for (int i = 0; i < 7; ++i) Days.Names[i] = LocaleText(Locale, LOCALE_SDAYNAME1 + i);
  return Days;
}

std::vector<std::wstring> TWeekDays::Items() const {
  std::vector<std::wstring> List;
  if (FirstDay < 0 || FirstDay > 6) return List;
  for (int k = 0; k < 7; ++k) List.push_back(Names[(FirstDay + k) % 7]);
  return List;
}

int TWeekDays::NumberOfItem(int Index) const {
  if (FirstDay < 0 || FirstDay > 6 || Index < 0 || Index > 6) return 0;
  const int MondayBased = (FirstDay + Index) % 7;  // 0 = Monday ... 6 = Sunday
  return (MondayBased + 1) % 7 + 1;                 // 1 = Sunday ... 7 = Saturday
}

int TWeekDays::ItemOfNumber(int Number) const {
  for (int Index = 0; Index < 7; ++Index)
    if (NumberOfItem(Index) == Number) return Index;
  return -1;
}

std::vector<std::wstring> HourItems(LCID Locale) {
  const std::wstring Format = LocaleText(Locale, LOCALE_SSHORTTIME);
  std::vector<std::wstring> Hours;
  for (WORD Hour = 0; Hour < 24; ++Hour) {
    SYSTEMTIME Time{};
    Time.wYear = 2000;
    Time.wMonth = 1;
    Time.wDay = 1;
    Time.wHour = Hour;
    wchar_t Text[64];
    // A system without a short time format of its own gives the time without seconds.
    const int Length = Format.empty() ? GetTimeFormatW(Locale, TIME_NOSECONDS, &Time, nullptr, Text, 64)
                                      : GetTimeFormatW(Locale, 0, &Time, Format.c_str(), Text, 64);
    Hours.push_back(Length > 0 ? std::wstring(Text, Length - 1) : std::to_wstring(Hour) + L":00");
  }
  return Hours;
}

// ---- the schedule lists ----

void TSchedulePlan::PeriodChanged(const TWeekDays& Days) {
  switch (Period) {
    case kPeriodDaily:
      DayEnabled = false;
      DayItems.clear();
      break;
    case kPeriodWeekly:
      DayEnabled = true;
      DayItems = Days.Items();
      break;
    case kPeriodMonthly:
      DayEnabled = true;
      DayItems.clear();
      for (int i = 1; i <= 31; ++i) DayItems.push_back(std::to_wstring(i));
      break;
    default:
      break;
  }
  Day = DayItems.empty() ? -1 : 0;
}

void TSchedulePlan::Load(const TOptions& Options, const TWeekDays& Days) {
  Period = ListIndex(Options.GetOption(FPrefix + L"Period", static_cast<int>(kPeriodWeekly)), 3);
  PeriodChanged(Days);
  int Stored = Options.GetOption(FPrefix + L"Day", 2);
  if (Period == kPeriodWeekly) {
    if (Stored < 1 || Stored > 7) Stored = 1;
    const int Item = Days.ItemOfNumber(Stored);
    if (Item >= 0) Day = Item;
  } else if (Period == kPeriodMonthly) {
    if (Stored < 1 || Stored > 31) Stored = 1;
    Day = Stored - 1;
  }
  Time = ListIndex(Options.GetOption(FPrefix + L"Time", FDefaultTime), 24);
}

void TSchedulePlan::Save(TOptions& Options, const TWeekDays& Days) const {
  Options.SetOption(FPrefix + L"Period", Period);
  const std::wstring DayKey = FPrefix + L"Day";
  switch (Period) {
    case kPeriodDaily:
      Options.SetOption(DayKey, L"");
      break;
    case kPeriodWeekly:
      // No selected weekday (a locale without a first day gives no list): the stored
      // day stays as it was.
      if (const int Number = Days.NumberOfItem(Day)) Options.SetOption(DayKey, Number);
      break;
    case kPeriodMonthly:
      if (Day >= 0) Options.SetOption(DayKey, Day + 1);
      break;
  }
  Options.SetOption(FPrefix + L"Time", Time);
}

// ---- scan schedule page ----

void TScanSchedulePage::Load(const TOptions& Options) {
  Schedule = Options.GetOption(L"Schedule", true);
  Plan.Load(Options, FDays);
  Scope.Load(Options, L"Schedule", TScanScope::TOtherMode::Keep);
  // The day list follows the check box even for a daily schedule, whose list is empty.
  Plan.DayEnabled = Schedule;
  RegionGroupEnabled = Schedule && Scope.Mode == kModeDeep;
}

void TScanSchedulePage::Save(TOptions& Options) const {
  // The page's keys in one save, which the service is told of once it is made.
  {
    TOptionsChanges Changes(Options);
    Options.SetOption(L"Schedule", Schedule);
    Plan.Save(Options, FDays);
    Scope.Save(Options, L"Schedule");
  }
  if (FNotify) FNotify();
}

void TScanSchedulePage::ScheduleClicked() {
  Plan.DayEnabled = Schedule;
  ModeClicked();
}

void TScanSchedulePage::PeriodChanged() {
  Plan.PeriodChanged(FDays);
  Edited = true;
}

void TScanSchedulePage::ModeClicked() {
  // The group box itself follows the mode alone; its buttons are off with the schedule.
  RegionGroupEnabled = Scope.Mode == kModeDeep;
  Edited = true;
}

// ---- database update settings page ----

void TUpdateSettingsPage::Load(const TOptions& Options, const std::wstring& Never) {
  LastUpdate = Options.GetDateTimeStr(L"LastUpdate", Never);
  RemindPeriod = ListIndex(Options.GetOption(L"UpdateRemindPeriod", 2), kRemindPeriodCount);
  Schedule = Options.GetOption(L"UpdateSchedule", true);
  Plan.Load(Options, FDays);
  Plan.DayEnabled = Schedule;
}

void TUpdateSettingsPage::Save(TOptions& Options) const {
  {
    TOptionsChanges Changes(Options);
    Options.SetOption(L"UpdateRemindPeriod", RemindPeriod);
    Options.SetOption(L"UpdateSchedule", Schedule);
    Plan.Save(Options, FDays);
  }
  if (FNotify) FNotify();
}

void TUpdateSettingsPage::ScheduleClicked() {
  Plan.DayEnabled = Schedule;
  Edited = true;
}

void TUpdateSettingsPage::PeriodChanged() {
  Plan.PeriodChanged(FDays);
  Edited = true;
}
