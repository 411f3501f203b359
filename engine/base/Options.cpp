#include "base/Options.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwctype>
#include <memory>

#include "base/AppFolders.h"
#include "base/DataFolderNames.h"
#include "base/FoldCase.h"
#include "base/HexText.h"
#include "base/Logger.h"
#include "base/WholeFile.h"
#include "win/Mutex.h"
#include "win/SecurityDescriptor.h"

namespace {

const wchar_t kSection[] = L"Options";
// As much of a value as the profile functions read into their buffer of 2048 characters.
const size_t kValueChars = 2047;

// A writer holds its turn for one read and one swap of a small file: milliseconds, or
// about a second while a reader keeps the file from being replaced.
const DWORD kTurnWaitMs = 3000;
// Once a turn could not be had, later writes of the process wait only this long until
// one is had again: a turn that someone keeps holding must not cost every save seconds.
const DWORD kHeldTurnWaitMs = 200;

// A file written this long before it was read keeps the time of that write until it is
// written again, even on a file system that keeps times to two seconds only.
const ULONGLONG kSettledTicks = 21000000;  // 2.1 s in FILETIME ticks

ULONGLONG Ticks(const FILETIME& Time) { return (static_cast<ULONGLONG>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime; }

ULONGLONG SystemTicks() {
  FILETIME Now;
  GetSystemTimeAsFileTime(&Now);
  return Ticks(Now);
}

// The window, its elevated copy and the scanners of other users all write the file:
// every account may wait for the turn and hand it back, and nothing else.
const wchar_t kTurnSddl[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;AU)";

}  // namespace

std::wstring OptionsTurnName(const std::wstring& FileName) {
  // FNV-1a of the path as the file system compares it: a path takes the same turn
  // whatever its letter case, and the name stays the same from one version to the next.
  uint64_t Hash = 14695981039346656037ull;
  for (wchar_t C : FoldCase(FileName)) Hash = (Hash ^ static_cast<uint16_t>(C)) * 1099511628211ull;
  std::string Bytes;
  for (int Shift = 56; Shift >= 0; Shift -= 8) Bytes += static_cast<char>(Hash >> Shift);
  return L"Global\\VarnokelOptions." + HexText(Bytes);
}

// Writers of one file take turns, so that no read-modify-write of one drops the key
// another wrote in between. Anyone who can write the file can hold the turn too, so a
// turn not had in time is logged and the write goes on without it: it then risks what
// an edit of the file by hand would, never a save that waits for ever.
class TWritersTurn {
public:
  explicit TWritersTurn(const std::wstring& FileName) {
    static std::atomic<bool> Held{false};
    const std::wstring Name = OptionsTurnName(FileName);
    NWindows::CSddlSecurityDescriptor Descriptor;
    SECURITY_ATTRIBUTES Attributes{sizeof(Attributes), nullptr, FALSE};
    if (Descriptor.FromString(kTurnSddl)) Attributes.lpSecurityDescriptor = Descriptor.Get();
    // Made by another account, which grants us no more than to open it: open it.
    if (!FMutex.Create(Name, &Attributes) && !FMutex.Open(Name)) {
      Log(L"Settings: saved without a writer's turn, " + Name + L" cannot be opened: " +
          FormatErrorCode(GetLastError()));
      return;
    }
    FLock = std::make_unique<NWindows::CMutexLock>(FMutex, Held ? kHeldTurnWaitMs : kTurnWaitMs);
    Held = !FLock->Locked();
    if (Held) Log(L"Settings: saved without a writer's turn, another process holds " + Name);
  }

private:
  NWindows::CMutex FMutex;
  std::unique_ptr<NWindows::CMutexLock> FLock;
};


// What a group of writes has made of the file, saved whole by EndChanges.
struct TOptions::TPending {
  explicit TPending(const std::wstring& FileName) : Turn(FileName) {}
  TWritersTurn Turn;
  TProfileText Text;
  TFileState State = TFileState::Missing;
  DWORD Error = ERROR_SUCCESS;
  std::string Before;  // the file as read, in its encoding
  TTextEncoding Encoding = TTextEncoding::UTF16LE;
  bool Changed = false;
  std::wstring Names;  // of the keys written, for the log
};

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

TOptions::~TOptions() {
  if (!FChangesDepth) return;
  FChangesDepth = 1;
  EndChanges();
}

std::wstring TOptions::GetFileName() { return GetDataFolder() + kOptionsFileName; }

TOptions::TFileState TOptions::Load(TProfileText& Text, DWORD& Error) const {
  std::string Bytes;
  if (ReadWholeFile(FFileName, Bytes, Error)) {
    Text.SetBytes(Bytes);
    return TFileState::Read;
  }
  return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND ? TFileState::Missing : TFileState::Unreadable;
}

TOptions::TFileState TOptions::Refresh(DWORD& Error) const {
  const ULONGLONG Before = SystemTicks();
  WIN32_FILE_ATTRIBUTE_DATA Now{};
  const bool Seen = GetFileAttributesExW(FFileName.c_str(), GetFileExInfoStandard, &Now) != FALSE;
  if (Seen && FTextValid && Now.nFileSizeLow == FTextOf.nFileSizeLow && Now.nFileSizeHigh == FTextOf.nFileSizeHigh &&
      CompareFileTime(&Now.ftLastWriteTime, &FTextOf.ftLastWriteTime) == 0 &&
      FTextReadAt > Ticks(Now.ftLastWriteTime) + kSettledTicks)
    return TFileState::Read;
  FTextValid = false;
  const TFileState State = Load(FText, Error);
  if (State == TFileState::Read && Seen) {
    FTextOf = Now;
    FTextReadAt = Before;
    FTextValid = true;
  }
  return State;
}

TOptions::TFileState TOptions::ReadRaw(const std::wstring& Name, std::wstring& Value, bool& Found) const {
  DWORD Error;
  // Inside a group of writes, what the group has made of the file.
  const TFileState State = FPending ? FPending->State : Refresh(Error);
  const TProfileText& Text = FPending ? FPending->Text : FText;
  Found = State != TFileState::Unreadable && Text.Read(kSection, Name, Value);
  // As much of a value as the profile functions' buffer holds.
  if (Found && Value.size() > kValueChars) Value.resize(kValueChars);
  return State;
}

bool TOptions::ReadRaw(const std::wstring& Name, std::wstring& Value) const {
  bool Found;
  ReadRaw(Name, Value, Found);
  return Found;
}

bool TOptions::TryGetOption(const std::wstring& Name, bool Default, bool& Value) const {
  std::wstring Text;
  bool Found;
  if (ReadRaw(Name, Text, Found) == TFileState::Unreadable) return false;
  int Number;
  Value = Found && TryTextToInt(Text, Number) ? Number != 0 : Default;
  return true;
}

bool TOptions::GetOption(const std::wstring& Name, bool Default) const {
  bool Value;
  return TryGetOption(Name, Default, Value) ? Value : Default;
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

void TOptions::BeginChanges() {
  if (FChangesDepth++) return;
  FTextValid = false;
  FPending = std::make_unique<TPending>(FFileName);
  TPending& P = *FPending;
  P.State = Load(P.Text, P.Error);
  if (P.State == TFileState::Read) P.Before = P.Text.GetBytes();
  P.Encoding = P.Text.Encoding();
}

void TOptions::EndChanges() {
  if (!FChangesDepth || --FChangesDepth) return;
  const std::unique_ptr<TPending> P = std::move(FPending);
  FTextValid = false;
  if (P->State == TFileState::Unreadable) {
    if (!P->Names.empty())
      Log(L"Settings: " + P->Names + L" not saved, " + FFileName + L" cannot be read: " + FormatErrorCode(P->Error));
    return;
  }
  const std::string After = P->Text.GetBytes();
  if (!P->Changed || (P->State == TFileState::Read && After == P->Before)) return;
  DWORD Error;
  if (!WriteWholeFile(FFileName, After, Error)) {
    Log(L"Settings: " + P->Names + L" not saved, " + FFileName + L" cannot be written: " + FormatErrorCode(Error));
    return;
  }
  if (P->State == TFileState::Read && P->Text.Encoding() != P->Encoding)
    Log(L"Settings: " + FFileName + L" is UTF-16 from now on: the ANSI code page cannot hold the value of " + P->Names);
}

void TOptions::WriteRaw(const std::wstring& Name, const std::wstring* Value) {
  TOptionsChanges Changes(*this);
  TPending& P = *FPending;
  P.Names += (P.Names.empty() ? L"" : L", ") + Name;
  if (P.State == TFileState::Unreadable) return;
  if (!Value) {
    P.Changed |= P.Text.Delete(kSection, Name);
  } else if (P.Text.Write(kSection, Name, *Value)) {
    P.Changed = true;
  } else {
    Log(L"Settings: " + Name + L" not saved, its name or value cannot stand in " + FFileName);
  }
}

void TOptions::SetOption(const std::wstring& Name, bool Value) { SetOption(Name, Value ? L"1" : L"0"); }

void TOptions::SetOption(const std::wstring& Name, int Value) { SetOption(Name, std::to_wstring(Value)); }

void TOptions::SetOption(const std::wstring& Name, const std::wstring& Value) { WriteRaw(Name, &Value); }

void TOptions::SetOption(const std::wstring& Name, const wchar_t* Value) {
  SetOption(Name, std::wstring(Value ? Value : L""));
}

void TOptions::SetOption(const std::wstring& Name, TDateTime Value) {
  // The reads know a full stop and a comma only: a locale with another separator
  // writes a full stop, or the value would never read back.
  const wchar_t Separator = LocaleDecimalSeparator() == L',' ? L',' : L'.';
  SetOption(Name, FloatToText(Value, Separator));
}

void TOptions::DeleteKey(const std::wstring& Name) { WriteRaw(Name, nullptr); }
