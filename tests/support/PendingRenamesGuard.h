#pragma once
// The moves registered for the next start of Windows, for a test that registers some.
#include <windows.h>

#include <string>
#include <vector>

namespace vnktest {

// They go into one machine-wide value: the guard holds a named mutex, so test programs
// that register moves take turns, and puts the value back as it found it, so no later
// start of the prefix acts on them.
class TPendingRenamesGuard {
public:
  TPendingRenamesGuard();
  ~TPendingRenamesGuard();
  TPendingRenamesGuard(const TPendingRenamesGuard&) = delete;
  TPendingRenamesGuard& operator=(const TPendingRenamesGuard&) = delete;

  // True when a registered operation names Path (as its source).
  static bool Holds(const std::wstring& Path);

private:
  HANDLE FMutex;
  bool FExisted = false;
  DWORD FType = REG_MULTI_SZ;
  std::vector<BYTE> FBytes;
};

}  // namespace vnktest
