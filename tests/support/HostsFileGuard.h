#pragma once
// The system's hosts file for a test that changes it.
#include <windows.h>

#include <string>

namespace vnktest {

// Holds a named mutex, so test programs that change the system's hosts file take
// turns, and puts the file's bytes (or its absence) back at the end.
class THostsFileGuard {
public:
  THostsFileGuard();
  ~THostsFileGuard();
  THostsFileGuard(const THostsFileGuard&) = delete;
  THostsFileGuard& operator=(const THostsFileGuard&) = delete;
  const std::wstring& FileName() const { return FFileName; }

private:
  HANDLE FMutex;
  std::wstring FFileName;
  bool FExisted;
  std::string FBytes;
  DWORD FAttributes;
};

}  // namespace vnktest
