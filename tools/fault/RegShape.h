#pragma once
// Planted registry keys and values: every value by name, type and exact bytes, every
// key with its values and subkeys.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

struct TRegValueShape {
  std::wstring Name;
  DWORD Type = REG_NONE;
  std::vector<BYTE> Data;
};

struct TRegKeyShape {
  std::vector<TRegValueShape> Values;
  std::vector<std::pair<std::wstring, TRegKeyShape>> SubKeys;
};

// Bytes of a binary value, a fixed function of Seed.
std::vector<BYTE> BytesData(size_t Size, unsigned Seed);

// "HKEY_CURRENT_USER\Software\..."
std::wstring KeyName(HKEY Root, const std::wstring& Path);

// Replaces the key Path under Root (and everything below it) by Shape; throws
// std::runtime_error when it cannot.
void PlantKey(HKEY Root, const std::wstring& Path, const TRegKeyShape& Shape);
// "" when the key holds exactly Shape's values and subkeys; otherwise what differs.
std::wstring CheckKey(HKEY Root, const std::wstring& Path, const TRegKeyShape& Shape);
// Removes the key Path with everything below it; a missing key is no error.
void RemoveKey(HKEY Root, const std::wstring& Path);

void PlantValue(HKEY Root, const std::wstring& Key, const TRegValueShape& Shape);
std::wstring CheckValue(HKEY Root, const std::wstring& Key, const TRegValueShape& Shape);
