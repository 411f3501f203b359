/*
 * Maps a list index to days, where 0 for an unlisted index also keeps the reminder from falling
 * due.
 */
#include "Reminder.h"

int RemindPeriodDays(int Index) {
  static const int kDays[] = {3, 7, 14, 21, 30, 60, 90, 180, 365};
  return Index >= 0 && Index < static_cast<int>(sizeof(kDays) / sizeof(kDays[0])) ? kDays[Index] : 0;
}

bool ReminderDue(int PeriodIndex, TDateTime Now, TDateTime LastRemind) {
  const int Days = RemindPeriodDays(PeriodIndex);
  return Days > 0 && Now - LastRemind > Days;
}
