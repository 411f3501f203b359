/*
 * Saves the type and raw bytes of the pending renames value while holding a mutex, and puts them
 * back, or deletes the value, before letting the mutex go. The lookup reads the registry afresh,
 * so it sees what a test has registered since.
 */
#include "PendingRenamesGuard.h"

#include "items/RegDataValue.h"
#include "win/RegKey.h"

namespace vnktest {

namespace {

const wchar_t SessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t PendingRenames[] = L"PendingFileRenameOperations";

// False when the key cannot be opened or the value cannot be read.
bool ReadRenames(DWORD& Type, std::vector<BYTE>& Bytes) {
  NWindows::CKey K;
  return K.Open(HKEY_LOCAL_MACHINE, SessionManager, KEY_QUERY_VALUE) == ERROR_SUCCESS &&
         K.QueryValue(PendingRenames, Type, Bytes) == ERROR_SUCCESS;
}

}  // namespace

TPendingRenamesGuard::TPendingRenamesGuard()
    : FMutex(CreateMutexW(nullptr, FALSE, L"Local\\VarnokelTestPendingRenames")) {
  WaitForSingleObject(FMutex, INFINITE);
  FExisted = ReadRenames(FType, FBytes);
}

TPendingRenamesGuard::~TPendingRenamesGuard() {
  NWindows::CKey K;
  if (K.Open(HKEY_LOCAL_MACHINE, SessionManager, KEY_SET_VALUE) == ERROR_SUCCESS) {
    if (FExisted)
      K.SetValue(PendingRenames, FType, FBytes.data(), static_cast<DWORD>(FBytes.size()));
    else
      K.DeleteValue(PendingRenames);
  }
  ReleaseMutex(FMutex);
  CloseHandle(FMutex);
}

bool TPendingRenamesGuard::Holds(const std::wstring& Path) {
  DWORD Type = 0;
  std::vector<BYTE> Bytes;
  if (!ReadRenames(Type, Bytes)) return false;
  for (const std::wstring& Entry : ParseMultiString(Bytes))
    if (Entry.size() >= Path.size() && _wcsicmp(Entry.c_str() + Entry.size() - Path.size(), Path.c_str()) == 0)
      return true;
  return false;
}

}  // namespace vnktest
