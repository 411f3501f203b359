/*
 * Builds security attributes whose access list gives the calling user everything and the Everyone
 * group the rights the caller chooses. GetOwnerSid picks that user: the impersonated one when the
 * thread has a token of its own, otherwise the process's. FAttributes points to FDescriptor and
 * that to the list in FAcl, so Security must outlive each use of the attributes.
 */
#include "service/PipeSecurity.h"

#include <memory>

#include "base/Logger.h"
#include "win/Token.h"

namespace {

struct TSidFree {
  void operator()(void* Sid) const { FreeSid(Sid); }
};
using TAllocatedSid = std::unique_ptr<void, TSidFree>;

bool Failed(const wchar_t* Step) {
  Log(std::wstring(L"BuildSAAccessEveryone: ") + Step + L" failed " + FormatErrorCode(GetLastError()));
  return false;
}

}  // namespace

bool GetOwnerSid(std::vector<BYTE>& Sid) {
  NWindows::CAccessToken Token;
  if (!Token.OpenThreadToken(GetCurrentThread(), TOKEN_QUERY)) {
    DWORD Err = GetLastError();
    // Only a thread without a token falls back to the process's user. After another error the
    // token stays empty and GetUserSid fails, rather than naming the wrong user.
    if (Err != ERROR_NO_TOKEN)
      Log(L"GetOwnerSid: OpenThreadToken failed " + FormatErrorCode(Err));
    else if (!Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY))
      Log(L"GetOwnerSid: OpenProcessToken failed " + FormatErrorCode(GetLastError()));
  }
  if (!Token.GetUserSid(Sid)) {
    Log(L"GetOwnerSid: GetTokenInformation failed " + FormatErrorCode(GetLastError()));
    return false;
  }
  return true;
}

bool BuildSAAccessEveryone(TSecurityAttributes& Security, DWORD EveryoneAccess) {
  Security.FBuilt = false;
  if (!InitializeSecurityDescriptor(&Security.FDescriptor, SECURITY_DESCRIPTOR_REVISION))
    return Failed(L"InitializeSecurityDescriptor");

  SID_IDENTIFIER_AUTHORITY World = SECURITY_WORLD_SID_AUTHORITY;
  PSID EveryoneSid = nullptr;
  if (!AllocateAndInitializeSid(&World, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &EveryoneSid))
    return Failed(L"AllocateAndInitializeSid");
  TAllocatedSid Everyone(EveryoneSid);

  std::vector<BYTE> Owner;
  if (!GetOwnerSid(Owner)) {
    Log(L"BuildSAAccessEveryone: GetOwnerSid failed");
    return false;
  }

  // ACCESS_ALLOWED_ACE already counts the first DWORD of its SID, so that is taken off. With SIDs
  // of 28 and 12 bytes, AclSize is 8 + 16 + 28 + 12 = 64.
  const DWORD AceHeader = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
  const DWORD AclSize = sizeof(ACL) + 2 * AceHeader + GetLengthSid(Owner.data()) + GetLengthSid(Everyone.get());
  Security.FAcl.assign((AclSize + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
  PACL Acl = reinterpret_cast<PACL>(Security.FAcl.data());
  if (!InitializeAcl(Acl, AclSize, ACL_REVISION)) return Failed(L"InitializeAcl");
  if (!AddAccessAllowedAce(Acl, ACL_REVISION, GENERIC_ALL, Owner.data()) ||
      !AddAccessAllowedAce(Acl, ACL_REVISION, EveryoneAccess, Everyone.get()))
    return Failed(L"AddAccessAllowedAce");
  // The descriptor keeps a pointer to the list, not a copy, so FAcl must not be resized
  // afterwards.
  if (!SetSecurityDescriptorDacl(&Security.FDescriptor, TRUE, Acl, FALSE))
    return Failed(L"SetSecurityDescriptorDacl");

  Security.FAttributes.nLength = sizeof(SECURITY_ATTRIBUTES);
  Security.FAttributes.lpSecurityDescriptor = &Security.FDescriptor;
  Security.FAttributes.bInheritHandle = FALSE;
  Security.FBuilt = true;
  return true;
}
