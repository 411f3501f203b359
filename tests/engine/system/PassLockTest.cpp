// The pass lock between processes: held by one, the others find it busy; free again
// once its holder ends, also when it is killed half way, and then for one only.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "system/PassLock.h"

using namespace vnktest;

namespace {

// This program's folder: where the lock lies on a system without private namespaces.
std::wstring LockFolder() {
  const std::wstring Program = GetModuleFileNameString();
  return Program.substr(0, Program.find_last_of(L'\\') + 1);
}

}  // namespace

// The pass in another process: takes the lock and holds it until it is ended.
TEST(PassLockHolder, DISABLED_HoldsTheLock) {
  TPassLock Lock;
  ASSERT_EQ(Lock.Take(LockFolder(), 20000), TPassLock::TTake::Taken);
  Sleep(120000);
}

TEST(PassLock, OneHolderAtATimeAndFreeAgainWhenTheHolderIsKilled) {
  NWindows::CHandle Holder = StartSelfTest(L"PassLockHolder.DISABLED_HoldsTheLock");
  ASSERT_TRUE(Holder);
  TPassLock Waiting;
  TPassLock::TTake Took = TPassLock::TTake::Taken;
  ASSERT_TRUE(WaitUntil([&] {
    TPassLock Try;
    return (Took = Try.Take(LockFolder(), 0)) != TPassLock::TTake::Taken;
  })) << "the other process took the lock";
  EXPECT_EQ(Took, TPassLock::TTake::Busy);
  EXPECT_EQ(Waiting.Take(LockFolder(), 300), TPassLock::TTake::Busy) << "it waits, then gives up";

  ASSERT_TRUE(TerminateProcess(Holder, 9));
  WaitForSingleObject(Holder, 30000);
  TPassLock Lock, Second;
  EXPECT_EQ(Lock.Take(LockFolder(), 10000), TPassLock::TTake::Taken);
  EXPECT_EQ(Second.Take(LockFolder(), 0), TPassLock::TTake::Busy);
}
