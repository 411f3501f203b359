#include "system/PassLock.h"

#include "base/Logger.h"
#include "win/SecurityDescriptor.h"

namespace {

const wchar_t kBoundaryName[] = L"Varnokel";
const wchar_t kNamespacePrefix[] = L"Varnokel";
const wchar_t kMutexName[] = L"Varnokel\\Pass";
const wchar_t kLockFileName[] = L"pass.lock";
// Administrators and the system alone reach the namespace and the mutex in it.
const wchar_t kAdministratorsOnly[] = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)";
constexpr DWORD kFileRetryMs = 50;

TPassLock::TTake Denied(const std::wstring& What, DWORD Error) {
  Log(L"The pass lock " + What + L": " + FormatErrorCode(Error));
  return TPassLock::TTake::Denied;
}

}  // namespace

TPassLock::~TPassLock() {
  if (FMutexOwned) FMutex.Unlock();
}

TPassLock::TTake TPassLock::Take(const std::wstring& ProgramFolder, DWORD TimeoutMs) {
  if (FBoundary.Create(kBoundaryName)) return TakeMutex(TimeoutMs);
  return TakeFile(ProgramFolder + kLockFileName, TimeoutMs);
}

TPassLock::TTake TPassLock::TakeMutex(DWORD TimeoutMs) {
  BYTE Administrators[SECURITY_MAX_SID_SIZE];
  DWORD Size = sizeof(Administrators);
  NWindows::CSddlSecurityDescriptor Descriptor;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, Administrators, &Size) ||
      !FBoundary.AddSid(Administrators) || !Descriptor.FromString(kAdministratorsOnly))
    return Denied(L"cannot be described", GetLastError());
  SECURITY_ATTRIBUTES Security{sizeof(Security), Descriptor.Get(), FALSE};
  // The pass that made the namespace may let go of it between a failed create and the
  // open: then it is made anew.
  for (int Try = 0;; ++Try) {
    if (FNamespace.Create(&Security, FBoundary, kNamespacePrefix)) break;
    DWORD Error = GetLastError();
    if (Error == ERROR_ALREADY_EXISTS) {
      if (FNamespace.Open(FBoundary, kNamespacePrefix)) break;
      Error = GetLastError();
    }
    if (Try == 2) return Denied(L"namespace cannot be made or opened", Error);
  }
  if (!FMutex.Create(kMutexName, &Security)) return Denied(L"cannot be made", GetLastError());
  FMutexOwned = FMutex.Lock(TimeoutMs);
  return FMutexOwned ? TTake::Taken : TTake::Busy;
}

TPassLock::TTake TPassLock::TakeFile(const std::wstring& Path, DWORD TimeoutMs) {
  // The file stays: a file deleted as its holder lets go could be opened again in that
  // moment by a second pass, which then holds a file no longer there while a third makes
  // a new one. No one but administrators and the system may open it, so no one else can
  // hold it.
  NWindows::CSddlSecurityDescriptor Descriptor;
  if (!Descriptor.FromString(kAdministratorsOnly)) return Denied(L"cannot be described", GetLastError());
  SECURITY_ATTRIBUTES Security{sizeof(Security), Descriptor.Get(), FALSE};
  const ULONGLONG End = GetTickCount64() + TimeoutMs;
  for (;;) {
    FFile.Attach(CreateFileW(Path.c_str(), GENERIC_READ, 0, &Security, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (FFile) return TTake::Taken;
    const DWORD Error = GetLastError();
    FFile.Attach(nullptr);
    if (Error != ERROR_SHARING_VIOLATION) return Denied(L"file " + Path + L" cannot be opened", Error);
    if (GetTickCount64() >= End) return TTake::Busy;
    Sleep(kFileRetryMs);
  }
}
