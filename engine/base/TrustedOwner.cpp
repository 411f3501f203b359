/*
 * Decides trust by comparing an owner's SID with a short list of accounts. ReadOwnerTrust gets the
 * owner from an open handle and asks IsTrustedOwner, which tries the fixed accounts and the
 * process's own user before it looks up the session's user. HasTrustedOwner turns a failed read
 * into false.
 */
#include "base/TrustedOwner.h"

#include <aclapi.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <string>
#include <vector>

#include "win/Token.h"

namespace {

// The SID of the user logged on to the session this process runs in; empty when the
// session has no user or the name cannot be looked up.
std::vector<BYTE> SessionUserSid() {
  std::vector<BYTE> Sid;
  LPWSTR User = nullptr, Domain = nullptr;
  DWORD Bytes = 0;
  if (WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName, &User, &Bytes) &&
      WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSDomainName, &Domain, &Bytes) &&
      User && *User) {
    std::wstring Account = (Domain && *Domain) ? std::wstring(Domain) + L"\\" + User : std::wstring(User);
    DWORD SidSize = 0, DomainSize = 0;
    SID_NAME_USE Use;
    // This first call has no buffers, so it only reports the sizes needed; SidSize stays 0 when
    // the name is not found.
    LookupAccountNameW(nullptr, Account.c_str(), nullptr, &SidSize, nullptr, &DomainSize, &Use);
    if (SidSize) {
      Sid.resize(SidSize);
      std::wstring RefDomain(DomainSize, L'\0');
      if (!LookupAccountNameW(nullptr, Account.c_str(), Sid.data(), &SidSize, &RefDomain[0], &DomainSize, &Use))
        Sid.clear();
    }
  }
  // Both strings are freed here on every path, also when only the first query succeeded.
  if (User) WTSFreeMemory(User);
  if (Domain) WTSFreeMemory(Domain);
  return Sid;
}

bool IsWellKnown(PSID Sid, WELL_KNOWN_SID_TYPE Type) { return IsWellKnownSid(Sid, Type) != FALSE; }

// The service that installs and owns the system's own files.
bool IsTrustedInstaller(PSID Sid) {
  PSID Installer = nullptr;
  if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &Installer))
    return false;
  const bool Same = EqualSid(Sid, Installer) != FALSE;
  // ConvertStringSidToSidW allocates the SID, which must be freed with LocalFree after the
  // comparison.
  LocalFree(Installer);
  return Same;
}

}  // namespace

bool IsTrustedOwnerButSessionUser(PSID Owner) {
  if (!Owner || !IsValidSid(Owner)) return false;
  if (IsWellKnown(Owner, WinBuiltinAdministratorsSid) || IsWellKnown(Owner, WinLocalSystemSid) ||
      IsTrustedInstaller(Owner))
    return true;
  // The process token is used, so a thread's impersonation does not change the answer.
  NWindows::CAccessToken Token;
  std::vector<BYTE> Sid;
  return Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) && Token.GetUserSid(Sid) &&
         EqualSid(Owner, Sid.data());
}

bool IsTrustedOwner(PSID Owner) {
  if (IsTrustedOwnerButSessionUser(Owner)) return true;
  // The call above also returns false for a null or invalid SID, so this is checked again before
  // EqualSid.
  if (!Owner || !IsValidSid(Owner)) return false;
  std::vector<BYTE> Sid = SessionUserSid();
  return !Sid.empty() && EqualSid(Owner, Sid.data());
}

DWORD ReadOwnerTrust(HANDLE File, bool& Trusted) {
  Trusted = false;
  PSID Owner = nullptr;
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  const DWORD Error =
      GetSecurityInfo(File, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &Owner, nullptr, nullptr, nullptr, &Descriptor);
  if (Error != ERROR_SUCCESS) return Error;
  Trusted = IsTrustedOwner(Owner);
  // Owner points into Descriptor, so this must come after the check that uses it.
  LocalFree(Descriptor);
  return ERROR_SUCCESS;
}

bool HasTrustedOwner(HANDLE File) {
  bool Trusted = false;
  return ReadOwnerTrust(File, Trusted) == ERROR_SUCCESS && Trusted;
}
