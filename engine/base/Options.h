#pragma once
// options.ini in the data folder, section "Options": typed reads that fall back to
// their default on any failure and typed writes that never fail (a failed write is
// logged and dropped). Every call goes to the file: a read reuses what the object read
// last only while the file is still the one it read then.
//
// The file is read as the system's profile functions read it (ProfileText.h), so
// earlier versions and every other reader see the same values. A write changes the one
// key and writes the whole file beside itself, swapped in by one rename (WholeFile.h):
// a kill or a full drive leaves the old settings or the new ones, never an empty or cut
// file. A new file is UTF-16LE with a byte-order mark; an existing one keeps its
// encoding, but an ANSI file takes a character that its code page lacks only by
// becoming UTF-16LE. Writers of one file take turns (OptionsTurnName).
#include <windows.h>

#include <memory>
#include <string>

#include "base/DateTime.h"
#include "base/ProfileText.h"

class TWritersTurn;

class TOptions {
public:
  explicit TOptions(const std::wstring& FileName = L"");
  ~TOptions();  // ends a group of writes left open
  TOptions(const TOptions&) = delete;
  TOptions& operator=(const TOptions&) = delete;

  static std::wstring GetFileName();

  bool GetOption(const std::wstring& Name, bool Default) const;
  // As the Boolean GetOption, but false, with Value untouched, when the file is there
  // and cannot be read just now; a missing file or key gives Default.
  bool TryGetOption(const std::wstring& Name, bool Default, bool& Value) const;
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

  // The writes from BeginChanges to EndChanges are saved as one by EndChanges: one read
  // of the file, one swap, and one writer's turn held throughout, so a group of keys
  // (a settings page, a list of folders) is saved whole or not at all, and costs one
  // save. Reads in between see the group's writes. Pairs nest; the outermost one saves.
  // TOptionsChanges makes a pair of a scope.
  void BeginChanges();
  void EndChanges();

  const std::wstring& FileName() const { return FFileName; }

private:
  enum class TFileState { Read, Missing, Unreadable };
  TFileState Load(TProfileText& Text, DWORD& Error) const;
  // FText as the file holds it now: read again unless the file is still the one read
  // last, its size and time unchanged and settled when it was read.
  TFileState Refresh(DWORD& Error) const;
  TFileState ReadRaw(const std::wstring& Name, std::wstring& Value, bool& Found) const;
  bool ReadRaw(const std::wstring& Name, std::wstring& Value) const;
  // Sets the key to *Value, or deletes it when Value is null.
  void WriteRaw(const std::wstring& Name, const std::wstring* Value);

  std::wstring FFileName;
  mutable TProfileText FText;
  mutable bool FTextValid = false;
  mutable WIN32_FILE_ATTRIBUTE_DATA FTextOf{};  // the file's attributes when FText was read
  mutable ULONGLONG FTextReadAt = 0;            // and the time then
  struct TPending;
  std::unique_ptr<TPending> FPending;  // the open group of writes
  int FChangesDepth = 0;
};

// A group of writes of Options for the length of a scope (TOptions::BeginChanges).
class TOptionsChanges {
public:
  explicit TOptionsChanges(TOptions& Options) : FOptions(Options) { FOptions.BeginChanges(); }
  ~TOptionsChanges() { FOptions.EndChanges(); }
  TOptionsChanges(const TOptionsChanges&) = delete;
  TOptionsChanges& operator=(const TOptionsChanges&) = delete;

private:
  TOptions& FOptions;
};

// The named mutex whose owner is the one writer of FileName: in the global namespace,
// so the scanners of every user's session take turns too.
std::wstring OptionsTurnName(const std::wstring& FileName);

// A whole decimal number, or hexadecimal after "0x", within the 32-bit range.
bool TryTextToInt(const std::wstring& Text, int& Value);
// The date and time in the user's locale: short date, and the long time unless it is midnight.
std::wstring DateTimeToLocaleText(TDateTime Value);
