#include "FuzzFiles.h"

#include <windows.h>

bool WriteInputFile(const std::wstring& Path, const std::string& Bytes) {
  HANDLE File = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) return false;
  DWORD Written = 0;
  const bool Ok = WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) &&
                  Written == Bytes.size();
  CloseHandle(File);
  return Ok;
}

bool ReadInputFile(const std::wstring& Path, std::string& Bytes) {
  Bytes.clear();
  HANDLE File = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (File == INVALID_HANDLE_VALUE) return false;
  char Buf[65536];
  DWORD Got = 0;
  bool Ok;
  while ((Ok = ReadFile(File, Buf, sizeof(Buf), &Got, nullptr) != FALSE) && Got > 0) Bytes.append(Buf, Got);
  CloseHandle(File);
  return Ok;
}
