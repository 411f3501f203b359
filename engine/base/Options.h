#pragma once
// options.ini in the data folder, section "Options": typed reads that fall back to
// their default on any failure and typed writes that never fail (a failed write is
// dropped). Nothing is cached: every call goes to the file.
#include <string>

#include "base/DateTime.h"

class TOptions {
public:
  explicit TOptions(const std::wstring& FileName = L"");

  static std::wstring GetFileName();

  bool GetOption(const std::wstring& Name, bool Default) const;
  int GetOption(const std::wstring& Name, int Default) const;
  std::wstring GetOption(const std::wstring& Name, const std::wstring& Default) const;
  std::wstring GetOption(const std::wstring& Name, const wchar_t* Default) const;
  TDateTime GetOption(const std::wstring& Name, TDateTime Default) const;
  // The stored date and time in the user's locale, or Default when it is 0 or unreadable.
  std::wstring GetDateTimeStr(const std::wstring& Name, const std::wstring& Default) const;

  void SetOption(const std::wstring& Name, bool Value);
  void SetOption(const std::wstring& Name, int Value);
  void SetOption(const std::wstring& Name, const std::wstring& Value);
  void SetOption(const std::wstring& Name, const wchar_t* Value);
  // Dates and times, and any other floating-point value.
  void SetOption(const std::wstring& Name, TDateTime Value);
  void DeleteKey(const std::wstring& Name);

  const std::wstring& FileName() const { return FFileName; }

private:
  bool ReadRaw(const std::wstring& Name, std::wstring& Value) const;
  void WriteRaw(const std::wstring& Name, const wchar_t* Value);

  std::wstring FFileName;
};

// A whole decimal number, or hexadecimal after "0x", within the 32-bit range.
bool TryTextToInt(const std::wstring& Text, int& Value);
// The date and time in the user's locale: short date, and the long time unless it is midnight.
std::wstring DateTimeToLocaleText(TDateTime Value);
