#include "areas/SignatureRowChecks.h"

#include <windows.h>

bool IsPlainFileName(const std::wstring& Name) {
  // ':' would name a stream of another file or a drive.
  return !Name.empty() && Name.find_first_of(L"\\/:") == std::wstring::npos &&
         Name.find(L"..") == std::wstring::npos;
}

bool IsUsableKeyText(const std::wstring& Key) {
  return Key.find_first_not_of(L"\\ ") != std::wstring::npos;
}

bool IsAbsoluteLocalPath(const std::wstring& Path) {
  if (Path.size() < 4 || Path[1] != L':' || Path[2] != L'\\') return false;
  wchar_t Drive = Path[0];
  if (!((Drive >= L'A' && Drive <= L'Z') || (Drive >= L'a' && Drive <= L'z'))) return false;
  const wchar_t Root[] = {Drive, L':', L'\\', L'\0'};
  switch (GetDriveTypeW(Root)) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
      return true;
    default:  // remote, unknown, no such drive
      return false;
  }
}
