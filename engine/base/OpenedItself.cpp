/*
 * Joins the final path of the name's folder to the name itself and compares that with the handle's
 * final path, so links higher up cancel out and only one at the last name makes a difference.
 */
#include "base/OpenedItself.h"

#include "base/AppFolders.h"
#include "win/FileEntry.h"
#include "win/Handle.h"

std::wstring FinalPathOf(const std::wstring& Path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
  NWindows::CHandle Handle(CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return Handle ? NWindows::FinalPathOf(Handle.Get()) : std::wstring();
}

bool OpenedItself(HANDLE Opened, const std::wstring& Path) {
  const std::wstring Own = ExcludeTrailingBackslash(Path);
  const size_t Slash = Own.find_last_of(L"\\/");
  if (Slash == std::wstring::npos) return false;
  // The slash stays, so C:\a.txt asks for the root C:\, not the drive-relative C:.
  const std::wstring Folder = FinalPathOf(Own.substr(0, Slash + 1)), Final = NWindows::FinalPathOf(Opened);
  return !Folder.empty() && !Final.empty() &&
         CompareStringOrdinal((IncludeTrailingBackslash(Folder) + Own.substr(Slash + 1)).c_str(), -1, Final.c_str(), -1,
                              TRUE) == CSTR_EQUAL;
}
