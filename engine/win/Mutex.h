#pragma once
// A named mutex shared between processes, and the scope that holds it.
#include <windows.h>

#include <string>

#include "win/Handle.h"

namespace NWindows {

class CMutex {
public:
  // Creates the mutex or opens the existing one with the rights Access; false with the
  // system's last error.
  bool Create(const std::wstring& Name, SECURITY_ATTRIBUTES* Security = nullptr, DWORD Access = MUTEX_ALL_ACCESS) {
    _h.Attach(::CreateMutexExW(Security, Name.c_str(), 0, Access));
    return _h.IsValid();
  }
  // Opens an existing mutex only.
  bool Open(const std::wstring& Name, DWORD Access = SYNCHRONIZE | MUTEX_MODIFY_STATE) {
    _h.Attach(::OpenMutexW(Access, FALSE, Name.c_str()));
    return _h.IsValid();
  }
  bool IsValid() const { return _h.IsValid(); }
  // True when this thread owns the mutex within Timeout. A mutex whose holder ended
  // without releasing it is owned too (the system hands it on as abandoned).
  bool Lock(DWORD Timeout) {
    DWORD R = ::WaitForSingleObject(_h, Timeout);
    return R == WAIT_OBJECT_0 || R == WAIT_ABANDONED;
  }
  bool Unlock() { return ::ReleaseMutex(_h) != FALSE; }

private:
  CHandle _h;
};

// Owns the mutex from construction (when Locked) to the end of the scope.
class CMutexLock {
public:
  CMutexLock(CMutex& Mutex, DWORD Timeout) : _mutex(Mutex), _locked(Mutex.Lock(Timeout)) {}
  ~CMutexLock() {
    if (_locked) _mutex.Unlock();
  }
  CMutexLock(const CMutexLock&) = delete;
  CMutexLock& operator=(const CMutexLock&) = delete;
  bool Locked() const { return _locked; }

private:
  CMutex& _mutex;
  bool _locked;
};

}  // namespace NWindows
