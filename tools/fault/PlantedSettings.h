#pragma once
// The user's options.ini of the settings runs: a few hundred keys as years of use leave
// them (the scan settings, the schedules, hundreds of custom scan folders), in UTF-16LE
// as the product writes a new file or in ANSI as earlier versions did. The reminder is
// due, so the window's start saves one key (LastRemind) at once; that is the save the
// faults strike. The check reads the file as every reader does, through the system's
// own profile functions.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class TPlantedSettings {
public:
  // Paths is the number of custom scan folders of each scan; PadTo, when not 0, makes
  // the file end that many bytes short of a multiple of 4096, so the save, which makes
  // the file longer, needs one more block of the drive.
  TPlantedSettings(bool Ansi, size_t Paths, size_t PadTo = 0);

  const std::string& Bytes() const { return FBytes; }
  size_t KeyCount() const { return FKeys.size(); }
  // Writes the file at Path, whole.
  void Plant(const std::wstring& Path) const;
  // What the file at Path lost: empty when every key reads its planted value, or for
  // the key the start saves a date of the last day. One line per lost key;
  // Scratch is a folder for the copy the check reads, so no reader's cache of the
  // file answers.
  std::vector<std::wstring> Check(const std::wstring& Path, const std::wstring& Scratch) const;
  // Whether the file at Path holds the start's save: the key it saves reads a date of
  // the last day.
  bool Saved(const std::wstring& Path, const std::wstring& Scratch) const;

private:
  std::vector<std::pair<std::wstring, std::wstring>> FKeys;
  std::string FBytes;
};

// The first sign of a save of options.ini: its size or time changed, or a file named
// after it appeared beside it (the product's own new contents).
class TSettingsWatch {
public:
  explicit TSettingsWatch(std::wstring Path);
  bool Changed() const;

private:
  std::wstring FPath;
  WIN32_FILE_ATTRIBUTE_DATA FBefore{};
};
