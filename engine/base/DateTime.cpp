/*
 * Converts dates through a day count from 1970-01-01, which kEpoch (-25569) shifts to the 1899
 * origin of TDateTime. The whole part picks the day and the size of the fraction the time, so
 * -1.25 is 06:00 on 29 December 1899. The text functions work in the classic locale and swap the
 * decimal separator themselves, so the program's locale has no say in the result.
 */
#include "base/DateTime.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace {

// Days from 1 January of year 1 (proleptic Gregorian) to the given date.
long long DaysFromCivil(int Y, unsigned M, unsigned D) {
  // January and February count to the year before, so a leap day falls at the year's end; Era then
  // counts blocks of 400 years, 146097 days each, rounded down for negative years too.
  Y -= M <= 2;
  const long long Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + static_cast<long long>(Doe) - 719468;  // days since 1970-01-01
}

void CivilFromDays(long long Z, int& Y, unsigned& M, unsigned& D) {
  Z += 719468;
  const long long Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const unsigned Mp = (5 * Doy + 2) / 153;
  D = Doy - (153 * Mp + 2) / 5 + 1;
  M = Mp < 10 ? Mp + 3 : Mp - 9;
  Y = static_cast<int>(Yoe + Era * 400) + (M <= 2);
}

const long long kEpoch = DaysFromCivil(1899, 12, 30);
const double kMsPerDay = 86400000.0;

}  // namespace

TDateTime SystemTimeToDateTime(const SYSTEMTIME& T) {
  double Days = static_cast<double>(DaysFromCivil(T.wYear, T.wMonth, T.wDay) - kEpoch);
  double Ms = ((T.wHour * 60.0 + T.wMinute) * 60.0 + T.wSecond) * 1000.0 + T.wMilliseconds;
  // Before the epoch the fraction still counts forward from midnight.
  return Days >= 0 ? Days + Ms / kMsPerDay : Days - Ms / kMsPerDay;
}

bool DateTimeToSystemTime(TDateTime Value, SYSTEMTIME& T) {
  // NaN and huge values must be stopped before the cast to an integer, which is undefined for
  // them.
  if (!std::isfinite(Value) || std::fabs(Value) > 2958466.0) return false;  // beyond 9999-12-31
  double Whole = std::trunc(Value);
  long long Ms = std::llround(std::fabs(Value - Whole) * kMsPerDay);
  long long Days = static_cast<long long>(Whole);
  if (Ms >= 86400000) {
    Ms -= 86400000;
    Days += Value >= 0 ? 1 : -1;
  }
  int Y;
  unsigned M, D;
  CivilFromDays(Days + kEpoch, Y, M, D);
  if (Y < 1601 || Y > 9999) return false;
  T = {};
  T.wYear = static_cast<WORD>(Y);
  T.wMonth = static_cast<WORD>(M);
  T.wDay = static_cast<WORD>(D);
  // Adding 7 lifts a negative remainder: 30 December 1899 is day -25569, remainder -5, which gives
  // 6, a Saturday.
  T.wDayOfWeek = static_cast<WORD>(((Days + kEpoch) % 7 + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  T.wHour = static_cast<WORD>(Ms / 3600000);
  T.wMinute = static_cast<WORD>(Ms / 60000 % 60);
  T.wSecond = static_cast<WORD>(Ms / 1000 % 60);
  T.wMilliseconds = static_cast<WORD>(Ms % 1000);
  return true;
}

TDateTime Now() {
  SYSTEMTIME T;
  GetLocalTime(&T);
  return SystemTimeToDateTime(T);
}

std::wstring FloatToText(double Value, wchar_t DecimalSeparator) {
  std::wostringstream S;
  S.imbue(std::locale::classic());
  S.precision(15);
  S << Value;
  std::wstring Text = S.str();
  for (auto& c : Text)
    if (c == L'.') c = DecimalSeparator;
  return Text;
}

bool TryTextToFloat(const std::wstring& Text, wchar_t DecimalSeparator, double& Value) {
  std::wstring T = Text;
  while (!T.empty() && T.back() == L' ') T.pop_back();
  size_t Lead = T.find_first_not_of(L' ');
  if (Lead == std::wstring::npos) return false;
  T.erase(0, Lead);
  // With a comma as separator, "1.5" is refused here; after the swap below it would pass as "1,5".
  if (DecimalSeparator != L'.' && T.find(L'.') != std::wstring::npos) return false;
  for (auto& c : T)
    if (c == DecimalSeparator) c = L'.';
  for (wchar_t c : T)
    if (!(iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E')) return false;
  std::wistringstream S(T);
  S.imbue(std::locale::classic());
  double V = 0;
  S >> V;
  // eof() demands that the whole text was used: "1-2" stops at the minus and fails. Value stays
  // untouched on failure.
  if (S.fail() || !S.eof() || !std::isfinite(V)) return false;
  Value = V;
  return true;
}

wchar_t LocaleDecimalSeparator() {
  wchar_t Sep[8] = L".";
  // The count includes the terminating null, so 1 means an empty separator and 0 a failure.
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, Sep, 8) <= 1) return L'.';
  return Sep[0];
}
