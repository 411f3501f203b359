#pragma once
// One open registry key (after 7-Zip's CKey): closed on every path.
#include <windows.h>

#include <string>
#include <vector>

namespace NWindows {

class CKey {
public:
  CKey() = default;
  ~CKey() { Close(); }
  CKey(const CKey&) = delete;
  CKey& operator=(const CKey&) = delete;
  CKey(CKey&& o) noexcept : _key(o._key) { o._key = nullptr; }
  CKey& operator=(CKey&& o) noexcept {
    if (this != &o) {
      Close();
      _key = o._key;
      o._key = nullptr;
    }
    return *this;
  }

  HKEY Get() const { return _key; }
  operator HKEY() const { return _key; }
  bool IsOpen() const { return _key != nullptr; }

  // Options: REG_OPTION_OPEN_LINK opens a symbolic-link key as the link itself (only the
  // last part of Name; a link on the way is followed).
  LONG Open(HKEY Parent, const std::wstring& Name, REGSAM Access = KEY_READ, DWORD Options = 0);
  LONG Create(HKEY Parent, const std::wstring& Name, REGSAM Access = KEY_ALL_ACCESS,
              DWORD* Disposition = nullptr, DWORD Options = REG_OPTION_NON_VOLATILE);
  LONG Close();

  // The key's full name in the registry ("\REGISTRY\MACHINE\SOFTWARE\..."); empty
  // when the system cannot give it (a predefined root handle).
  std::wstring FullName() const;
  // Whether the key is a symbolic link (opened as itself, it holds its target as the
  // REG_LINK value "SymbolicLinkValue"). ERROR_SUCCESS, or the error of the query.
  LONG IsSymbolicLink(bool& Link) const;
  // Deletes the key this handle holds, never one a name leads to now; it must have no
  // subkeys. The handle needs DELETE access.
  LONG DeleteSelf();

  // A value exactly as stored: type and bytes with the size the query returned.
  LONG QueryValue(const std::wstring& Name, DWORD& Type, std::vector<BYTE>& Data) const;
  LONG QueryString(const std::wstring& Name, std::wstring& Value) const;
  LONG QueryDword(const std::wstring& Name, DWORD& Value) const;
  LONG SetValue(const std::wstring& Name, DWORD Type, const void* Data, DWORD Size);
  LONG SetString(const std::wstring& Name, const std::wstring& Value, DWORD Type = REG_SZ);
  LONG SetDword(const std::wstring& Name, DWORD Value);
  LONG DeleteValue(const std::wstring& Name);

  LONG EnumSubKeyNames(std::vector<std::wstring>& Names) const;
  LONG EnumValueNames(std::vector<std::wstring>& Names) const;

private:
  HKEY _key = nullptr;
};

}  // namespace NWindows
