// The service program under the real service manager: registered for a folder with
// blanks in its path, started, driven by trigger files and by the scanner's pipe
// client, stopped and deleted. It uses the shared data folder and the product's pipe,
// so ctest runs it alone among the tests that do (RESOURCE_LOCK).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/PipeClient.h"
#include "base/AppFolders.h"
#include "base/PipeProtocol.h"
#include "ServiceProcess.h"
#include "SharedDataFolder.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "win/ServiceHandle.h"

using namespace vnktest;
using NWindows::CServiceHandle;

namespace {

// The service program as built (the build tree mirrors the source tree).
std::wstring BuiltService() { return GetAppFolder() + L"..\\..\\service\\VarnokelSchedule.exe"; }

DWORD ServiceState(SC_HANDLE Service) {
  SERVICE_STATUS Status{};
  return QueryServiceStatus(Service, &Status) ? Status.dwCurrentState : 0;
}

SYSTEMTIME LocalTimeIn(int Seconds) {
  FILETIME Now;
  GetSystemTimeAsFileTime(&Now);
  ULARGE_INTEGER T{{Now.dwLowDateTime, Now.dwHighDateTime}};
  T.QuadPart += ULONGLONG(Seconds) * 10000000;
  FILETIME Then{T.LowPart, T.HighPart}, Local;
  FileTimeToLocalFileTime(&Then, &Local);
  SYSTEMTIME Result;
  FileTimeToSystemTime(&Local, &Result);
  return Result;
}

class ServiceRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(StandIn.Ready());
    ASSERT_TRUE(CopyFileW(BuiltService().c_str(), (StandIn.Folder() + L"VarnokelSchedule.exe").c_str(), FALSE));
    Manager.Attach(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(Manager.IsValid());
    const std::wstring Program = L"\"" + StandIn.Folder() + L"VarnokelSchedule.exe\"";
    Service.Attach(CreateServiceW(Manager, Name.c_str(), Name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                  SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, Program.c_str(), nullptr, nullptr,
                                  nullptr, nullptr, nullptr));
    ASSERT_TRUE(Service.IsValid());
  }
  void TearDown() override {
    if (!Service) return;
    NWindows::CHandle Process = ServiceProcess(Service);
    SERVICE_STATUS Status;
    ControlService(Service, SERVICE_CONTROL_STOP, &Status);
    WaitUntil([&] { return ServiceState(Service) == SERVICE_STOPPED; });
    DeleteService(Service);
    if (Process) WaitForSingleObject(Process, 20000);  // then its folder can go
  }
  void Option(const wchar_t* Key, const std::wstring& Value) {
    WritePrivateProfileStringW(L"Options", Key, Value.c_str(), (Shared.Folder() + L"options.ini").c_str());
  }
  size_t StartsOf(const std::string& Switch) {
    auto Starts = StandIn.Starts();
    return std::count(Starts.begin(), Starts.end(), Switch);
  }

  TSharedDataFolder Shared{{L"options.ini", L"scan.now", L"update.now"}};
  TStandInFolder StandIn{L"Program Files Test"};
  std::wstring Name = L"VarnokelTest" + UniqueName();
  CServiceHandle Manager, Service;
};

}  // namespace

TEST_F(ServiceRunTest, StartsTheScannerUntilStopped) {
  Option(L"UpdateSchedule", L"0");  // no update may start by the clock while the test runs
  ASSERT_TRUE(StartServiceW(Service, 0, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return ServiceState(Service) == SERVICE_RUNNING; }));

  // Trigger files: both started in the user's session, both files gone.
  WriteFileBytes(Shared.Folder() + L"scan.now", "");
  WriteFileBytes(Shared.Folder() + L"update.now", "");
  ASSERT_TRUE(WaitUntil([&] { return StandIn.Starts().size() == 2; }));
  EXPECT_EQ(StartsOf("-update"), 1u);
  EXPECT_EQ(StartsOf("-scan_schedule"), 1u);
  EXPECT_FALSE(FileExists(Shared.Folder() + L"scan.now"));
  EXPECT_FALSE(FileExists(Shared.Folder() + L"update.now"));

  // A daily scan a few seconds ahead, saved by the scanner and sent over the pipe.
  TPipeClient Client(kSchedulePipeName, kScheduleStartEventName);
  Client.Start();
  const SYSTEMTIME At = LocalTimeIn(4);
  Option(L"Schedule", L"1");
  Option(L"SchedulePeriod", L"0");
  Option(L"ScheduleTime", std::to_wstring(At.wHour));
  Option(L"ScheduleMin", std::to_wstring(At.wMinute));
  Option(L"ScheduleSec", std::to_wstring(At.wSecond));
  ASSERT_TRUE(WaitUntil([&] { return NotifyScheduleUpdated(Client); }));
  ASSERT_TRUE(WaitUntil([&] { return StartsOf("-scan_schedule") == 2; }));

  NWindows::CHandle Process = ServiceProcess(Service);
  ASSERT_TRUE(Process.IsValid());
  SERVICE_STATUS Status;
  ASSERT_TRUE(ControlService(Service, SERVICE_CONTROL_STOP, &Status));
  ASSERT_TRUE(WaitUntil([&] { return ServiceState(Service) == SERVICE_STOPPED; }));
  EXPECT_FALSE(NotifyScheduleUpdated(Client)) << "the service's pipe ended with it";
  EXPECT_EQ(WaitForSingleObject(Process, 20000), WAIT_OBJECT_0) << "the program ends after it reported stopped";
}
