#pragma once
// The lock that lets one pass of the elevated copy run at a time on this computer,
// whoever started it: a pass tidies the store at its start and takes the lists an ended
// pass left, which another pass running at the same time would still be working on. No
// one outside Administrators can take it first or hold it: it is a mutex in a private
// namespace bounded to Administrators. Where the system makes no boundary descriptor,
// it is the file "pass.lock" in the program folder instead, held open by the pass alone
// and open to administrators and the system alone; only administrators write that
// folder where the program is installed (whoever else can write there could replace
// the program itself).
#include <windows.h>

#include <string>

#include "win/Handle.h"
#include "win/Mutex.h"
#include "win/PrivateNamespace.h"

class TPassLock {
public:
  enum class TTake {
    Taken,
    Busy,    // another pass held it all the time
    Denied,  // this process may not take it (it runs without administrator rights), or it cannot be made
  };

  TPassLock() = default;
  // Lets go of a lock taken.
  ~TPassLock();
  TPassLock(const TPassLock&) = delete;
  TPassLock& operator=(const TPassLock&) = delete;

  // Takes the lock, waiting up to TimeoutMs while another pass holds it. ProgramFolder
  // (ending in a backslash): where the lock file lies on a system without private
  // namespaces. Once only.
  TTake Take(const std::wstring& ProgramFolder, DWORD TimeoutMs);

private:
  TTake TakeMutex(DWORD TimeoutMs);
  TTake TakeFile(const std::wstring& Path, DWORD TimeoutMs);

  NWindows::CBoundaryDescriptor FBoundary;
  NWindows::CPrivateNamespace FNamespace;
  NWindows::CMutex FMutex;
  bool FMutexOwned = false;
  NWindows::CHandle FFile;
};
