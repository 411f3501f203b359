#pragma once
// Where the system's special folders are. Every folder comes back in one normal form:
// absolute, no trailing backslash except on a drive root ("C:\"), so a caller can
// append "\" and a name without looking; an unavailable folder is the empty string.
#include <string>
#include <vector>

// The path of a shell special folder by its CSIDL number; empty when the shell has
// none (e.g. the control-panel folder) or the query fails.
std::wstring GetShellFolder(int FolderId);

std::wstring GetProgramFilesDir();     // HKLM ...\CurrentVersion "ProgramFilesDir"
std::wstring GetCookiesDir();          // CSIDL_COOKIES
std::wstring GetFavoritesDir();        // CSIDL_FAVORITES
std::wstring GetCommonFavoritesDir();  // CSIDL_COMMON_FAVORITES
std::wstring GetStartMenuDir();        // CSIDL_STARTMENU
std::wstring GetProgramsDir();         // CSIDL_PROGRAMS
std::wstring GetDesktopDir();          // CSIDL_DESKTOP
std::wstring GetCommonAppDataDir();    // CSIDL_COMMON_APPDATA
std::wstring GetStartupDir();          // CSIDL_STARTUP
std::wstring GetAppDataDir();          // CSIDL_APPDATA
std::wstring GetCommonFilesDir();      // HKLM ...\CurrentVersion "CommonFilesDir"
std::wstring GetLocalAppDataDir();     // CSIDL_LOCAL_APPDATA
std::wstring GetProfileDir();          // CSIDL_PROFILE
std::wstring GetCommonProgramsDir();   // CSIDL_COMMON_PROGRAMS
std::wstring GetCommonStartMenuDir();  // CSIDL_COMMON_STARTMENU
std::wstring GetPersonalDir();         // CSIDL_PERSONAL
std::wstring GetControlsDir();         // CSIDL_CONTROLS (has no path: always empty)
std::wstring GetCommonDesktopDir();    // CSIDL_COMMON_DESKTOPDIRECTORY
std::wstring GetWindowsDir();          // GetWindowsDirectoryW
std::wstring GetCommonDocumentsDir();  // CSIDL_COMMON_DOCUMENTS
std::wstring GetCommonStartupDir();    // CSIDL_COMMON_STARTUP
std::wstring GetTempDir();             // GetTempPathW, without its trailing backslash
std::wstring GetSystemDir();           // GetSystemDirectoryW

// The folders Windows makes in the user's profile beside those above (Downloads, Music,
// Pictures, Videos, Saved Games, Links, Contacts, Searches, 3D Objects), those the system
// gives a path.
std::vector<std::wstring> GetProfileFolders();

// The folder the three programs share for settings, database, backups and logs: the
// common Documents folder followed by "\Varnokel\".
std::wstring GetSharedDataFolder();

// The absolute form of Path; Path itself when the system cannot give one of fewer
// than 4096 characters.
std::wstring GetFullPath(const std::wstring& Path);

// Drops one trailing backslash, except from a drive root such as "C:\".
std::wstring NormalizeFolderPath(const std::wstring& Path);
