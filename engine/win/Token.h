#pragma once
// An access token (after 7-Zip's CAccessToken) and a privilege held for a piece of work.
#include <windows.h>

#include <string>
#include <vector>

#include "win/Handle.h"

namespace NWindows {

class CAccessToken {
public:
  CAccessToken() = default;
  explicit CAccessToken(HANDLE Token) : _h(Token) {}

  bool OpenProcessToken(HANDLE Process, DWORD Access);  // false: see GetLastError
  // The token of a thread that impersonates; ERROR_NO_TOKEN when it does not. The
  // access is checked against the process's own rights, not the impersonated ones.
  bool OpenThreadToken(HANDLE Thread, DWORD Access);
  HANDLE Get() const { return _h.Get(); }
  bool IsOpen() const { return _h.IsValid(); }

  // Switches one privilege on or off. Returns 0 or the system error; a privilege the
  // token does not hold gives ERROR_NOT_ALL_ASSIGNED (the system calls that a success).
  // WasEnabled tells the state before the change and stays true when the call fails,
  // so a caller that switches back only when it was false never turns off what it
  // did not turn on.
  DWORD SetPrivilege(const std::wstring& Name, bool Enable, bool& WasEnabled);
  // Whether the privilege is held and enabled now.
  bool IsPrivilegeEnabled(const std::wstring& Name) const;

  // The SID of the token's user, as bytes.
  bool GetUserSid(std::vector<BYTE>& Sid) const;

private:
  CHandle _h;
};

// Enables one privilege of the process for the scope's life and switches it off again
// at the end when it was off before. Scopes of one privilege must end in reverse order
// of their start (nested on one thread).
class CPrivilegeScope {
public:
  explicit CPrivilegeScope(const std::wstring& Name);
  ~CPrivilegeScope();
  CPrivilegeScope(const CPrivilegeScope&) = delete;
  CPrivilegeScope& operator=(const CPrivilegeScope&) = delete;

  DWORD Result() const { return _result; }  // 0: the privilege is on for the scope
  bool IsEnabled() const { return _result == 0; }

private:
  CAccessToken _token;
  std::wstring _name;
  DWORD _result = ERROR_INVALID_HANDLE;
  bool _wasEnabled = true;
};

}  // namespace NWindows
