#include "system/Drives.h"

#include <windows.h>

namespace {

enum class TDriveSet { Scan, All };

bool DriveTypeListed(UINT Type, TDriveSet Set) {
  switch (Type) {
    case DRIVE_REMOVABLE:
    case DRIVE_FIXED:
    case DRIVE_REMOTE:
    case DRIVE_RAMDISK:
      return true;
    case DRIVE_CDROM:
      return Set == TDriveSet::All;
    default:
      return false;
  }
}

void ListDrives(std::vector<std::wstring>& List, TDriveSet Set) {
  DWORD Mask = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(Mask & (1u << i))) continue;
    wchar_t Letter = static_cast<wchar_t>(L'A' + i);
    // Readiness first: a drive without media is never listed, whatever its type.
    if (!IsDriveReady(Letter)) continue;
    std::wstring Root{Letter, L':', L'\\'};
    if (DriveTypeListed(::GetDriveTypeW(Root.c_str()), Set)) List.push_back(Root.substr(0, 2));
  }
}

}  // namespace

bool IsDriveReady(wchar_t Letter) {
  if (Letter >= L'a' && Letter <= L'z') Letter = static_cast<wchar_t>(Letter - L'a' + L'A');
  if (Letter < L'A' || Letter > L'Z') return false;
  std::wstring Root{Letter, L':', L'\\'};
  // The thread's own error mode, so the scan thread and the window thread do not
  // undo each other's setting; it keeps an empty drive from asking for a disk.
  DWORD OldMode = 0;
  BOOL ModeSet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &OldMode);
  ULARGE_INTEGER Total;
  BOOL Ready = ::GetDiskFreeSpaceExW(Root.c_str(), nullptr, &Total, nullptr);
  if (ModeSet) ::SetThreadErrorMode(OldMode, nullptr);
  return Ready != FALSE;
}

void GetDrivesList(std::vector<std::wstring>& List) { ListDrives(List, TDriveSet::Scan); }
void GetAllDrivesList(std::vector<std::wstring>& List) { ListDrives(List, TDriveSet::All); }
