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

  // Whether a file walk enters a folder entry (the listing gives the reparse tag of a
  // reparse point). A name surrogate (symbolic link, junction, mount point) stands for
  // another folder, possibly up the same tree or on another volume, so it is never
  // entered; nor is a reparse point whose tag the listing does not give, which may be
  // one. Other reparse points, such as a cloud-synchronised folder, hold entries of
  // their own and are entered.
  static bool IsFolderToEnter(DWORD Attributes, DWORD ReparseTag) {
    if (!(Attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (!(Attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    return ReparseTag != 0 && !IsReparseTagNameSurrogate(ReparseTag);
  }
  static bool IsFolderToEnter(const WIN32_FIND_DATAW& Data) {
    return IsFolderToEnter(Data.dwFileAttributes, Data.dwReserved0);
  }

  // A file whose data is not on this computer (a cloud file not downloaded, an offline
  // file): opening or reading it would fetch it.
  static bool IsDataElsewhere(DWORD Attributes) {
    const DWORD RecallOnOpen = 0x00040000;        // FILE_ATTRIBUTE_RECALL_ON_OPEN
    const DWORD RecallOnDataAccess = 0x00400000;  // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
    return (Attributes & (FILE_ATTRIBUTE_OFFLINE | RecallOnOpen | RecallOnDataAccess)) != 0;
  }

private:
  HANDLE _h = INVALID_HANDLE_VALUE;
};

}  // namespace NWindows
