#pragma once
// One open directory listing (after 7-Zip's CFindFile): closed on every path.
#include <windows.h>

#include <string>

namespace NWindows {

class CFindFile {
public:
  CFindFile() = default;
  ~CFindFile() { Close(); }
  CFindFile(const CFindFile&) = delete;
  CFindFile& operator=(const CFindFile&) = delete;

  // Starts listing Pattern (hidden and system entries included, no short names).
  // False with the system's last error when nothing can be listed.
  bool FindFirst(const std::wstring& Pattern, WIN32_FIND_DATAW& Data) {
    Close();
    _h = ::FindFirstFileExW(Pattern.c_str(), FindExInfoBasic, &Data, FindExSearchNameMatch,
                            nullptr, FIND_FIRST_EX_LARGE_FETCH);
    return _h != INVALID_HANDLE_VALUE;
  }
  bool FindNext(WIN32_FIND_DATAW& Data) { return ::FindNextFileW(_h, &Data) != FALSE; }
  bool IsOpen() const { return _h != INVALID_HANDLE_VALUE; }
  bool Close() {
    if (_h == INVALID_HANDLE_VALUE) return true;
    BOOL Ok = ::FindClose(_h);
    _h = INVALID_HANDLE_VALUE;
    return Ok != FALSE;
  }

  static bool IsDots(const wchar_t* Name) {
    return Name[0] == L'.' && (Name[1] == 0 || (Name[1] == L'.' && Name[2] == 0));
  }
  static bool IsFolder(const WIN32_FIND_DATAW& Data) {
    return (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  // A junction or folder link: never descended into, so a link that points back up
  // the tree cannot make a walk endless.
  static bool IsLink(const WIN32_FIND_DATAW& Data) {
    return (Data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }

private:
  HANDLE _h = INVALID_HANDLE_VALUE;
};

}  // namespace NWindows
