/*
 * Answers from the path's attributes, and opens a file only when it is a reparse point, whose own
 * attributes do not tell whether its target exists.
 */
#include "base/FileExists.h"

#include <windows.h>

#include "win/Handle.h"

bool FileExists(const std::wstring& Path) {
  const DWORD Attributes = GetFileAttributesW(Path.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES || (Attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (!(Attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  // Without FILE_FLAG_OPEN_REPARSE_POINT the open follows the link, so it fails when the target is
  // missing.
  NWindows::CHandle Target(CreateFileW(Path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
  return Target.IsValid();
}

bool DirectoryExists(const std::wstring& Path) {
  const DWORD Attributes = GetFileAttributesW(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}
