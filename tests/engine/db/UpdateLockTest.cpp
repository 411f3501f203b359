// The update lock between processes: held by one start, another finds it busy for the
// same data folder, whatever path names the folder, and free for another data folder;
// free again once its holder ends, also when it is killed half way.
#include <gtest/gtest.h>

#include <cwctype>
#include <thread>

#include "ChildProcess.h"
#include "LinkFixture.h"
#include "TestSupport.h"
#include "db/UpdateLock.h"

using namespace vnktest;

namespace {

std::wstring Environment(const wchar_t* Name) {
  wchar_t Value[MAX_PATH];
  const DWORD Length = GetEnvironmentVariableW(Name, Value, MAX_PATH);
  return Length && Length < MAX_PATH ? std::wstring(Value, Length) : std::wstring();
}

}  // namespace

// A start in another process: takes the lock of the folder VNK_LOCK_FOLDER and holds it
// until it is ended.
TEST(UpdateLockHolder, DISABLED_HoldsTheLock) {
  const std::wstring Folder = Environment(L"VNK_LOCK_FOLDER");
  ASSERT_FALSE(Folder.empty());
  TUpdateLock Lock;
  ASSERT_EQ(Lock.Take(Folder, 20000), TUpdateLock::TTake::Taken);
  Sleep(120000);
}

TEST(UpdateLock, OneStartAtATimeForADataFolderAndFreeAgainWhenTheHolderIsKilled) {
  TTempFolder Data, Other, Links;
  SetEnvironmentVariableW(L"VNK_LOCK_FOLDER", Data.Path().c_str());
  NWindows::CHandle Holder = StartSelfTest(L"UpdateLockHolder.DISABLED_HoldsTheLock");
  SetEnvironmentVariableW(L"VNK_LOCK_FOLDER", nullptr);
  ASSERT_TRUE(Holder);
  ASSERT_TRUE(WaitUntil([&] {
    TUpdateLock Try;
    return Try.Take(Data.Path(), 0) == TUpdateLock::TTake::Busy;
  })) << "the other process took the lock";

  TTurnedLink Link;
  const std::wstring Linked = Links.Path() + L"data";
  ASSERT_NO_FATAL_FAILURE(Link.Turn(Linked, Data.Path()));
  std::wstring Upper = Data.Path();
  for (wchar_t& C : Upper) C = static_cast<wchar_t>(towupper(C));
  ASSERT_NE(Upper, Data.Path());
  const struct {
    const char* What;
    std::wstring Folder;
    TUpdateLock::TTake Take;
  } Cases[] = {
      {"the folder itself", Data.Path(), TUpdateLock::TTake::Busy},
      {"the folder in capitals", Upper, TUpdateLock::TTake::Busy},
      {"the folder through a link", Linked + L"\\", TUpdateLock::TTake::Busy},
      {"another data folder", Other.Path(), TUpdateLock::TTake::Taken},
  };
  for (const auto& C : Cases) {
    TUpdateLock Lock;
    EXPECT_EQ(Lock.Take(C.Folder, 300), C.Take) << C.What;
  }

  ASSERT_TRUE(TerminateProcess(Holder, 9));
  ASSERT_EQ(WaitExitCode(Holder), 9);
  TUpdateLock Lock;
  EXPECT_EQ(Lock.Take(Data.Path(), 10000), TUpdateLock::TTake::Taken) << "left by a killed holder";
  // A second start, on a thread of its own as a process is: busy while this one holds it.
  TUpdateLock::TTake Second = TUpdateLock::TTake::Taken;
  std::thread([&] {
    TUpdateLock Try;
    Second = Try.Take(Data.Path(), 0);
  }).join();
  EXPECT_EQ(Second, TUpdateLock::TTake::Busy);
}
