#pragma once
// Writing the right data into a registry value that holds wrong data, and back.
// Shared by the DWORD, string and multi-string data items.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

// A value could not be corrected: the wrong data is still there.
class ERegDataWriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// True when RootKey\Key opens for reading and holds a value of that name.
bool RegValueExists(HKEY RootKey, const std::wstring& Key, const std::wstring& Value);

// Writes the value, creating the key when it is missing.
LONG WriteRegValue(HKEY RootKey, const std::wstring& Key, const std::wstring& Value, DWORD Type,
                   const std::vector<BYTE>& Data);

// Writes the right data into a value that exists; a value that is gone is left gone.
// When the key denies writing, its access list is loosened for the one write and put
// back afterwards. Raises ERegDataWriteError (after a log line) when the value keeps
// its wrong data.
void CorrectRegValue(HKEY RootKey, const std::wstring& Key, const std::wstring& Value, DWORD Type,
                     const std::vector<BYTE>& Data);

// The registry forms of the three kinds of data.
std::vector<BYTE> DwordData(DWORD Value);
std::vector<BYTE> StringData(const std::wstring& Value);
std::vector<BYTE> MultiStringData(const std::vector<std::wstring>& List);
// The strings of REG_MULTI_SZ data, up to the empty string that ends the list.
std::vector<std::wstring> ParseMultiString(const std::vector<BYTE>& Data);
