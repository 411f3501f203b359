// The service program under the real service manager, with the real scanner beside
// it in a folder with blanks in its path: started, driven by trigger files and by a
// schedule sent over the pipe, stopped and deleted. The scanner it starts is the one
// a user gets: it opens its window hidden and does the job of its switch. They use
// the shared data folder and the product's pipe, so ctest runs this alone among the
// tests that do (RESOURCE_LOCK).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "QuickScheduledScan.h"
#include "app/settings/PipeClient.h"
#include "app/window/MainForm.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "base/PipeProtocol.h"
#include "DebugLog.h"
#include "ProductFolder.h"
#include "ScannerWindow.h"
#include "ServiceProcess.h"
#include "SharedDataFolder.h"
#include "StandIn.h"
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

// A client of the service's pipe as any local user may open it.
NWindows::CHandle OpenPipe(DWORD Flags = 0) {
  NWindows::CHandle Pipe;
  WaitUntil([&] {
    Pipe.Attach(CreateFileW(kSchedulePipeName, GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, Flags, nullptr));
    return Pipe.IsValid();
  });
  return Pipe;
}

bool Write(HANDLE Pipe, const std::vector<BYTE>& Bytes) {
  DWORD Written = 0;
  return WriteFile(Pipe, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) && Written == Bytes.size();
}

const std::vector<BYTE> kScheduleUpdated = {0, 0, 0, 0, 0x7A};

// A local time as a number, to compare.
ULONGLONG Ticks(const SYSTEMTIME& Time) {
  FILETIME T;
  SystemTimeToFileTime(&Time, &T);
  return ULARGE_INTEGER{{T.dwLowDateTime, T.dwHighDateTime}}.QuadPart;
}

// What one careless or hostile client of the pipe does. What it keeps connected it
// puts in Held, which stays connected while the service is checked.
struct THostileClient {
  const char* What;
  std::function<void(std::vector<NWindows::CHandle>& Held)> Act;
};

std::function<void(std::vector<NWindows::CHandle>&)> WritesAndLeaves(std::vector<BYTE> Bytes) {
  return [Bytes](std::vector<NWindows::CHandle>&) {
    NWindows::CHandle Pipe = OpenPipe();
    ASSERT_TRUE(Pipe.IsValid());
    ASSERT_TRUE(Write(Pipe, Bytes));
  };
}

// A message larger than the pipe holds, the client gone while the service reads it.
void LeavesInTheMiddle(std::vector<NWindows::CHandle>&) {
  NWindows::CHandle Pipe = OpenPipe(FILE_FLAG_OVERLAPPED);
  ASSERT_TRUE(Pipe.IsValid());
  NWindows::CHandle Written(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED Overlap{};
  Overlap.hEvent = Written;
  std::vector<BYTE> Long(3 * kPipeBufferSize, 0);  // zero sizes: frames, were it cut up
  Long[4] = 0x7A;
  DWORD Count = 0;
  ASSERT_FALSE(WriteFile(Pipe, Long.data(), static_cast<DWORD>(Long.size()), &Count, &Overlap));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING)) << "the service has not read it all yet";
  CancelIoEx(Pipe, &Overlap);
  GetOverlappedResult(Pipe, &Overlap, &Count, TRUE);
}

void ManyAtOnce(std::vector<NWindows::CHandle>&) {
  std::vector<NWindows::CHandle> Many;
  for (int i = 0; i < 100; ++i) {
    Many.push_back(OpenPipe());
    ASSERT_TRUE(Many.back().IsValid()) << i;
  }
  for (NWindows::CHandle& Pipe : Many) Write(Pipe, kScheduleUpdated);  // those refused cannot
}

class ServiceRunTest : public ::testing::Test {
protected:
  void SetUp() override {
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
  // Starts the service and waits until it runs.
  bool StartTheService() {
    return StartServiceW(Service, 0, nullptr) && WaitUntil([&] { return ServiceState(Service) == SERVICE_RUNNING; });
  }
  // Stops it and waits until its program has ended.
  bool StopTheService() {
    NWindows::CHandle Process = ServiceProcess(Service);
    SERVICE_STATUS Status;
    return Process && ControlService(Service, SERVICE_CONTROL_STOP, &Status) &&
           WaitUntil([&] { return ServiceState(Service) == SERVICE_STOPPED; }) &&
           WaitForSingleObject(Process, 20000) == WAIT_OBJECT_0;
  }
  void Option(const wchar_t* Key, const std::wstring& Value) {
    WritePrivateProfileStringW(L"Options", Key, Value.c_str(), (Shared.Folder() + L"options.ini").c_str());
  }
  // Lines of a program's log in the shared data folder that end in Text.
  size_t LogCount(const std::string& Text, const wchar_t* Program = L"VarnokelSchedule.exe") {
    size_t Count = 0;
    for (const std::string& Line : SplitLines(ReadFileBytes(Shared.Folder() + Program + L".log")))
      Count += Line.size() >= Text.size() && Line.compare(Line.size() - Text.size(), Text.size(), Text) == 0;
    return Count;
  }
  // A daily scan at At, saved as the scanner saves it.
  void SaveDailyScan(const SYSTEMTIME& At) {
    Option(L"Schedule", L"1");
    Option(L"SchedulePeriod", L"0");
    Option(L"ScheduleTime", std::to_wstring(At.wHour));
    Option(L"ScheduleMin", std::to_wstring(At.wMinute));
    Option(L"ScheduleSec", std::to_wstring(At.wSecond));
  }
  // The scanner the service started: the program beside the service, its window on
  // the user's desktop, hidden.
  void ExpectScannerStarted(TScannerWindow& Scanner) {
    ASSERT_TRUE(Scanner.WaitForOpen());
    EXPECT_FALSE(IsWindowVisible(Scanner.Handle())) << "started in the tray";
  }
  // A scheduled scan ran in it to its end.
  void ExpectScheduledScan(TScannerWindow& Scanner, double LastScanBefore) {
    EXPECT_TRUE(WaitUntil([&] { return Scanner.Heading(IDD_SCAN) == L"Scan completed"; }, 60000))
        << Narrow(Scanner.Heading(IDD_SCAN));
    EXPECT_GT(TOptions().GetOption(L"LastScan", 0.0), LastScanBefore);
  }

  // The service started with the scheduled scan off and due tomorrow at the earliest,
  // and the real scanner started by the user beside it: its window open, its pipe client
  // connected.
  void StartServiceAndWindow(TScannerWindow& Scanner) {
    // The real scanner started here would hand its switches to a window another test has open.
    ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "no scanner window is open";
    SYSTEMTIME Today;
    GetLocalTime(&Today);
    Option(L"Schedule", L"0");
    Option(L"SchedulePeriod", L"1");
    Option(L"ScheduleDay", std::to_wstring((Today.wDayOfWeek + 1) % 7 + 1));  // tomorrow: nothing starts
    ASSERT_TRUE(StartTheService());
    STARTUPINFOW Si{sizeof(Si)};
    PROCESS_INFORMATION Pi{};
    std::wstring CommandLine = L"\"" + Product.Program(L"Varnokel.exe") + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, &CommandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi));
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    ASSERT_TRUE(Scanner.WaitForOpen());
    ASSERT_TRUE(WaitUntil([&] { return LogCount("PipeClient connected", L"Varnokel.exe") == 1; }));
  }

  // How often the stand-in beside the service was started with Switch.
  size_t StandInStarts(const std::string& Switch) {
    const auto Lines = SplitLines(ReadFileBytes(Product.Folder() + L"started.txt"));
    return static_cast<size_t>(std::count(Lines.begin(), Lines.end(), Switch));
  }
  // The running service still does its work: after the scanner's frame a new schedule
  // is read, a trigger file is taken within two ticks, and the scheduled time starts
  // the scanner exactly once.
  void ExpectTheScheduleKept() {
    const size_t Updated = LogCount("SCHEDULE_UPDATED");
    ASSERT_TRUE(WaitUntil([&] {
      NWindows::CHandle Pipe = OpenPipe();
      return Write(Pipe, kScheduleUpdated) && WaitUntil([&] { return LogCount("SCHEDULE_UPDATED") > Updated; }, 1000);
    })) << "the pipe serves the scanner";

    const size_t Scans = LogCount("Activate client scan 1");
    const size_t ScanStarts = StandInStarts("-scan_schedule"), UpdateStarts = StandInStarts("-update");
    const ULONGLONG Saved = GetTickCount64();
    const SYSTEMTIME At = LocalTimeIn(3), Past = LocalTimeIn(5);
    SaveDailyScan(At);
    const std::string Loaded = "ScanSchedule.Sec: " + std::to_string(At.wSecond);
    const size_t Loads = LogCount(Loaded);
    NWindows::CHandle Scanner = OpenPipe();
    ASSERT_TRUE(Write(Scanner, kScheduleUpdated));
    ASSERT_TRUE(WaitUntil([&] { return LogCount(Loaded) > Loads; })) << "the new schedule is read";
    // The scheduled second begins at least two seconds after Saved: read before then, its start is seen.
    ASSERT_LT(GetTickCount64() - Saved, 1900u) << "read too late to show its start";

    WriteFileBytes(Shared.Folder() + L"update.now", "");
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(Shared.Folder() + L"update.now"); }, 2500))
        << "taken within two ticks";
    ASSERT_TRUE(WaitUntil([&] {
      SYSTEMTIME Now;
      GetLocalTime(&Now);
      return Ticks(Now) >= Ticks(Past);
    })) << "the scheduled second and the one after have passed";
    EXPECT_EQ(LogCount("Activate client scan 1"), Scans + 1);
    EXPECT_TRUE(WaitUntil([&] { return StandInStarts("-scan_schedule") == ScanStarts + 1; }));
    EXPECT_TRUE(WaitUntil([&] { return StandInStarts("-update") == UpdateStarts + 1; }));
  }

  TSharedDataFolder Shared;  // first made, last gone: what the programs write there goes with it
  TDebugLog Debug;
  TProductFolder Product{L"Program Files Test"};
  std::wstring Name = L"VarnokelTest" + UniqueName();
  CServiceHandle Manager, Service;
};

}  // namespace

TEST_F(ServiceRunTest, StartsTheScannerUntilStopped) {
  // The real scanner started here would hand its switches to a window another test has open.
  ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "no scanner window is open";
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
    EXPECT_TRUE(WaitUntil([&] { return Scanner.PageShown(IDD_UPDATEFAILED); })) << "the update ran and failed";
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
    SaveDailyScan(LocalTimeIn(4));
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

// One careless or hostile client at a time, each against a freshly started service:
// none of them stops the trigger files or the schedule.
TEST_F(ServiceRunTest, NoClientStopsTheSchedule) {
  // The stand-in beside the service records each start, and ends at once.
  ASSERT_TRUE(CopyFileW(BuiltStandIn().c_str(), Product.Program(L"Varnokel.exe").c_str(), FALSE));
  const THostileClient Clients[] = {
      {"a whole frame of command 122", WritesAndLeaves(kScheduleUpdated)},
      {"a size of 4 GiB - 1", WritesAndLeaves({0xFF, 0xFF, 0xFF, 0xFF, 0x7A})},
      {"3 bytes", WritesAndLeaves({0, 0, 0})},
      {"a size of 4 GiB - 2 and two bytes", WritesAndLeaves({0xFE, 0xFF, 0xFF, 0xFF, 0x7A, 0x41, 0x42})},
      {"10,235 zero bytes", WritesAndLeaves(std::vector<BYTE>(10235))},
      {"20,000 zero bytes", WritesAndLeaves(std::vector<BYTE>(20000))},
      {"connects and never writes", [](std::vector<NWindows::CHandle>& Held) { Held.push_back(OpenPipe()); }},
      {"40 clients that connect and never write",
       [](std::vector<NWindows::CHandle>& Held) {
         for (int i = 0; i < 40; ++i) Held.push_back(OpenPipe());
       }},
      {"half a frame, then waits",
       [](std::vector<NWindows::CHandle>& Held) {
         Held.push_back(OpenPipe());
         ASSERT_TRUE(Write(Held.back(), {0, 0}));
       }},
      {"100 clients at once", ManyAtOnce},
      {"gone in the middle of a message", LeavesInTheMiddle},
  };
  for (const THostileClient& Client : Clients) {
    SCOPED_TRACE(Client.What);
    ASSERT_TRUE(StartTheService());
    {
      std::vector<NWindows::CHandle> Held;
      ASSERT_NO_FATAL_FAILURE(Client.Act(Held));
      for (const NWindows::CHandle& Pipe : Held) ASSERT_TRUE(Pipe.IsValid());
      ASSERT_NO_FATAL_FAILURE(ExpectTheScheduleKept());
    }
    ASSERT_TRUE(StopTheService());
  }
}

// More clients than the service serves at once connect and send nothing: the scanner's
// own client gets its frame through at once, a client that takes a moment before its
// frame is served too, and idle ones make room for them. A scanner that was connected
// before they came, and so lost its place to them, still gets its next save through.
TEST_F(ServiceRunTest, IdleClientsKeepNoScheduleOut) {
  ASSERT_TRUE(StartTheService());
  std::atomic<bool> EarlyConnected{false};
  TPipeClient Early(kSchedulePipeName, kScheduleStartEventName);
  Early.OnConnected = [&] { EarlyConnected = true; };
  Early.Start();
  ASSERT_TRUE(WaitUntil([&] { return EarlyConnected.load(); }));
  std::vector<NWindows::CHandle> Idle;
  for (int i = 0; i < 40; ++i) {
    Idle.push_back(OpenPipe());
    ASSERT_TRUE(Idle.back().IsValid()) << i;
  }
  TPipeClient Client(kSchedulePipeName, kScheduleStartEventName);
  Client.Start();
  ASSERT_TRUE(WaitUntil([&] { return NotifyScheduleUpdated(Client); }, 5000)) << "connected and sent";
  EXPECT_TRUE(WaitUntil([&] { return LogCount("SCHEDULE_UPDATED") == 1; }, 2000)) << "read at once";

  NWindows::CHandle Slow = OpenPipe();
  ASSERT_TRUE(Slow.IsValid());
  Sleep(2000);
  ASSERT_TRUE(Write(Slow, kScheduleUpdated));
  EXPECT_TRUE(WaitUntil([&] { return LogCount("SCHEDULE_UPDATED") == 2; }, 2000)) << "the slow client is read";
  EXPECT_GT(LogCount("PipeServer: client dropped for a new one, 32 clients are served"), 0u)
      << "idle clients made room";
  EXPECT_TRUE(NotifyScheduleUpdated(Early));
  EXPECT_TRUE(WaitUntil([&] { return LogCount("SCHEDULE_UPDATED") == 3; })) << "the early scanner's save is read";
  EXPECT_EQ(LogCount("SCHEDULE_UPDATED"), 3u);
}

// The scanner keeps its one connection to the service for as long as its window is open,
// however long it has nothing to say: a schedule saved after a while goes over it, and
// neither program's log shows a broken connection.
TEST_F(ServiceRunTest, TheScannersConnectionHoldsWhileItsWindowIsOpen) {
  TScannerWindow Scanner(Product.Program(L"Varnokel.exe"));
  ASSERT_NO_FATAL_FAILURE(StartServiceAndWindow(Scanner));
  ASSERT_TRUE(WaitUntil([&] { return LogCount("PipeServer: New client connected") == 1; }));

  // The window open, the connection quiet, for a while before the user saves.
  Sleep(20000);
  ASSERT_TRUE(Scanner.SwitchScheduledScan(false)) << "switched on in the scanner";
  ASSERT_TRUE(TOptions().GetOption(L"Schedule", false)) << "saved";
  EXPECT_TRUE(WaitUntil([&] { return LogCount("ScanSchedule.Enabled: 1") == 1; })) << "the service read it";
  EXPECT_EQ(LogCount("SCHEDULE_UPDATED"), 1u);
  EXPECT_EQ(LogCount("PipeServer: New client connected"), 1u) << "over the one connection";
  const auto Mentions = [&](const std::string& Text, const wchar_t* Program) {
    const auto Lines = SplitLines(ReadFileBytes(Shared.Folder() + Program + L".log"));
    return std::count_if(Lines.begin(), Lines.end(),
                         [&](const std::string& Line) { return Line.find(Text) != std::string::npos; });
  };
  EXPECT_EQ(Mentions("client dropped", L"VarnokelSchedule.exe"), 0);
  EXPECT_EQ(Mentions("PipeServer: GetOverlappedResult failed", L"VarnokelSchedule.exe"), 0);
  EXPECT_EQ(Mentions("PipeClient:", L"Varnokel.exe"), 0) << "no failed read";
  EXPECT_EQ(Mentions("SendToServer", L"Varnokel.exe"), 0) << "no failed write";
  EXPECT_EQ(Mentions("connected again", L"Varnokel.exe"), 0);
  ASSERT_TRUE(Scanner.Close());
}

// The scanner's window stays open while the service restarts: a schedule saved
// afterwards still reaches the service.
TEST_F(ServiceRunTest, AScheduleSavedAfterTheServiceRestartedReachesIt) {
  TScannerWindow Scanner(Product.Program(L"Varnokel.exe"));
  ASSERT_NO_FATAL_FAILURE(StartServiceAndWindow(Scanner));

  ASSERT_TRUE(StopTheService());
  ASSERT_TRUE(StartTheService());
  ASSERT_TRUE(WaitUntil([&] { return LogCount("ScanSchedule.Enabled: 0") == 2; })) << "started again";
  ASSERT_TRUE(Scanner.SwitchScheduledScan(false)) << "switched on in the scanner";
  ASSERT_TRUE(TOptions().GetOption(L"Schedule", false)) << "saved";
  EXPECT_TRUE(WaitUntil([&] { return LogCount("ScanSchedule.Enabled: 1") == 1; })) << "the restarted service read it";
  EXPECT_EQ(LogCount("SCHEDULE_UPDATED"), 1u);
  EXPECT_EQ(LogCount("PipeClient connected again", L"Varnokel.exe"), 1u);
  ASSERT_TRUE(Scanner.Close());
}
