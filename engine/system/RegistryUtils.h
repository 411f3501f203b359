#pragma once
// Registry helpers shared by the registry detectors and the registry items.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "win/KeySecurity.h"
#include "win/RegKey.h"

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
// "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG" or "HKEY_DYN_DATA"; empty for any
// other handle.
std::wstring RootKeyToName(HKEY RootKey);
// The exact inverse for those seven names (case-sensitive); HKEY_CURRENT_USER for any
// other text.
HKEY NameToRootKey(const std::wstring& Name);

// Opens (or, with Create, makes) RootKey\SubKey one key at a time, each inside the one
// before and as itself: a symbolic-link key, on the way or at the end, is never followed.
// Key then holds the very key checked (with whatever access the key grants), and what is
// read, changed or deleted goes through it (the key itself is reached as Key with the
// subkey ""). ERROR_SUCCESS; kErrorLinkInPath (FolderChain.h) when a key of the path is a
// link or is not, by its full name, its parent's and its own; or the system's error.
LONG OpenKeyAsItself(HKEY RootKey, const std::wstring& SubKey, NWindows::CKey& Key, bool Create = false);

// Grant true: saves the key's access list into SavedDescriptor and loosens it so this
// process may change the key; false leaves nothing changed and nothing held (also when
// SavedDescriptor already holds a saved list, which must not be lost). Grant false:
// puts the saved list back, releases it and empties SavedDescriptor; false when nothing
// was held or it could not be set back. A SavedDescriptor released without a Grant
// false call still puts the list back (see NWindows::CKeyAccessScope).
using TSavedKeySecurity = std::unique_ptr<NWindows::CKeyAccessScope>;
bool SetKeyAccess(HKEY RootKey, const std::wstring& SubKey, bool Grant, TSavedKeySecurity& SavedDescriptor);

// Runs Change (a read or change of RootKey\SubKey that gives a system error code);
// when the key's access list denies it, loosens the access for a second run and puts
// it back right after, also when Change throws. The result of the last run; Loosened
// tells whether that was the second one.
LONG WithKeyAccess(HKEY RootKey, const std::wstring& SubKey, const std::function<LONG()>& Change,
                   bool* Loosened = nullptr);

// True when the key exists and has neither subkeys nor values (a set default value
// counts as a value). False when in doubt, so nobody deletes a key not inspected. A
// symbolic-link key is looked at as itself.
bool IsKeyEmpty(HKEY RootKey, const std::wstring& SubKey);

// Writes what the registry holds of Key (and so of its hive) to disk now, so a change
// survives a power cut from this moment on. Logs a failure.
void FlushRegistryKey(HKEY RootKey, const std::wstring& SubKey);
