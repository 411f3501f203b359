#pragma once
// The scan schedule page and the database update settings page without their windows.
// Both keep a schedule (period, day and hour) that the scheduler service carries out,
// and tell the service after every save, through the notifier the window gives them,
// so that it reads the schedules again.
#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ScanScope.h"

class TOptions;

// Called once after each save of a schedule page.
using TScheduleNotify = std::function<void()>;

// The week of a locale as the weekday list shows it. The stored day of a weekly
// schedule is numbered 1 = Sunday ... 7 = Saturday whatever the list's order.
struct TWeekDays {
  int FirstDay = 0;                    // 0 = Monday ... 6 = Sunday; other values give no list
  std::array<std::wstring, 7> Names;  // long day names, Monday first

  static TWeekDays OfLocale(LCID Locale);
  // The list: the seven names from the first day on.
  std::vector<std::wstring> Items() const;
  // The stored number of list item Index; 0 for no item.
  int NumberOfItem(int Index) const;
  // The list item of a stored number; -1 when the list has none.
  int ItemOfNumber(int Number) const;
};

// The hours 0:00 to 23:00 in the locale's short time format.
std::vector<std::wstring> HourItems(LCID Locale);

enum TSchedulePeriod { kPeriodDaily = 0, kPeriodWeekly = 1, kPeriodMonthly = 2 };

// The period, day and time lists of a schedule, stored as <Prefix>Period (the period
// list's index), <Prefix>Day (daily: empty; weekly: the weekday's number; monthly: the
// day of the month) and <Prefix>Time (the hour). An index of -1 means no selection.
class TSchedulePlan {
public:
  TSchedulePlan(std::wstring Prefix, int DefaultTime)
      : Time(DefaultTime), FPrefix(std::move(Prefix)), FDefaultTime(DefaultTime) {}

  int Period = kPeriodWeekly;
  std::vector<std::wstring> DayItems;
  int Day = -1;
  bool DayEnabled = true;
  int Time;

  // The period was chosen: the day list is refilled for it and its first item selected;
  // for no period the list keeps its items.
  void PeriodChanged(const TWeekDays& Days);
  // Period (refilling the day list), day and time; a stored period or hour outside its
  // list selects nothing, a day outside its period's range selects the first day.
  void Load(const TOptions& Options, const TWeekDays& Days);
  // Period, day and time, in this order; the day only when it means something.
  void Save(TOptions& Options, const TWeekDays& Days) const;

private:
  std::wstring FPrefix;
  int FDefaultTime;
};

// The scan schedule page: whether a scheduled scan runs, when, and what it covers
// (under the key prefix "Schedule").
class TScanSchedulePage {
public:
  TScanSchedulePage(TScheduleNotify Notify, TWeekDays Days) : FNotify(std::move(Notify)), FDays(std::move(Days)) {}

  // Shown checked without a stored value, while the service runs no scheduled scan
  // until the page is saved: the two defaults are meant to differ.
  bool Schedule = true;
  TSchedulePlan Plan{L"Schedule", 14};
  TScanScope Scope;
  bool RegionGroupEnabled = false;
  bool Edited = false;

  void Load(const TOptions& Options);
  void Save(TOptions& Options) const;

  // Handlers, called after the control changed.
  void ScheduleClicked();
  void PeriodChanged();
  void ModeClicked();

  // The lists, the area check boxes, the size edit and the mode buttons.
  bool ControlsEnabled() const { return Schedule; }
  // The three region buttons and the custom area link.
  bool RegionButtonsEnabled() const { return Schedule && Scope.Mode == kModeDeep; }

private:
  TScheduleNotify FNotify;
  TWeekDays FDays;
};

// The database update settings page: the reminder period of manual updates, or a
// scheduled update instead.
class TUpdateSettingsPage {
public:
  static constexpr int kRemindPeriodCount = 10;

  TUpdateSettingsPage(TScheduleNotify Notify, TWeekDays Days) : FNotify(std::move(Notify)), FDays(std::move(Days)) {}

  int RemindPeriod = 2;  // -1 for none
  std::wstring LastUpdate;
  bool Schedule = true;
  TSchedulePlan Plan{L"Update", 13};
  bool Edited = false;

  // Never is the text shown when no update was ever made.
  void Load(const TOptions& Options, const std::wstring& Never);
  void Save(TOptions& Options) const;

  void ScheduleClicked();
  void PeriodChanged();

  // Reminders and scheduled updates are alternatives.
  bool RemindEnabled() const { return !Schedule; }
  // The period and time lists.
  bool ScheduleListsEnabled() const { return Schedule; }

private:
  TScheduleNotify FNotify;
  TWeekDays FDays;
};
