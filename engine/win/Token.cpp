/*
 * Reads and changes access tokens: privileges are looked up by name, and variable-size facts come
 * through GetTokenInfo. CPrivilegeScope opens the process token, switches a privilege on through
 * SetPrivilege and uses the remembered earlier state to decide whether to switch it off again. It
 * keeps that token open, so both changes reach the same one.
 */
#include "win/Token.h"

namespace NWindows {

namespace {

// A TOKEN_INFORMATION_CLASS block of the token, sized by asking first.
bool GetTokenInfo(HANDLE Token, TOKEN_INFORMATION_CLASS Class, std::vector<BYTE>& Info) {
  DWORD Size = 0;
  ::GetTokenInformation(Token, Class, nullptr, 0, &Size);
  // The sizing call is expected to fail, so only a size of 0 counts as an error.
  if (Size == 0) return false;
  Info.resize(Size);
  return ::GetTokenInformation(Token, Class, Info.data(), Size, &Size) != FALSE;
}

}  // namespace

bool CAccessToken::OpenProcessToken(HANDLE Process, DWORD Access) {
  HANDLE Token = nullptr;
  if (!::OpenProcessToken(Process, Access, &Token)) return false;
  // Attached only after success, so a failed open keeps the token held before.
  _h.Attach(Token);
  return true;
}

bool CAccessToken::OpenThreadToken(HANDLE Thread, DWORD Access) {
  HANDLE Token = nullptr;
  if (!::OpenThreadToken(Thread, Access, TRUE, &Token)) return false;
  _h.Attach(Token);
  return true;
}

DWORD CAccessToken::SetPrivilege(const std::wstring& Name, bool Enable, bool& WasEnabled) {
  WasEnabled = true;
  LUID Luid;
  if (!::LookupPrivilegeValueW(nullptr, Name.c_str(), &Luid)) return ::GetLastError();
  TOKEN_PRIVILEGES New = {};
  New.PrivilegeCount = 1;
  New.Privileges[0].Luid = Luid;
  New.Privileges[0].Attributes = Enable ? SE_PRIVILEGE_ENABLED : 0;
  // One entry is enough, as New names one privilege. Enabling one that was off returns its old
  // attributes, so WasEnabled becomes false; enabling one already on returns a count of 0, so
  // WasEnabled takes the value of Enable, which is true.
  TOKEN_PRIVILEGES Previous = {};
  DWORD PreviousSize = sizeof(Previous);
  if (!::AdjustTokenPrivileges(_h.Get(), FALSE, &New, sizeof(New), &Previous, &PreviousSize)) return ::GetLastError();
  // Success with ERROR_NOT_ALL_ASSIGNED means the token does not hold the privilege:
  // nothing changed, and the work that needed it would fail later without a reason.
  DWORD Err = ::GetLastError();
  if (Err == ERROR_NOT_ALL_ASSIGNED) return Err;
  // The previous state lists the privilege only when its state changed.
  WasEnabled = Previous.PrivilegeCount == 0 ? Enable : (Previous.Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != 0;
  return ERROR_SUCCESS;
}

bool CAccessToken::IsPrivilegeEnabled(const std::wstring& Name) const {
  LUID Luid;
  std::vector<BYTE> Info;
  if (!::LookupPrivilegeValueW(nullptr, Name.c_str(), &Luid) || !GetTokenInfo(_h.Get(), TokenPrivileges, Info))
    return false;
  const auto* Privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(Info.data());
  for (DWORD i = 0; i < Privileges->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES& P = Privileges->Privileges[i];
    if (P.Luid.LowPart == Luid.LowPart && P.Luid.HighPart == Luid.HighPart)
      return (P.Attributes & SE_PRIVILEGE_ENABLED) != 0;
  }
  return false;
}

bool CAccessToken::GetUserSid(std::vector<BYTE>& Sid) const {
  std::vector<BYTE> Info;
  if (!GetTokenInfo(_h.Get(), TokenUser, Info)) return false;
  PSID User = reinterpret_cast<const TOKEN_USER*>(Info.data())->User.Sid;
  if (!::IsValidSid(User)) return false;
  const BYTE* Bytes = static_cast<const BYTE*>(User);
  // The SID lies inside Info, so its bytes are copied out before Info is freed.
  Sid.assign(Bytes, Bytes + ::GetLengthSid(User));
  return true;
}

CPrivilegeScope::CPrivilegeScope(const std::wstring& Name) : _name(Name) {
  // TOKEN_QUERY is needed too, because SetPrivilege asks for the previous state.
  if (!_token.OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY)) {
    _result = ::GetLastError();
    return;
  }
  _result = _token.SetPrivilege(_name, true, _wasEnabled);
}

CPrivilegeScope::~CPrivilegeScope() {
  if (_result != ERROR_SUCCESS || _wasEnabled) return;
  bool Ignored;
  _token.SetPrivilege(_name, false, Ignored);
}

}  // namespace NWindows
