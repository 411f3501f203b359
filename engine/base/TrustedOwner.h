#pragma once
// Whose files the product takes as its own in folders every user may write in: a file
// that the product's own writers made there belongs to the user running it, the user of
// the session it runs in (an administrator's password typed for a standard user runs
// the elevated copy as another account), Administrators (an elevated token's default
// owner), SYSTEM or the installer service that owns the system's own files. A file of any
// other owner was made by another user.
#include <windows.h>

// Whether Owner is one of those.
bool IsTrustedOwner(PSID Owner);
// Whether Owner is one of those but the session's user: what the system carries out later
// on the elevated copy's word (a move at its next start) must not go by a path that a
// standard user, whose session the copy runs in, could change meanwhile.
bool IsTrustedOwnerButSessionUser(PSID Owner);
// Whether the owner of the file or folder File holds open (with READ_CONTROL access) is
// one of those: ERROR_SUCCESS with Trusted set, or the system's error when the owner
// cannot be read.
DWORD ReadOwnerTrust(HANDLE File, bool& Trusted);
// Whether the open file File has such an owner; false when it cannot be read.
bool HasTrustedOwner(HANDLE File);
