/*
 * Builds a settings file in memory, writes it out and later tells which of its keys no longer read
 * as planted. The constructor fixes both the key list and the encoded bytes, so planting and
 * checking work from the same data. Reading back goes through a fresh copy, which is deleted
 * afterwards. The watch stands apart: it remembers the file's size and time when constructed, so
 * it has to be made after the planting and before the save it should notice.
 */
#include "PlantedSettings.h"

#include <atomic>
#include <stdexcept>

#include "base/CodePage.h"
#include "base/DateTime.h"
#include "base/TextFile.h"
#include "base/WholeFile.h"
#include "win/FindFile.h"

namespace {

// The key the window's start saves when the reminder is due. It comes first, so a
// save that makes it longer moves every key after it.
const wchar_t kSavedKey[] = L"LastRemind";

// The default handed back for an absent key. An empty one would not do: UpdateDay is planted empty
// and has to read differently from a missing key.
const wchar_t kMissing[] = L"\x01missing";

std::wstring Read(const std::wstring& File, const std::wstring& Key) {
  wchar_t Buffer[4096];
  const DWORD Length = GetPrivateProfileStringW(L"Options", Key.c_str(), kMissing, Buffer, 4096, File.c_str());
  return std::wstring(Buffer, Length);
}

// A date of the last day: what the start saves now, and not a piece of it.
bool IsRecentDate(const std::wstring& Text) {
  double Value;
  // The unit is a day, so the planted 1.5 falls far below the lower bound, and a date in the
  // future is refused too.
  return (TryTextToFloat(Text, L'.', Value) || TryTextToFloat(Text, L',', Value)) && Value > Now() - 1 &&
         Value <= Now();
}

// A copy of the file of a name never read before, so no reader's cache of the file
// answers for it; empty when there is no file to copy.
std::wstring FreshCopy(const std::wstring& Path, const std::wstring& Scratch) {
  // Atomic, so calls on several threads get different names. The count restarts with the process;
  // the FALSE below lets a copy left by an earlier run be overwritten.
  static std::atomic<unsigned> Copies{0};
  const std::wstring Copy = Scratch + L"\\settings-" + std::to_wstring(++Copies) + L".ini";
  return CopyFileW(Path.c_str(), Copy.c_str(), FALSE) ? Copy : std::wstring();
}

}  // namespace

TPlantedSettings::TPlantedSettings(bool Ansi, size_t Paths, size_t PadTo) {
  FKeys.emplace_back(kSavedKey, L"1.5");
  // The same keys go in twice, plain and prefixed. With the 14 keys below and the saved one that
  // makes 37 + 2 * Paths, so 437 for 200 folders.
  for (const wchar_t* Prefix : {L"", L"Schedule"}) {
    const std::wstring P = Prefix;
    for (const auto& Key : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
             {L"ScanFiles", L"1"}, {L"MaxFileSize", L"12"}, {L"ScanMode", L"2"}, {L"ScanRegion", L"3"},
             {L"ScanDeep", L"1"}, {L"ScanRegistry", L"0"}, {L"ScanStartup", L"1"}, {L"ScanProcesses", L"1"},
             {L"ScanCookies", L"0"}, {L"ScanHosts", L"1"}})
      FKeys.emplace_back(P + Key.first, Key.second);
    FKeys.emplace_back(P + L"ScanIncludePathesCount", std::to_wstring(Paths));
    for (size_t i = 0; i < Paths; ++i) {
      // Names of other scripts where the file can hold them.
      const std::wstring Folder = !Ansi && i % 10 == 3 ? L"C:\\\x0414\x0430\x043D\x043D\x044B\x0435\\\x65E5\x672C "
                                                       : L"C:\\Users\\Public\\Documents\\Project ";
      FKeys.emplace_back(P + L"ScanIncludePath" + std::to_wstring(i),
                         Folder + std::to_wstring(i) + L"\\Reports " + std::to_wstring(i * 7 % 100));
    }
  }
  for (const auto& Key : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
           {L"Schedule", L"1"}, {L"SchedulePeriod", L"1"}, {L"ScheduleDay", L"3"}, {L"ScheduleTime", L"22"},
           {L"UpdateSchedule", L"1"}, {L"UpdatePeriod", L"0"}, {L"UpdateDay", L""}, {L"UpdateTime", L"4"},
           {L"UpdateRemindPeriod", L"0"}, {L"LastScan", L"45000.25"}, {L"LastUpdate", L"44990.5"},
           {L"KnownSpywares", L"4242"}, {L"FirstRun", L"0"}, {L"LanguageID", L"1033"}})
    FKeys.emplace_back(Key.first, Key.second);

  std::wstring Text = L"[Options]\r\n";
  for (const auto& Key : FKeys) Text += Key.first + L"=" + Key.second + L"\r\n";
  const TTextEncoding Encoding = Ansi ? TTextEncoding::ANSI : TTextEncoding::UTF16LE;
  if (PadTo) {
    // A comment line before the section, as long as it takes.
    const size_t Unit = Ansi ? 1 : 2, Size = EncodeText(L"; \r\n" + Text, Encoding).size();
    // Size already counts the empty comment line, so just the x's are to be added. For Size 10000
    // and PadTo 16, 10016 % 4096 is 1824 and Short is 2272: the file ends at 12272, 16 bytes
    // before 12288. In UTF-16 an x takes two bytes, so PadTo has to be even to be met exactly.
    const size_t Short = (2 * 4096 - (Size + PadTo) % 4096) % 4096;
    Text = L"; " + std::wstring(Short / Unit, L'x') + L"\r\n" + Text;
  }
  FBytes = EncodeText(Text, Encoding);
}

void TPlantedSettings::Plant(const std::wstring& Path) const {
  DWORD Error;
  if (!WriteWholeFile(Path, FBytes, Error)) throw std::runtime_error("cannot plant options.ini");
}

bool TPlantedSettings::Saved(const std::wstring& Path, const std::wstring& Scratch) const {
  const std::wstring Copy = FreshCopy(Path, Scratch);
  const bool Later = !Copy.empty() && IsRecentDate(Read(Copy, kSavedKey));
  DeleteFileW(Copy.c_str());
  return Later;
}

std::vector<std::wstring> TPlantedSettings::Check(const std::wstring& Path, const std::wstring& Scratch) const {
  const std::wstring Copy = FreshCopy(Path, Scratch);
  const bool Copied = !Copy.empty();
  std::vector<std::wstring> Lost;
  for (const auto& Key : FKeys) {
    // Without a copy each key is reported as lost, so the result then has KeyCount() lines.
    if (!Copied) {
      Lost.push_back(Key.first + L": options.ini cannot be read");
      continue;
    }
    const std::wstring Value = Read(Copy, Key.first);
    // The saved key passes with its old value or a new date, so the file may be from before or
    // after the save; the other keys must match exactly.
    if (Value == Key.second || (Key.first == kSavedKey && IsRecentDate(Value))) continue;
    Lost.push_back(Key.first +
                   (Value == kMissing ? L": missing" : L": reads \"" + Value + L"\", was \"" + Key.second + L"\""));
  }
  DeleteFileW(Copy.c_str());
  return Lost;
}

TSettingsWatch::TSettingsWatch(std::wstring Path) : FPath(std::move(Path)) {
  GetFileAttributesExW(FPath.c_str(), GetFileExInfoStandard, &FBefore);
}

bool TSettingsWatch::Changed() const {
  WIN32_FILE_ATTRIBUTE_DATA Now{};
  // Failing to read the attributes counts as a change too, as when the file is gone for a moment.
  if (!GetFileAttributesExW(FPath.c_str(), GetFileExInfoStandard, &Now) || Now.nFileSizeLow != FBefore.nFileSizeLow ||
      CompareFileTime(&Now.ftLastWriteTime, &FBefore.ftLastWriteTime) != 0)
    return true;
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  return Find.FindFirst(FPath + L".*.vnknew", Data);
}
