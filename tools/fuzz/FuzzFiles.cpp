/*
 * Replaces the file with the given bytes and reports success only when all were written; a failed
 * write may leave a partial file.
 */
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
