/*
 * Opens the process token for each call; if that fails, WasEnabled keeps its preset true.
 */
#include "system/Privileges.h"

#include "win/Token.h"

DWORD EnablePrivilege(const std::wstring& Name, bool Enable, bool& WasEnabled) {
  WasEnabled = true;
  NWindows::CAccessToken Token;
  if (!Token.OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY)) return ::GetLastError();
  return Token.SetPrivilege(Name, Enable, WasEnabled);
}
