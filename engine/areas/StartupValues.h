#pragma once
// The values of the Run-type registry keys: what Windows starts at logon.
#include <windows.h>

#include <string>
#include <vector>

// SubKey: exactly as in the key list, letter case included. Value: empty for the
// key's default value. Data: the whole command line; empty when the value is no text.
// The startup scan reports these; the file scan pairs a found file with them.
struct TStartupItem {
  HKEY RootKey;
  std::wstring SubKey;
  std::wstring Value;
  std::wstring Data;
};

struct TStartupKey {
  HKEY RootKey;
  const wchar_t* SubKey;
};

// The Run-type keys in the order they are read.
const std::vector<TStartupKey>& StartupKeyList();

// Appends one record per value of RootKey\Key in enumeration order; a key that cannot
// be opened for reading adds nothing.
void AddStartupItems(std::vector<TStartupItem>& Items, HKEY RootKey, const std::wstring& Key);
std::vector<TStartupItem> ReadStartupItems(const std::vector<TStartupKey>& Keys);

// A value's data as text: strings and binary data as UTF-16, without the terminating
// zero; environment variables are not expanded. Other types give the empty text.
std::wstring StartupDataText(DWORD Type, const BYTE* Data, size_t Size);
