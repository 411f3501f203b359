#pragma once
// The reminder to update the signature database: after how many days, counted from
// the last reminder, the window asks again.
#include "base/DateTime.h"

// Days of the reminder list's item Index (3 days up to 1 year); 0 for "Never" and any
// index outside the list.
int RemindPeriodDays(int Index);
// Whether the period of item PeriodIndex has run out (strictly) since LastRemind.
bool ReminderDue(int PeriodIndex, TDateTime Now, TDateTime LastRemind);
