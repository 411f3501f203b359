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

  LONG Open(HKEY Parent, const std::wstring& Name, REGSAM Access = KEY_READ);
  LONG Create(HKEY Parent, const std::wstring& Name, REGSAM Access = KEY_ALL_ACCESS,
              DWORD* Disposition = nullptr);
  LONG Close();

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
