/*
 * Finds the system's and the user's folders from three sources: the shell, the CurrentVersion
 * registry key and the Windows directory functions. The single-folder getters share one helper per
 * source, and each helper trims the text, brings it to the normal folder form and gives an empty
 * string on failure. GetSharedDataFolder differs in that it appends to such a result and ends in a
 * backslash.
 */
#include "system/SpecialFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "base/Trim.h"
#include "win/RegKey.h"

namespace {

// A key that cannot be opened and a value that cannot be read both give an empty string.
std::wstring CurrentVersionFolder(const wchar_t* ValueName) {
  NWindows::CKey Key;
  if (Key.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", KEY_QUERY_VALUE) != ERROR_SUCCESS)
    return std::wstring();
  std::wstring Value;
  if (Key.QueryString(ValueName, Value) != ERROR_SUCCESS) return std::wstring();
  return NormalizeFolderPath(TrimControls(Value));
}

// The pattern of GetWindowsDirectoryW and its kin: ask the length, then read.
template <typename TGetter>
std::wstring SystemFolder(TGetter Getter) {
  // With no buffer the getter returns the length including the terminating null, while a
  // successful read returns it without. For C:\Windows, Len is 11 and Got is 10, so the resize
  // below drops the null.
  UINT Len = Getter(nullptr, 0);
  if (Len == 0) return std::wstring();
  std::wstring Buf(Len, L'\0');
  UINT Got = Getter(&Buf[0], Len);
  // The folder may have changed between the two calls; a result that does not fit
  // (Got >= Len) is the new length, not a path.
  if (Got == 0 || Got >= Len) return std::wstring();
  Buf.resize(Got);
  return NormalizeFolderPath(TrimControls(Buf));
}

}  // namespace

std::wstring GetShellFolder(int FolderId) {
  wchar_t Buf[MAX_PATH + 1] = {};
  // Only the result code tells whether the buffer holds a path: some systems leave
  // text in it for folders that have none.
  if (FAILED(::SHGetFolderPathW(nullptr, FolderId, nullptr, SHGFP_TYPE_CURRENT, Buf))) return std::wstring();
  Buf[MAX_PATH] = L'\0';
  std::wstring Path = TrimControls(Buf);
  if (Path.empty()) return Path;
  // The path is made full first, so the trailing backslash is judged on the final text.
  return NormalizeFolderPath(GetFullPath(Path));
}

std::wstring GetProgramFilesDir() { return CurrentVersionFolder(L"ProgramFilesDir"); }
std::wstring GetCookiesDir() { return GetShellFolder(CSIDL_COOKIES); }
std::wstring GetFavoritesDir() { return GetShellFolder(CSIDL_FAVORITES); }
std::wstring GetCommonFavoritesDir() { return GetShellFolder(CSIDL_COMMON_FAVORITES); }
std::wstring GetStartMenuDir() { return GetShellFolder(CSIDL_STARTMENU); }
std::wstring GetProgramsDir() { return GetShellFolder(CSIDL_PROGRAMS); }
std::wstring GetDesktopDir() { return GetShellFolder(CSIDL_DESKTOP); }
std::wstring GetCommonAppDataDir() { return GetShellFolder(CSIDL_COMMON_APPDATA); }
std::wstring GetStartupDir() { return GetShellFolder(CSIDL_STARTUP); }
std::wstring GetAppDataDir() { return GetShellFolder(CSIDL_APPDATA); }
std::wstring GetCommonFilesDir() { return CurrentVersionFolder(L"CommonFilesDir"); }
std::wstring GetLocalAppDataDir() { return GetShellFolder(CSIDL_LOCAL_APPDATA); }
std::wstring GetProfileDir() { return GetShellFolder(CSIDL_PROFILE); }
std::wstring GetCommonProgramsDir() { return GetShellFolder(CSIDL_COMMON_PROGRAMS); }
std::wstring GetCommonStartMenuDir() { return GetShellFolder(CSIDL_COMMON_STARTMENU); }
std::wstring GetPersonalDir() { return GetShellFolder(CSIDL_PERSONAL); }
std::wstring GetControlsDir() { return GetShellFolder(CSIDL_CONTROLS); }
std::wstring GetCommonDesktopDir() { return GetShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY); }
std::wstring GetWindowsDir() { return SystemFolder(::GetWindowsDirectoryW); }
std::wstring GetCommonDocumentsDir() { return GetShellFolder(CSIDL_COMMON_DOCUMENTS); }
std::wstring GetSharedDataFolder() { return GetCommonDocumentsDir() + L"\\Varnokel\\"; }
std::wstring GetCommonStartupDir() { return GetShellFolder(CSIDL_COMMON_STARTUP); }
std::wstring GetSystemDir() { return SystemFolder(::GetSystemDirectoryW); }

// Folders the system cannot name are left out, so the result may be shorter than the list of ids
// and positions in it do not identify a folder.
std::vector<std::wstring> GetProfileFolders() {
  static const KNOWNFOLDERID* const Ids[] = {&FOLDERID_Downloads,  &FOLDERID_Music, &FOLDERID_Pictures,
                                             &FOLDERID_Videos,     &FOLDERID_SavedGames, &FOLDERID_Links,
                                             &FOLDERID_Contacts,   &FOLDERID_SavedSearches, &FOLDERID_Objects3D};
  std::vector<std::wstring> Folders;
  for (const KNOWNFOLDERID* Id : Ids) {
    // The shell allocates this string and the caller has to free it, also after a failed call;
    // CoTaskMemFree accepts null.
    PWSTR Path = nullptr;
    // KF_FLAG_DONT_VERIFY gives the path without checking that the folder exists, so a returned
    // folder may be absent from the disk.
    if (SUCCEEDED(::SHGetKnownFolderPath(*Id, KF_FLAG_DONT_VERIFY, nullptr, &Path)) && Path) {
      const std::wstring Text = TrimControls(Path);
      if (!Text.empty()) Folders.push_back(NormalizeFolderPath(GetFullPath(Text)));
    }
    ::CoTaskMemFree(Path);
  }
  return Folders;
}

std::wstring GetTempDir() {
  // GetTempPathW takes the length before the buffer, so the lambda swaps the arguments into the
  // order SystemFolder uses. It also returns a trailing backslash, which the normalizing there
  // removes except at a drive root.
  return SystemFolder([](wchar_t* Buf, UINT Len) -> UINT { return ::GetTempPathW(Len, Buf); });
}

std::wstring GetFullPath(const std::wstring& Path) {
  const DWORD Size = 4096;
  std::wstring Buf(Size, L'\0');
  DWORD Len = ::GetFullPathNameW(Path.c_str(), Size, &Buf[0], nullptr);
  // A result of Size or more is the length needed, not a path; then, as on failure, the input
  // comes back unchanged.
  if (Len == 0 || Len >= Size) return Path;
  Buf.resize(Len);
  return Buf;
}

std::wstring NormalizeFolderPath(const std::wstring& Path) {
  bool DriveRoot = Path.size() == 3 && ((Path[0] >= L'a' && Path[0] <= L'z') || (Path[0] >= L'A' && Path[0] <= L'Z')) &&
                   Path[1] == L':' && Path[2] == L'\\';
  if (!DriveRoot && !Path.empty() && Path.back() == L'\\') return Path.substr(0, Path.size() - 1);
  return Path;
}
