#pragma once
// The owners whose things the elevated copy takes as made by its own side: the user it
// runs as, the user of the session it runs in (an administrator's password typed for a
// standard user runs it as another account), Administrators and SYSTEM. What another
// user of the computer made (a list file in the shared data folder, a folder on the way
// back of an undo) could have been made to lead the copy's work.
#include <windows.h>

// Whether Owner is one of them; False for no owner.
bool IsTrustedOwner(PSID Owner);
// Whether the owner of the file or folder File holds open (with READ_CONTROL access) is
// one of them: ERROR_SUCCESS with Trusted set, or the system's error when the owner
// cannot be read.
DWORD ReadOwnerTrust(HANDLE File, bool& Trusted);
