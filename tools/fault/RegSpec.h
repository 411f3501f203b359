#pragma once
// Planted registry keys and values: every value by name, type and exact bytes, every
// key with its values and subkeys.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

struct TRegValueSpec {
  std::wstring Name;
  DWORD Type = REG_NONE;
  std::vector<BYTE> Data;
};

struct TRegKeySpec {
  std::vector<TRegValueSpec> Values;
  std::vector<std::pair<std::wstring, TRegKeySpec>> SubKeys;
};

// Bytes of a binary value, a fixed function of Seed.
std::vector<BYTE> BytesData(size_t Size, unsigned Seed);

// "HKEY_CURRENT_USER\Software\..."
std::wstring KeyName(HKEY Root, const std::wstring& Path);

// Replaces the key Path under Root (and everything below it) by Spec; throws
// std::runtime_error when it cannot.
void PlantKey(HKEY Root, const std::wstring& Path, const TRegKeySpec& Spec);
// "" when the key holds exactly Spec's values and subkeys; otherwise what differs.
std::wstring CheckKey(HKEY Root, const std::wstring& Path, const TRegKeySpec& Spec);
// Removes the key Path with everything below it; a missing key is no error.
void RemoveKey(HKEY Root, const std::wstring& Path);

void PlantValue(HKEY Root, const std::wstring& Key, const TRegValueSpec& Spec);
std::wstring CheckValue(HKEY Root, const std::wstring& Key, const TRegValueSpec& Spec);
