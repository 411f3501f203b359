#pragma once
// The security of the scheduler's pipe instances and start event. The service runs as
// LocalSystem and the scanner as the user, so every account needs some access; the
// service's own account may do everything.
#include <windows.h>

#include <vector>

// Security attributes together with the descriptor and access list they point to.
// Not copyable: the pointers inside would dangle.
class TSecurityAttributes {
public:
  TSecurityAttributes() = default;
  TSecurityAttributes(const TSecurityAttributes&) = delete;
  TSecurityAttributes& operator=(const TSecurityAttributes&) = delete;

  // The attributes to pass to a create call; nullptr (default security) until built.
  SECURITY_ATTRIBUTES* Get() { return FBuilt ? &FAttributes : nullptr; }
  const ACL* Acl() const { return FBuilt ? reinterpret_cast<const ACL*>(FAcl.data()) : nullptr; }

private:
  friend bool BuildSAAccessEveryone(TSecurityAttributes& Security, DWORD EveryoneAccess);
  SECURITY_DESCRIPTOR FDescriptor{};
  std::vector<DWORD> FAcl;  // an access list must be DWORD-aligned
  SECURITY_ATTRIBUTES FAttributes{};
  bool FBuilt = false;
};

// What every account may do with a pipe instance: read and write data. Not create
// instances of the pipe: GENERIC_WRITE would include that, and with it any local user
// could put up a server of his own under the pipe's name.
constexpr DWORD kPipeEveryoneAccess = (FILE_GENERIC_READ | FILE_GENERIC_WRITE) & ~FILE_CREATE_PIPE_INSTANCE;
// What every account may do with the start event: wait for it.
constexpr DWORD kEventEveryoneAccess = SYNCHRONIZE;

// An access list of two entries: the running account may do everything, Everyone
// what EveryoneAccess grants. False (logged) when a step fails; Security then stays
// unbuilt and the object gets default security.
bool BuildSAAccessEveryone(TSecurityAttributes& Security, DWORD EveryoneAccess);

// The security identifier of the account the calling thread runs as (its
// impersonation token, else the process token); false, logged, when it cannot be read.
bool GetOwnerSid(std::vector<BYTE>& Sid);
