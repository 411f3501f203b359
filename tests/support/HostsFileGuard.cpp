/*
 * Saves the hosts file's bytes and attributes once the mutex is held, and restores them, or
 * deletes the file if there was none, before the mutex is released.
 */
#include "HostsFileGuard.h"

#include "TestSupport.h"
#include "items/HostsScanProduct.h"

namespace vnktest {

THostsFileGuard::THostsFileGuard()
    : FMutex(CreateMutexW(nullptr, FALSE, L"Local\\VarnokelTestHostsFile")), FFileName(GetHostsFileName()) {
  WaitForSingleObject(FMutex, INFINITE);
  FAttributes = GetFileAttributesW(FFileName.c_str());
  FExisted = FAttributes != INVALID_FILE_ATTRIBUTES;
  if (FExisted) FBytes = ReadFileBytes(FFileName);
}

THostsFileGuard::~THostsFileGuard() {
  // A read-only file could be neither rewritten nor deleted.
  SetFileAttributesW(FFileName.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (FExisted) {
    WriteFileBytes(FFileName, FBytes);
    SetFileAttributesW(FFileName.c_str(), FAttributes);
  } else {
    DeleteFileW(FFileName.c_str());
  }
  ReleaseMutex(FMutex);
  CloseHandle(FMutex);
}

}  // namespace vnktest
