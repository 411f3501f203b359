#pragma once
// Writing the right data into a registry value that holds wrong data, and back.
// Shared by the DWORD, string and multi-string data items.
#include <windows.h>

#include <string>
#include <vector>

#include "items/ItemOutcome.h"

// True when RootKey\Key opens for reading and holds a value of that name.
bool RegValueExists(HKEY RootKey, const std::wstring& Key, const std::wstring& Value);

// Writes the value, creating the key when it is missing.
LONG WriteRegValue(HKEY RootKey, const std::wstring& Key, const std::wstring& Value, DWORD Type,
                   const std::vector<BYTE>& Data);

// Writes the right data into a value that exists in the key Held holds (Where names it
// for the log); a value that is gone is left gone (ERROR_FILE_NOT_FOUND). When the key
// denies writing, its access list is loosened for the one write and put back afterwards.
// Gives the system's error (after a log line) when the value keeps its wrong data.
LONG CorrectRegValue(HKEY Held, const std::wstring& Where, const std::wstring& Value, DWORD Type,
                     const std::vector<BYTE>& Data);
// The outcome of a solve that ended with CorrectRegValue's Result.
TSolveOutcome CorrectedOutcome(LONG Result);

// The registry forms of the three kinds of data.
std::vector<BYTE> DwordData(DWORD Value);
std::vector<BYTE> StringData(const std::wstring& Value);
std::vector<BYTE> MultiStringData(const std::vector<std::wstring>& List);
// The strings of REG_MULTI_SZ data, up to the empty string that ends the list.
std::vector<std::wstring> ParseMultiString(const std::vector<BYTE>& Data);
