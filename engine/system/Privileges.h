#pragma once
// Token privileges of the process ("SeBackupPrivilege", "SeRestorePrivilege", ...).
// For a piece of work prefer NWindows::CPrivilegeScope (win/Token.h), which puts the
// privilege back when the work ends, exceptions included.
#include <windows.h>

#include <string>

// Enables or disables Name in the process token. Returns 0 on success, else the system
// error code; ERROR_NOT_ALL_ASSIGNED when the account does not hold the privilege.
// WasEnabled is the state before (true after a failure, when nothing was changed), so
// switch back only when it is false.
DWORD EnablePrivilege(const std::wstring& Name, bool Enable, bool& WasEnabled);
