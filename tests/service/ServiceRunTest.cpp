// The service program under the real service manager, with the real scanner beside
// it in a folder with blanks in its path: started, driven by trigger files and by a
// schedule sent over the pipe, stopped and deleted. The scanner it starts is the one
// a user gets: it opens its window hidden and does the job of its switch. They use
// the shared data folder and the product's pipe, so ctest runs this alone among the
// tests that do (RESOURCE_LOCK).
#include <gtest/gtest.h>

#include <string>

#include "MainForm.h"
#include "app/QuickScheduledScan.h"
#include "app/PipeClient.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "base/PipeProtocol.h"
#include "DebugLog.h"
#include "ProductFolder.h"
#include "ScannerWindow.h"
#include "ServiceProcess.h"
#include "SharedDataFolder.h"
#include "TestSupport.h"
#include "win/ServiceHandle.h"

using namespace vnktest;
using NWindows::CServiceHandle;

namespace {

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
    ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "no scanner window is open";
    ASSERT_TRUE(Product.AddAll());
    SetDataFolder(Shared.Folder());
    SetQuickScheduledScan();
    Option(L"UpdateSchedule", L"0");  // no update may start by the clock while the test runs
    Manager.Attach(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(Manager.IsValid());
    const std::wstring Program = L"\"" + Product.Program(L"VarnokelSchedule.exe") + L"\"";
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
  size_t LogCount(const std::string& Text) {  // lines of the service's log that end in Text
    size_t Count = 0;
    for (const std::string& Line : SplitLines(ReadFileBytes(Shared.Folder() + L"VarnokelSchedule.exe.log")))
      Count += Line.size() >= Text.size() && Line.compare(Line.size() - Text.size(), Text.size(), Text) == 0;
    return Count;
  }
  // The scanner the service started: the program beside the service, its window on
  // the user's desktop, hidden.
  void ExpectScannerStarted(TScannerWindow& Scanner) {
    ASSERT_TRUE(Scanner.WaitForOpen());
    EXPECT_FALSE(IsWindowVisible(Scanner.Handle())) << "started in the tray";
  }
  // A scheduled scan ran in it to its end.
  void ExpectScheduledScan(TScannerWindow& Scanner, double LastScanBefore) {
    EXPECT_TRUE(WaitUntil([&] { return Scanner.Heading(kPageScan) == L"Scan completed"; }, 60000))
        << Narrow(Scanner.Heading(kPageScan));
    EXPECT_GT(TOptions().GetOption(L"LastScan", 0.0), LastScanBefore);
  }

  TSharedDataFolder Shared;  // first made, last gone: what the programs write there goes with it
  TDebugLog Debug;
  TProductFolder Product{L"Program Files Test"};
  std::wstring Name = L"VarnokelTest" + UniqueName();
  CServiceHandle Manager, Service;
};

}  // namespace

TEST_F(ServiceRunTest, StartsTheScannerUntilStopped) {
  ASSERT_TRUE(StartServiceW(Service, 0, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return ServiceState(Service) == SERVICE_RUNNING; }));

  // A trigger file: the scanner scans as scheduled, and the file is gone.
  {
    TScannerWindow Scanner(Product.Program(L"Varnokel.exe"));
    WriteFileBytes(Shared.Folder() + L"scan.now", "");
    ASSERT_NO_FATAL_FAILURE(ExpectScannerStarted(Scanner));
    ExpectScheduledScan(Scanner, 0.0);
    EXPECT_FALSE(FileExists(Shared.Folder() + L"scan.now"));
    ASSERT_TRUE(Scanner.Close());
  }
  {
    // The update runs and ends at once: this copy of core.dll names no update address,
    // so nothing reaches out to a real host.
    ASSERT_TRUE(WritePrivateProfileStringW(L"SYSTEM", L"UpdateURL", L"", Product.Program(L"core.dll").c_str()));
    TScannerWindow Scanner(Product.Program(L"Varnokel.exe"));
    WriteFileBytes(Shared.Folder() + L"update.now", "");
    ASSERT_NO_FATAL_FAILURE(ExpectScannerStarted(Scanner));
    EXPECT_TRUE(WaitUntil([&] { return Scanner.PageShown(kPageUpdateFailed); })) << "the update ran and failed";
    EXPECT_FALSE(FileExists(Shared.Folder() + L"update.now"));
    ASSERT_TRUE(Scanner.Close());
  }
  EXPECT_EQ(LogCount("Activate client through scan.now"), 1u);
  EXPECT_EQ(LogCount("Activate client through update.now"), 1u);

  // A daily scan a few seconds ahead, saved as the scanner saves it and announced over the pipe.
  {
    TScannerWindow Scanner(Product.Program(L"Varnokel.exe"));
    TPipeClient Client(kSchedulePipeName, kScheduleStartEventName);
    Client.Start();
    const double LastScan = TOptions().GetOption(L"LastScan", 0.0);
    const SYSTEMTIME At = LocalTimeIn(4);
    Option(L"Schedule", L"1");
    Option(L"SchedulePeriod", L"0");
    Option(L"ScheduleTime", std::to_wstring(At.wHour));
    Option(L"ScheduleMin", std::to_wstring(At.wMinute));
    Option(L"ScheduleSec", std::to_wstring(At.wSecond));
    ASSERT_TRUE(WaitUntil([&] { return NotifyScheduleUpdated(Client); }));
    ASSERT_NO_FATAL_FAILURE(ExpectScannerStarted(Scanner));
    ExpectScheduledScan(Scanner, LastScan);
    EXPECT_EQ(LogCount("Activate client scan 1"), 1u);
    ASSERT_TRUE(Scanner.Close());

    NWindows::CHandle Process = ServiceProcess(Service);
    ASSERT_TRUE(Process.IsValid());
    SERVICE_STATUS Status;
    ASSERT_TRUE(ControlService(Service, SERVICE_CONTROL_STOP, &Status));
    ASSERT_TRUE(WaitUntil([&] { return ServiceState(Service) == SERVICE_STOPPED; }));
    EXPECT_FALSE(NotifyScheduleUpdated(Client)) << "the service's pipe ended with it";
    EXPECT_EQ(WaitForSingleObject(Process, 20000), WAIT_OBJECT_0) << "the program ends after it reported stopped";
  }
}
