#pragma once
// Date and time as days since 30 December 1899, the fraction being the time of day.
#include <windows.h>

#include <string>

using TDateTime = double;

TDateTime SystemTimeToDateTime(const SYSTEMTIME& Time);
bool DateTimeToSystemTime(TDateTime Value, SYSTEMTIME& Time);
TDateTime Now();

// General format, up to 15 significant digits, with the given decimal separator.
std::wstring FloatToText(double Value, wchar_t DecimalSeparator);
// A whole text as a number with the given decimal separator, whatever the locale.
bool TryTextToFloat(const std::wstring& Text, wchar_t DecimalSeparator, double& Value);
// The user's decimal separator at this moment.
wchar_t LocaleDecimalSeparator();
