#include "db/UpdateLock.h"

#include <cwchar>

#include "base/Logger.h"
#include "win/FileEntry.h"
#include "win/SecurityDescriptor.h"

namespace {

// Every signed-in user may wait for the mutex and let go of it; administrators and the
// system may do all.
const wchar_t kEveryUserMayTake[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;AU)";
constexpr DWORD kTakeAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

TUpdateLock::TTake Denied(const std::wstring& What, DWORD Error) {
  Log(L"The update lock " + What + L": " + FormatErrorCode(Error));
  return TUpdateLock::TTake::Denied;
}

}  // namespace

TUpdateLock::~TUpdateLock() {
  if (FOwned) FMutex.Unlock();
}

TUpdateLock::TTake TUpdateLock::Take(const std::wstring& DataFolder, DWORD TimeoutMs) {
  // The folder's own identity: every start names it alike, whichever path led there.
  NWindows::CFileEntry Folder;
  NWindows::CFileIdentity Id;
  DWORD Error = Folder.OpenPath(DataFolder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                false);
  if (Error == ERROR_SUCCESS && !Folder.ReadIdentity(Id)) Error = GetLastError();
  if (Error != ERROR_SUCCESS) return Denied(L"finds no data folder " + DataFolder, Error);
  wchar_t Name[96];
  swprintf(Name, sizeof(Name) / sizeof(Name[0]), L"Global\\Varnokel.Update.%016llX.%016llX%016llX", Id.Volume,
           Id.IdHigh, Id.IdLow);
  NWindows::CSddlSecurityDescriptor Descriptor;
  if (!Descriptor.FromString(kEveryUserMayTake)) return Denied(L"cannot be described", GetLastError());
  SECURITY_ATTRIBUTES Security{sizeof(Security), Descriptor.Get(), FALSE};
  if (!FMutex.Create(Name, &Security, kTakeAccess)) return Denied(L"cannot be made or opened", GetLastError());
  FOwned = FMutex.Lock(TimeoutMs);
  return FOwned ? TTake::Taken : TTake::Busy;
}
