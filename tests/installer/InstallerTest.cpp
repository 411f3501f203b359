// VarnokelInstaller.exe as a user runs it from the package's files, against the real
// service manager, and the three programs together: the installed service starts the
// real scanner, whose schedule reaches the service over the pipe. They use the
// product's own service name, pipe and shared data folder, so ctest runs this alone
// among the tests that use them (RESOURCE_LOCK). Every test leaves the service
// unregistered and the shared data folder as it found them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuickScheduledScan.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "system/SchedulerSetup.h"
#include "service/DebugLog.h"
#include "service/ProductFolder.h"
#include "service/ScannerWindow.h"
#include "service/ServiceProcess.h"
#include "service/SharedDataFolder.h"
#include "TestSupport.h"
#include "win/Handle.h"
#include "win/ServiceHandle.h"

using namespace vnktest;
using NWindows::CServiceHandle;

namespace {

class InstallerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Manager.Attach(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(Manager.IsValid());
    ASSERT_EQ(Lookup(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST)) << "left over by another run";
    ASSERT_TRUE(Folder.Add(L"VarnokelInstaller.exe"));
  }
  void TearDown() override {
    CServiceHandle Service(OpenServiceW(Manager, kSchedulerServiceName, SERVICE_ALL_ACCESS));
    if (!Service) return;
    Process = ServiceProcess(Service);
    SERVICE_STATUS Status;
    ControlService(Service, SERVICE_CONTROL_STOP, &Status);
    WaitUntil([&] { return State(Service) == SERVICE_STOPPED; });
    DeleteService(Service);
    Service.Close();
    WaitUntil([&] { return Lookup() == ERROR_SERVICE_DOES_NOT_EXIST; });
  }
  // The folder of the service's program can go once its process has ended.
  ~InstallerTest() override {
    if (Process) WaitForSingleObject(Process, 20000);
  }

  std::wstring Installer() const { return Folder.Program(L"VarnokelInstaller.exe"); }
  std::wstring ServiceProgram() const { return Folder.Program(L"VarnokelSchedule.exe"); }
  bool AddServiceProgram() { return Folder.Add(L"VarnokelSchedule.exe"); }

  // Starts Program with Arguments; its process, or an invalid handle.
  static NWindows::CHandle Start(const std::wstring& Program, const std::wstring& Arguments) {
    std::wstring CommandLine = L"\"" + Program + L"\"" + (Arguments.empty() ? L"" : L" " + Arguments);
    STARTUPINFOW Si{sizeof(Si)};
    PROCESS_INFORMATION Pi{};
    if (!CreateProcessW(Program.c_str(), &CommandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi))
      return NWindows::CHandle();
    CloseHandle(Pi.hThread);
    return NWindows::CHandle(Pi.hProcess);
  }
  // Waits for the process to end; its exit code, or -1 when it did not run or end.
  static int ExitCode(const NWindows::CHandle& Process) {
    DWORD Code = 0;
    if (!Process || WaitForSingleObject(Process, 60000) != WAIT_OBJECT_0 || !GetExitCodeProcess(Process, &Code))
      return -1;
    return static_cast<int>(Code);
  }
  // Runs the installer with Arguments; its exit code, or -1 when it did not run.
  int Run(const std::wstring& Arguments = L"") { return ExitCode(Start(Installer(), Arguments)); }

  // The service is registered as the installer registers it, for the service program
  // beside the installer, under DisplayName.
  void ExpectRegistration(const std::wstring& DisplayName) {
    CServiceHandle Service(OpenServiceW(Manager, kSchedulerServiceName, SERVICE_QUERY_CONFIG));
    ASSERT_TRUE(Service.IsValid());
    DWORD Size = 0;
    QueryServiceConfigW(Service, nullptr, 0, &Size);
    std::vector<BYTE> Buffer(Size);
    auto* Config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(Buffer.data());
    ASSERT_TRUE(QueryServiceConfigW(Service, Config, Size, &Size));
    EXPECT_EQ(Config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(Config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(Config->dwErrorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
    EXPECT_EQ(std::wstring(Config->lpBinaryPathName), L"\"" + ServiceProgram() + L"\"");
    EXPECT_EQ(std::wstring(Config->lpDisplayName), DisplayName);
    EXPECT_EQ(std::wstring(Config->lpServiceStartName), L"LocalSystem");
  }

  // 0 when the service is registered, else why it cannot be opened.
  DWORD Lookup() {
    CServiceHandle Service(OpenServiceW(Manager, kSchedulerServiceName, SERVICE_QUERY_STATUS));
    return Service ? ERROR_SUCCESS : GetLastError();
  }
  static DWORD State(SC_HANDLE Service) {
    SERVICE_STATUS Status{};
    return QueryServiceStatus(Service, &Status) ? Status.dwCurrentState : 0;
  }
  bool WaitForState(DWORD Wanted) {
    CServiceHandle Service(OpenServiceW(Manager, kSchedulerServiceName, SERVICE_QUERY_STATUS));
    return Service && WaitUntil([&] { return State(Service) == Wanted; });
  }
  // The installer's log lines without their time stamps.
  std::vector<std::string> LogTexts() {
    std::vector<std::string> Texts;
    for (const std::string& Line : SplitLines(ReadFileBytes(Shared.Folder() + L"VarnokelInstaller.exe.log")))
      Texts.push_back(Line.substr(Line.find(' ', Line.find(' ') + 1) + 1));
    return Texts;
  }
  void ClearLog() { DeleteFileW((Shared.Folder() + L"VarnokelInstaller.exe.log").c_str()); }
  // Lines of the service's log that end in Text.
  size_t ServiceLogCount(const std::string& Text) {
    size_t Count = 0;
    for (const std::string& Line : SplitLines(ReadFileBytes(Shared.Folder() + L"VarnokelSchedule.exe.log")))
      Count += Line.size() >= Text.size() && Line.compare(Line.size() - Text.size(), Text.size(), Text) == 0;
    return Count;
  }

  TSharedDataFolder Shared;  // first made, last gone: what the programs write there goes with it
  TProductFolder Folder{L"Program Files Test"};  // blanks in the service's path
  CServiceHandle Manager;
  NWindows::CHandle Process;  // of the service, while it may run
};

bool StartsWith(const std::string& Text, const std::string& Head) { return Text.rfind(Head, 0) == 0; }

// The message box a process shows, or nullptr.
HWND MessageBoxOf(DWORD ProcessId) {
  struct TFind {
    DWORD ProcessId;
    HWND Box;
  } Find{ProcessId, nullptr};
  EnumWindows(
      [](HWND Window, LPARAM Param) -> BOOL {
        auto* F = reinterpret_cast<TFind*>(Param);
        DWORD Owner = 0;
        wchar_t Class[16] = L"";
        GetWindowThreadProcessId(Window, &Owner);
        GetClassNameW(Window, Class, 16);
        if (Owner != F->ProcessId || std::wstring(Class) != L"#32770") return TRUE;
        F->Box = Window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&Find));
  return Find.Box;
}

}  // namespace

TEST_F(InstallerTest, InstallsStartsAndRemovesTheService) {
  ASSERT_TRUE(AddServiceProgram());
  ASSERT_EQ(Run(), 0);
  ASSERT_TRUE(WaitForState(SERVICE_RUNNING));

  {
    CServiceHandle Service(OpenServiceW(Manager, kSchedulerServiceName, SERVICE_QUERY_STATUS));
    Process = ServiceProcess(Service);
  }
  ASSERT_TRUE(Process.IsValid());
  ASSERT_NO_FATAL_FAILURE(ExpectRegistration(L"Varnokel Scheduler"));

  {
    TDebugLog Debug;
    // Again: the service is there and runs, which is the end state.
    EXPECT_EQ(Run(), 0);
    auto Texts = LogTexts();
    ASSERT_EQ(Texts.size(), 2u);
    EXPECT_TRUE(StartsWith(Texts[0], "CreateService failed Error 1073: ")) << Texts[0];
    EXPECT_TRUE(StartsWith(Texts[1], "StartService failed VarnokelSchedulerService Error 1056: ")) << Texts[1];
    // Only "/uninstall" exactly removes; other spellings install, as a second run does:
    // the service is neither stopped nor removed on the way.
    for (const wchar_t* Spelling : {L"/UNINSTALL", L"-uninstall"}) {
      ClearLog();
      EXPECT_EQ(Run(Spelling), 0) << Narrow(Spelling);
      EXPECT_EQ(LogTexts(), Texts) << Narrow(Spelling);
      EXPECT_EQ(WaitForSingleObject(Process, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << Narrow(Spelling);
      CServiceHandle Running(OpenServiceW(Manager, kSchedulerServiceName, SERVICE_QUERY_STATUS));
      ASSERT_TRUE(Running.IsValid()) << Narrow(Spelling);
      EXPECT_EQ(State(Running), static_cast<DWORD>(SERVICE_RUNNING)) << Narrow(Spelling);
    }
    ClearLog();

    ASSERT_EQ(Run(L"/uninstall"), 0);
    EXPECT_TRUE(LogTexts().empty()) << LogTexts().front();
    ASSERT_TRUE(WaitUntil([&] { return Lookup() == ERROR_SERVICE_DOES_NOT_EXIST; }));

    // Removing what is not there reaches the end state too.
    EXPECT_EQ(Run(L"/uninstall"), 0);
    Texts = LogTexts();
    ASSERT_EQ(Texts.size(), 2u);
    for (const std::string& Text : Texts) EXPECT_TRUE(StartsWith(Text, "OpenService failed Error 1060: ")) << Text;
  }
}

TEST_F(InstallerTest, WithoutTheServiceProgramNothingIsRegistered) {
  TDebugLog Debug;
  EXPECT_EQ(Run(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Lookup(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  // A formatted line: two blanks after the time.
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{" Service file " + Narrow(ServiceProgram()) + " doesn't exists"}));
}

TEST_F(InstallerTest, AServiceThatCannotStartIsAFailure) {
  // Registered already, for a program that is not there (any more).
  const std::wstring Missing = L"\"" + Folder.Folder() + L"Gone.exe\"";
  CServiceHandle Stale(CreateServiceW(Manager, kSchedulerServiceName, L"Varnokel Scheduler", SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                      Missing.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(Stale.IsValid());
  ASSERT_TRUE(AddServiceProgram());
  TDebugLog Debug;
  EXPECT_EQ(Run(), ERROR_FILE_NOT_FOUND);
  auto Texts = LogTexts();
  ASSERT_EQ(Texts.size(), 3u);
  EXPECT_TRUE(StartsWith(Texts[0], "CreateService failed Error 1073: ")) << Texts[0];
  EXPECT_EQ(Texts[1], "Service name VarnokelSchedulerService");
  EXPECT_TRUE(StartsWith(Texts[2], "StartService failed VarnokelSchedulerService Error 2: ")) << Texts[2];
}

// The service program's own switches, as a service framework offers them: the same
// registration as the installer's, but for the service module's display name, in any
// letter case and with either sign.
TEST_F(InstallerTest, TheServiceProgramInstallsAndRemovesItself) {
  ASSERT_TRUE(AddServiceProgram());
  EXPECT_EQ(ExitCode(Start(ServiceProgram(), L"-INSTALL /Silent")), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectRegistration(L"VarnokelScheduleeService"));
  EXPECT_TRUE(WaitForState(SERVICE_STOPPED)) << "registered, not started";

  // Without "/silent" a message box says how it went; its OK ends the program.
  NWindows::CHandle Program = Start(ServiceProgram(), L"/uninstall");
  ASSERT_TRUE(Program.IsValid());
  HWND Box = nullptr;
  wchar_t Text[256] = L"";
  // Shown once it is filled in.
  ASSERT_TRUE(WaitUntil([&] {
    Box = MessageBoxOf(GetProcessId(Program));
    return Box && IsWindowVisible(Box) && GetDlgItemTextW(Box, 0xFFFF, Text, 256) > 0;
  }));
  EXPECT_EQ(std::wstring(Text), L"The Varnokel scheduler service is removed.");
  ASSERT_EQ(WaitForSingleObject(Program, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it waits for the OK";
  SendMessageW(GetDlgItem(Box, IDOK), BM_CLICK, 0, 0);
  EXPECT_EQ(ExitCode(Program), 0);
  EXPECT_TRUE(WaitUntil([&] { return Lookup() == ERROR_SERVICE_DOES_NOT_EXIST; }));

  // Removing what is not there reaches the end state too; registering twice as well.
  EXPECT_EQ(ExitCode(Start(ServiceProgram(), L"/uninstall /silent")), 0);
  EXPECT_EQ(ExitCode(Start(ServiceProgram(), L"/install /silent")), 0);
  EXPECT_EQ(ExitCode(Start(ServiceProgram(), L"/install /silent")), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectRegistration(L"VarnokelScheduleeService"));
  // Without a switch of its own it is no service program started by hand.
  EXPECT_EQ(ExitCode(Start(ServiceProgram(), L"/instal")), ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
}

// The three programs as a user gets them from the package: the installer registers and
// starts the service, the service starts the scanner beside it on a trigger file, the
// schedule the scanner saves reaches the service over the pipe, and "/uninstall"
// removes the service.
TEST_F(InstallerTest, InstallerServiceAndScannerWorkTogether) {
  ASSERT_TRUE(Folder.AddAll());
  SetDataFolder(Shared.Folder());
  SetQuickScheduledScan();
  {
    // A weekly scan tomorrow, which the test never reaches, and no update by the clock.
    SYSTEMTIME Today;
    GetLocalTime(&Today);
    TOptions Options;
    Options.SetOption(L"Schedule", true);
    Options.SetOption(L"SchedulePeriod", 1);
    Options.SetOption(L"ScheduleDay", (Today.wDayOfWeek + 1) % 7 + 1);
    Options.SetOption(L"UpdateSchedule", false);
  }
  TDebugLog Debug;  // the service's log shows what it loaded

  ASSERT_EQ(Run(), 0);
  ASSERT_TRUE(WaitForState(SERVICE_RUNNING));
  {
    CServiceHandle Service(OpenServiceW(Manager, kSchedulerServiceName, SERVICE_QUERY_STATUS));
    Process = ServiceProcess(Service);
  }
  ASSERT_TRUE(Process.IsValid());
  ASSERT_TRUE(WaitUntil([&] { return ServiceLogCount("ScanSchedule.Enabled: 1") == 1; }));

  // The scanner beside the service, in the path with blanks, opens its window.
  TScannerWindow Scanner(Folder.Program(L"Varnokel.exe"));
  WriteFileBytes(Shared.Folder() + L"scan.now", "");
  ASSERT_TRUE(Scanner.WaitForOpen());
  EXPECT_TRUE(WaitUntil([&] { return Scanner.Heading(IDD_SCAN) == L"Scan completed"; }, 60000))
      << Narrow(Scanner.Heading(IDD_SCAN));

  ASSERT_TRUE(Scanner.SwitchScheduledScan(true)) << "switched off in the scanner";
  EXPECT_FALSE(TOptions().GetOption(L"Schedule", true)) << "saved";
  EXPECT_TRUE(WaitUntil([&] { return ServiceLogCount("ScanSchedule.Enabled: 0") == 1; })) << "the service reloaded";
  EXPECT_EQ(ServiceLogCount("SCHEDULE_UPDATED"), 1u);
  ASSERT_TRUE(Scanner.Close());

  ASSERT_EQ(Run(L"/uninstall"), 0);
  EXPECT_TRUE(WaitUntil([&] { return Lookup() == ERROR_SERVICE_DOES_NOT_EXIST; }));
  EXPECT_EQ(WaitForSingleObject(Process, 20000), WAIT_OBJECT_0) << "the service's program has ended";
}
