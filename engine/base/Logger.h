#pragma once
// The optional debug log: off unless HKLM\Software\Varnokel\DebugMode exists when the
// program starts. Lines go to <data folder>\<program file name>.log.
#include <windows.h>

#include <string>

#include "base/Format.h"

// The debug key below HKEY_LOCAL_MACHINE.
extern const wchar_t kDebugModeKey[];  // "Software\Varnokel\DebugMode"

// Switches the log on when the key exists (tests pass a key of their own).
void InitLogFromRegistry(HKEY RootKey = HKEY_LOCAL_MACHINE, const std::wstring& Key = kDebugModeKey);
void InitLog(bool Enabled);
bool LogEnabled();
std::wstring GetLogFileName();

void Log(const std::wstring& Text);
// Formats only when the log is on; a format that does not fit its arguments throws
// EFormatError to the caller.
template <typename... TArgs>
void LogFmt(const std::wstring& Fmt, const TArgs&... Args);

// "Error %d: %s" with the system's message text for Code.
std::wstring FormatErrorCode(DWORD Code);

// Appends Text and CR LF to the log file, in UTF-8. Lines from several threads are written
// whole, one after another; a line is retried briefly while another process holds
// the file, and is lost only when the file cannot be written at all.
void WriteLogLine(const std::wstring& Text);

// The local time as "d.m.yy hh:nn:ss.zzz" (the colons are the locale's time separator).
std::wstring LogTimestamp(const SYSTEMTIME& Time);

// Logs C++ throws and faults in this program's own code, with their call stacks.
void InitExceptionLog();

// ---- implementation of the template ----
void LogFormattedLine(const std::wstring& Text);

template <typename... TArgs>
void LogFmt(const std::wstring& Fmt, const TArgs&... Args) {
  if (!LogEnabled()) return;
  LogFormattedLine(Format(Fmt, Args...));
}
