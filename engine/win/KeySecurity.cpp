#include "win/KeySecurity.h"

#include "win/RegKey.h"
#include "win/Token.h"

namespace NWindows {

LONG GetKeyDacl(HKEY Key, std::vector<BYTE>& Descriptor) {
  Descriptor.clear();
  DWORD Size = 0;
  LONG Res = ::RegGetKeySecurity(Key, DACL_SECURITY_INFORMATION, nullptr, &Size);
  // The access list may grow between the size query and the read.
  for (int Tries = 0; Res == ERROR_INSUFFICIENT_BUFFER && Tries < 4; ++Tries) {
    Descriptor.resize(Size);
    Res = ::RegGetKeySecurity(Key, DACL_SECURITY_INFORMATION, Descriptor.data(), &Size);
  }
  // An empty descriptor would look like "nothing saved" and the loosened list would stay.
  if (Res == ERROR_SUCCESS && Descriptor.empty()) Res = ERROR_INVALID_DATA;
  if (Res != ERROR_SUCCESS) Descriptor.clear();
  return Res;
}

namespace {

// A DACL with one entry: everything for the user of this process's token.
LONG SetUserOnlyDacl(HKEY Key) {
  CAccessToken Token;
  std::vector<BYTE> Sid;
  if (!Token.OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY) || !Token.GetUserSid(Sid))
    return static_cast<LONG>(::GetLastError() ? ::GetLastError() : ERROR_INVALID_SID);
  DWORD AclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(Sid.size());
  std::vector<DWORD> AclBuf((AclSize + sizeof(DWORD) - 1) / sizeof(DWORD));  // ACLs want DWORD alignment
  PACL Acl = reinterpret_cast<PACL>(AclBuf.data());
  SECURITY_DESCRIPTOR Sd;
  if (!::InitializeAcl(Acl, AclSize, ACL_REVISION) || !::AddAccessAllowedAce(Acl, ACL_REVISION, KEY_ALL_ACCESS, Sid.data()) ||
      !::InitializeSecurityDescriptor(&Sd, SECURITY_DESCRIPTOR_REVISION) || !::SetSecurityDescriptorDacl(&Sd, TRUE, Acl, FALSE))
    return static_cast<LONG>(::GetLastError());
  return ::RegSetKeySecurity(Key, DACL_SECURITY_INFORMATION, &Sd);
}

}  // namespace

CKeyAccessScope::CKeyAccessScope(HKEY Root, const std::wstring& SubKey) : _root(Root), _subKey(SubKey) {
  CKey Key;
  // The key itself, also when it is a symbolic link: its target is never loosened.
  _result = Key.Open(_root, _subKey, READ_CONTROL | WRITE_DAC, REG_OPTION_OPEN_LINK);
  if (_result != ERROR_SUCCESS) return;
  std::vector<BYTE> Saved;
  _result = GetKeyDacl(Key, Saved);
  if (_result != ERROR_SUCCESS) return;
  _result = SetUserOnlyDacl(Key);
  if (_result == ERROR_SUCCESS) _saved.swap(Saved);
}

bool CKeyAccessScope::Restore() {
  if (_saved.empty()) return false;
  std::vector<BYTE> Saved;
  Saved.swap(_saved);
  CKey Key;
  if (Key.Open(_root, _subKey, READ_CONTROL | WRITE_DAC, REG_OPTION_OPEN_LINK) != ERROR_SUCCESS) return false;
  return ::RegSetKeySecurity(Key, DACL_SECURITY_INFORMATION, Saved.data()) == ERROR_SUCCESS;
}

}  // namespace NWindows
