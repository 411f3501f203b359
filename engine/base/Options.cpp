#include "base/Options.h"

#include <windows.h>

#include <cwctype>

#include "base/AppFolders.h"
#include "base/DataFolderNames.h"
#include "base/FileExists.h"
#include "win/Handle.h"

namespace {
const wchar_t kSection[] = L"Options";
const DWORD kValueChars = 2048;
}  // namespace

bool TryTextToInt(const std::wstring& Text, int& Value) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == L' ') ++i;
  bool Negative = false;
  if (i < Text.size() && (Text[i] == L'-' || Text[i] == L'+')) Negative = Text[i++] == L'-';
  bool Hex = i + 1 < Text.size() && Text[i] == L'0' && (Text[i + 1] == L'x' || Text[i + 1] == L'X');
  if (Hex) i += 2;
  if (i >= Text.size()) return false;
  unsigned long long V = 0;
  for (; i < Text.size(); ++i) {
    wchar_t c = Text[i];
    unsigned Digit;
    if (c >= L'0' && c <= L'9') Digit = c - L'0';
    else if (Hex && c >= L'a' && c <= L'f') Digit = c - L'a' + 10;
    else if (Hex && c >= L'A' && c <= L'F') Digit = c - L'A' + 10;
    else return false;
    V = V * (Hex ? 16 : 10) + Digit;
    if (V > 0xFFFFFFFFull) return false;
  }
  if (Hex) {  // eight hexadecimal digits cover the whole 32-bit pattern
    long long S = static_cast<int>(static_cast<unsigned>(V));
    Value = static_cast<int>(Negative ? -S : S);
    return true;
  }
  long long S = Negative ? -static_cast<long long>(V) : static_cast<long long>(V);
  if (S < INT32_MIN || S > INT32_MAX) return false;
  Value = static_cast<int>(S);
  return true;
}

std::wstring DateTimeToLocaleText(TDateTime Value) {
  SYSTEMTIME T;
  if (!DateTimeToSystemTime(Value, T)) return L"";
  wchar_t Date[128], Time[128];
  if (!GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &T, nullptr, Date, 128, nullptr)) return L"";
  if (T.wHour == 0 && T.wMinute == 0 && T.wSecond == 0 && T.wMilliseconds == 0) return Date;
  if (!GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &T, nullptr, Time, 128)) return L"";
  return std::wstring(Date) + L" " + Time;
}

TOptions::TOptions(const std::wstring& FileName) : FFileName(FileName.empty() ? GetFileName() : FileName) {}

std::wstring TOptions::GetFileName() { return GetDataFolder() + kOptionsFileName; }

bool TOptions::ReadRaw(const std::wstring& Name, std::wstring& Value) const {
  // A sentinel that no real value holds tells a missing key from an empty one.
  static const wchar_t kMissing[] = L"\x01\x02missing\x02\x01";
  wchar_t Buf[kValueChars];
  DWORD Len = GetPrivateProfileStringW(kSection, Name.c_str(), kMissing, Buf, kValueChars, FFileName.c_str());
  Value.assign(Buf, Len);
  return Value != kMissing;
}

bool TOptions::GetOption(const std::wstring& Name, bool Default) const {
  return GetOption(Name, Default ? 1 : 0) != 0;
}

int TOptions::GetOption(const std::wstring& Name, int Default) const {
  std::wstring Text;
  int Value;
  if (!ReadRaw(Name, Text) || !TryTextToInt(Text, Value)) return Default;
  return Value;
}

std::wstring TOptions::GetOption(const std::wstring& Name, const std::wstring& Default) const {
  std::wstring Text;
  return ReadRaw(Name, Text) ? Text : Default;
}

std::wstring TOptions::GetOption(const std::wstring& Name, const wchar_t* Default) const {
  return GetOption(Name, std::wstring(Default ? Default : L""));
}

TDateTime TOptions::GetOption(const std::wstring& Name, TDateTime Default) const {
  std::wstring Text;
  if (!ReadRaw(Name, Text)) return Default;
  double Value;
  // Written with whatever decimal separator the writer's locale had.
  if (TryTextToFloat(Text, L'.', Value) || TryTextToFloat(Text, L',', Value)) return Value;
  return Default;
}

std::wstring TOptions::GetDateTimeStr(const std::wstring& Name, const std::wstring& Default) const {
  TDateTime Value = GetOption(Name, TDateTime(0));
  if (Value == 0) return Default;
  std::wstring Text = DateTimeToLocaleText(Value);
  return Text.empty() ? Default : Text;
}

void TOptions::WriteRaw(const std::wstring& Name, const wchar_t* Value) {
  // A new file starts as UTF-16 with a byte-order mark: the profile functions then
  // keep every character, where an ANSI file would turn foreign ones into "?".
  NWindows::CHandle File(CreateFileW(FFileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (File) {
    static const BYTE kBom[] = {0xFF, 0xFE};
    DWORD Written = 0;
    WriteFile(File, kBom, sizeof(kBom), &Written, nullptr);
    File.Close();
  }
  WritePrivateProfileStringW(kSection, Name.c_str(), Value, FFileName.c_str());
}

void TOptions::SetOption(const std::wstring& Name, bool Value) { WriteRaw(Name, Value ? L"1" : L"0"); }

void TOptions::SetOption(const std::wstring& Name, int Value) { WriteRaw(Name, std::to_wstring(Value).c_str()); }

void TOptions::SetOption(const std::wstring& Name, const std::wstring& Value) { WriteRaw(Name, Value.c_str()); }

void TOptions::SetOption(const std::wstring& Name, const wchar_t* Value) { WriteRaw(Name, Value ? Value : L""); }

void TOptions::SetOption(const std::wstring& Name, TDateTime Value) {
  // The reads know a full stop and a comma only: a locale with another separator
  // writes a full stop, or the value would never read back.
  const wchar_t Separator = LocaleDecimalSeparator() == L',' ? L',' : L'.';
  WriteRaw(Name, FloatToText(Value, Separator).c_str());
}

void TOptions::DeleteKey(const std::wstring& Name) {
  if (!FileExists(FFileName)) return;
  WritePrivateProfileStringW(kSection, Name.c_str(), nullptr, FFileName.c_str());
}
