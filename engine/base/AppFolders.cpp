#include "base/AppFolders.h"

#include <windows.h>
#include <shlobj.h>

namespace {
// Set once at start, before any second thread exists; read-only afterwards.
std::wstring gDataFolder;
}  // namespace

std::wstring IncludeTrailingBackslash(const std::wstring& Path) {
  if (!Path.empty() && (Path.back() == L'\\' || Path.back() == L'/')) return Path;
  return Path + L'\\';
}

std::wstring ExcludeTrailingBackslash(const std::wstring& Path) {
  size_t End = Path.size();
  while (End > 3 && (Path[End - 1] == L'\\' || Path[End - 1] == L'/')) --End;
  return Path.substr(0, End);
}

std::wstring GetModuleFileNameString() {
  std::wstring Buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD Len = GetModuleFileNameW(nullptr, &Buf[0], static_cast<DWORD>(Buf.size()));
    if (Len == 0) return std::wstring();
    if (Len < Buf.size()) {
      Buf.resize(Len);
      return Buf;
    }
    Buf.resize(Buf.size() * 2);
  }
}

void InitAppFolders(const std::wstring& DataFolder) { SetDataFolder(DataFolder); }

void SetDataFolder(const std::wstring& Folder) {
  gDataFolder = IncludeTrailingBackslash(Folder);
  // Creates every missing parent too; a failure shows later, where a file is used.
  SHCreateDirectoryExW(nullptr, gDataFolder.c_str(), nullptr);
}

std::wstring GetAppFolder() {
  // The running program's folder never changes, so it is known before any set-up too.
  static const std::wstring Folder = [] {
    std::wstring Exe = GetModuleFileNameString();
    return Exe.substr(0, Exe.find_last_of(L"\\/") + 1);
  }();
  return Folder;
}
std::wstring GetDataFolder() { return gDataFolder; }
