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
// Whether the owner of the file or folder File holds open (with READ_CONTROL access) is
// one of those: ERROR_SUCCESS with Trusted set, or the system's error when the owner
// cannot be read.
DWORD ReadOwnerTrust(HANDLE File, bool& Trusted);
// Whether the open file File has such an owner; false when it cannot be read.
bool HasTrustedOwner(HANDLE File);
