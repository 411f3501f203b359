/*
 * Deletes a folder depth first, or a single file, working with the attributes of each name rather
 * than of what a link points to. A failed item does not stop the walk: the rest is still tried,
 * and the result is False. What is already missing counts as deleted, so a delete cut short can
 * simply be run again.
 */
#include "backup/FolderTree.h"

#include <windows.h>

#include "base/AppFolders.h"
#include "win/FileAttributes.h"
#include "win/FindFile.h"

namespace {

// Empties Folder but leaves the folder itself to the caller. Error is set only on failure.
bool DeleteEntries(const std::wstring& Folder, DWORD& Error) {
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(Folder + L"\\*", Data)) {
    DWORD E = GetLastError();
    if (E == ERROR_FILE_NOT_FOUND || E == ERROR_NO_MORE_FILES) return true;
    Error = E;
    return false;
  }
  bool Ok = true;
  auto Fail = [&](DWORD E) {
    if (Ok) Error = E;
    Ok = false;
  };
  do {
    if (NWindows::CFindFile::IsDots(Data.cFileName)) continue;
    const std::wstring Path = Folder + L"\\" + Data.cFileName;
    NWindows::CFileAttributesScope Deletable(Path);
    if (NWindows::CFindFile::IsFolder(Data)) {
      // A link is not entered, only removed below. When the inner call fails, Ok is cleared here
      // first, so the "not empty" error of the removal that follows does not replace the real
      // cause.
      if (!NWindows::CFindFile::IsLink(Data) && !DeleteEntries(Path, Error)) Ok = false;
      if (RemoveDirectoryW(Path.c_str()))
        Deletable.Gone();
      else
        Fail(GetLastError());
    } else if (DeleteFileW(Path.c_str())) {
      Deletable.Gone();
    } else {
      Fail(GetLastError());
    }
  } while (Find.FindNext(Data));
  return Ok;
}

}  // namespace

bool DeleteFolderTree(const std::wstring& Folder, unsigned long& Error) {
  Error = 0;
  // DeleteEntries adds its own backslash to this path.
  const std::wstring Path = ExcludeTrailingBackslash(Folder);
  DWORD Attr = GetFileAttributesW(Path.c_str());
  if (Attr == INVALID_FILE_ATTRIBUTES) {
    DWORD E = GetLastError();
    if (E == ERROR_FILE_NOT_FOUND || E == ERROR_PATH_NOT_FOUND) return true;
    Error = E;
    return false;
  }
  DWORD E = 0;
  // When Folder itself is a link, its target's contents are left alone and only the link is
  // removed.
  bool Ok = (Attr & FILE_ATTRIBUTE_REPARSE_POINT) || DeleteEntries(Path, E);
  NWindows::CFileAttributesScope Deletable(Path);
  if (RemoveDirectoryW(Path.c_str())) {
    Deletable.Gone();
  } else if (Ok) {
    // Taken only when emptying went well. With a file in use inside, E stays at that file's
    // sharing violation, not the resulting "directory not empty".
    E = GetLastError();
    Ok = false;
  }
  Error = E;
  return Ok;
}

bool DeleteFileOrTree(const std::wstring& Path, unsigned long& Error) {
  Error = 0;
  const DWORD Attr = GetFileAttributesW(Path.c_str());
  if (Attr == INVALID_FILE_ATTRIBUTES) {
    const DWORD E = GetLastError();
    if (E == ERROR_FILE_NOT_FOUND || E == ERROR_PATH_NOT_FOUND) return true;
    Error = E;
    return false;
  }
  // A junction or folder link has this attribute too; DeleteFolderTree removes it as a link.
  if (Attr & FILE_ATTRIBUTE_DIRECTORY) return DeleteFolderTree(Path, Error);
  NWindows::CFileAttributesScope Deletable(Path);
  if (DeleteFileW(Path.c_str())) {
    Deletable.Gone();
    return true;
  }
  Error = GetLastError();
  return false;
}
