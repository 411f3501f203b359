// The pass lock between processes: held by one, the others find it busy; free again
// once its holder ends, also when it is killed half way.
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

// How many entries the program folder holds now.
int FolderEntries() {
  int Count = 0;
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((LockFolder() + L"*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return 0;
  do ++Count;
  while (FindNextFileW(Find, &Data));
  FindClose(Find);
  return Count;
}

}  // namespace

// The pass in another process: takes the lock and holds it until it is ended.
TEST(PassLockHolder, DISABLED_HoldsTheLock) {
  TPassLock Lock;
  ASSERT_EQ(Lock.Take(LockFolder(), 20000), TPassLock::TTake::Taken);
  Sleep(120000);
}

TEST(PassLock, OneHolderAtATimeAndFreeAgainWhenTheHolderIsKilled) {
  const int Before = FolderEntries();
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
  {
    TPassLock Lock;
    EXPECT_EQ(Lock.Take(LockFolder(), 10000), TPassLock::TTake::Taken);
  }
  EXPECT_EQ(FolderEntries(), Before) << "nothing of the lock stays in the program folder";
}
