#pragma once
// A slim reader/writer lock used as a plain mutex, and a condition variable that waits
// on it. The standard library's mutex and condition variable in this toolchain are
// built on semaphores and events, so every contended lock, wait and wake is a kernel
// object call; under Wine each is a round trip to the one server process that also
// serves every file open. These wait in the process itself.
//
// CSrwLock has lock/unlock/try_lock, so std::lock_guard and std::unique_lock hold it.
#include <windows.h>

#include <mutex>

namespace NWindows {

class CSrwLock {
public:
  CSrwLock() = default;
  CSrwLock(const CSrwLock&) = delete;
  CSrwLock& operator=(const CSrwLock&) = delete;

  void lock() { ::AcquireSRWLockExclusive(&_lock); }
  void unlock() { ::ReleaseSRWLockExclusive(&_lock); }
  bool try_lock() { return ::TryAcquireSRWLockExclusive(&_lock) != FALSE; }

private:
  friend class CConditionVariable;
  SRWLOCK _lock = SRWLOCK_INIT;
};

class CConditionVariable {
public:
  CConditionVariable() = default;
  CConditionVariable(const CConditionVariable&) = delete;
  CConditionVariable& operator=(const CConditionVariable&) = delete;

  // Releases the held lock, waits for a wake or Milliseconds, and holds it again.
  // Wakes can be spurious: the caller checks its condition after each return.
  void Wait(std::unique_lock<CSrwLock>& Held, DWORD Milliseconds = INFINITE) {
    ::SleepConditionVariableSRW(&_cv, &Held.mutex()->_lock, Milliseconds, 0);
  }
  // Waits until Ready() is true, checked with the lock held.
  template <class TReady>
  void WaitUntil(std::unique_lock<CSrwLock>& Held, TReady Ready) {
    while (!Ready()) Wait(Held);
  }
  void WakeOne() { ::WakeConditionVariable(&_cv); }
  void WakeAll() { ::WakeAllConditionVariable(&_cv); }

private:
  CONDITION_VARIABLE _cv = CONDITION_VARIABLE_INIT;
};

}  // namespace NWindows
