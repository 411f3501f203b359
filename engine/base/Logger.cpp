#include "base/Logger.h"

#include <mutex>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/DataFolderNames.h"
#include "base/FilesBeside.h"
#include "win/Handle.h"
#include "win/RegKey.h"

namespace {

std::wstring ToLocaleTimeSeparator() {
  wchar_t Sep[8] = L":";
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, Sep, 8) <= 1) return L":";
  return Sep;
}

// A scan thread the window aborted and did not wait for may still log while the
// program ends and its static objects are destroyed, so the log's state is never
// destroyed: it lives as long as the process.
struct TLogState {
  // Set before any second thread starts; read-only afterwards.
  bool Enabled = false;
  std::wstring FileName;
  const std::wstring TimeSeparator = ToLocaleTimeSeparator();
  std::mutex WriteLock;
};

TLogState& State() {
  static TLogState* const Instance = new TLogState;
  return *Instance;
}

}  // namespace

const wchar_t kDebugModeKey[] = L"Software\\Varnokel\\DebugMode";

void InitLogFromRegistry(HKEY RootKey, const std::wstring& Key) {
  NWindows::CKey K;
  InitLog(K.Open(RootKey, Key, KEY_READ) == ERROR_SUCCESS);
}

void InitLog(bool Enabled) {
  State().FileName = GetDataFolder() + GetModuleFileNameString().substr(GetAppFolder().size()) + kLogSuffix;
  State().Enabled = Enabled;
}

bool LogEnabled() { return State().Enabled; }
std::wstring GetLogFileName() { return State().FileName; }

std::wstring LogTimestamp(const SYSTEMTIME& T) {
  const std::wstring& Sep = State().TimeSeparator;
  wchar_t Buf[64];
  swprintf(Buf, 64, L"%u.%u.%02u %02u%ls%02u%ls%02u.%03u", T.wDay, T.wMonth, T.wYear % 100, T.wHour,
           Sep.c_str(), T.wMinute, Sep.c_str(), T.wSecond, T.wMilliseconds);
  return Buf;
}

// Not Now(): that name is the current TDateTime (DateTime.h).
static std::wstring NowStamp() {
  SYSTEMTIME T;
  GetLocalTime(&T);
  return LogTimestamp(T);
}

void Log(const std::wstring& Text) {
  if (!State().Enabled) return;
  WriteLogLine(NowStamp() + L" " + Text);
}

void LogFormattedLine(const std::wstring& Text) {
  if (!State().Enabled) return;
  WriteLogLine(NowStamp() + L"  " + Text);
}

std::wstring FormatErrorCode(DWORD Code) {
  wchar_t* Msg = nullptr;
  DWORD Len = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Msg), 0, nullptr);
  std::wstring Text(Msg ? Msg : L"", Len);
  if (Msg) LocalFree(Msg);
  while (!Text.empty() && (Text.back() <= L' ' || Text.back() == L'.')) Text.pop_back();
  return Format(L"Error %d: %s", static_cast<int>(Code), Text);
}

namespace {

// Set while what stood at the log's name is set aside, whose own lines find the name
// free again, or are dropped where it could not be.
thread_local bool SettingLogAside = false;

}  // namespace

void WriteLogLine(const std::wstring& Text) {
  TLogState& Current = State();
  if (Current.FileName.empty()) return;
  // UTF-8, so every path reads back as it is (the ANSI code page wrote "?" for what it
  // lacks); a line of ASCII is the same bytes either way, so a log begun by an older
  // version reads on as before.
  const std::string Line = ToUtf8(Text + L"\r\n");

  bool Foreign = false;
  {
    std::lock_guard<std::mutex> Guard(Current.WriteLock);
    // Another process (the elevated copy, the service) may hold the file for a moment.
    for (int Try = 0; Try < 50; ++Try) {
      NWindows::CHandle File(CreateFileW(Current.FileName.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      // The data folder is every user's: a log name made first as a hard link or a link
      // would have this program, the elevated copy too, append to another file.
      if (File) {
        Foreign = !IsPlainWithOneLink(File, Current.FileName);
        DWORD Written = 0;
        if (!Foreign) WriteFile(File, Line.data(), static_cast<DWORD>(Line.size()), &Written, nullptr);
        break;
      }
      if (GetLastError() != ERROR_SHARING_VIOLATION) {
        // What cannot be opened as a file there (a folder) would silence the log for good.
        NWindows::CHandle Standing(CreateFileW(Current.FileName.c_str(), FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        Foreign = Standing && !IsPlainWithOneLink(Standing, Current.FileName);
        break;
      }
      Sleep(2);
    }
  }
  if (!Foreign || SettingLogAside) return;
  // Kept as it stands, never followed, and the line goes to a log of the program's own.
  SettingLogAside = true;
  SetAside(Current.FileName, Current.FileName);
  WriteLogLine(Text);
  SettingLogAside = false;
}
