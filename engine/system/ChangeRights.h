#pragma once
// Who may change what a path names. The system's move at its next start goes by path,
// through whatever the path names then, so it is left only on a path that nobody but the
// trusted can change: administrators, SYSTEM, the installer service and the user this
// process runs as (base/TrustedOwner.h, without the session's user).
#include <windows.h>

#include <string>

class TFolderChain;

// Whether a folder's security descriptor lets anyone but the trusted change what a path
// through the folder names: no DACL or a NULL one, an owner (who may always rewrite the
// DACL) not among the trusted, or an entry that allows another to delete or rename the
// folder or an entry in it, or to rewrite its DACL or owner. HoldsLastName: the folder
// holds the path's last name, which is free again once its file goes, so a right to add
// an entry counts too; above it the path's names cannot be freed without a right counted.
// Entries only inherited by what is made inside do not count; denials are not weighed.
bool LetsOthersChange(PSECURITY_DESCRIPTOR Descriptor, bool HoldsLastName);

// Whether only the trusted may change what the held folders of Place name. FreedName: the
// last of them holds a name that is free again when the move happens (its source), so a
// right to add an entry there counts too; a move's destination is never put over what
// stands at its name, so there it does not. False when an access list cannot be read.
bool OnlyTrustedMayChange(const TFolderChain& Place, bool FreedName = true);

// Whether a move of an entry of the folder From into the folder To (full paths) may be
// left for the system's next start: both are held as themselves, folder by folder from
// the root (no link stands in them), and only the trusted may change either.
bool MayMoveAtRestart(const std::wstring& From, const std::wstring& To);
