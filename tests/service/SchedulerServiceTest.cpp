/*
 * Runs the scheduler service with a start function that records command lines, so no scanner is
 * started. Most tests load the schedules and pass made-up clock times to NextTryTimerTimer, which
 * acts before it returns. The last two call ServiceStart instead, and there the service's own
 * threads do the loading and ticking, so those tests wait for log lines. What happened is read
 * from the recorded starts and from the log in the test's data folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/PipeProtocol.h"
#include "service/SchedulerService.h"
#include "TestSupport.h"
#include "win/Handle.h"

using namespace vnktest;
using NWindows::CHandle;

namespace {

// The service's work in a data folder of the test's own, on a pipe of its own, with
// the command lines it would start recorded instead of started.
class SchedulerServiceTest : public ::testing::Test {
protected:
  SchedulerServiceTest()
      : PipeName(L"\\\\.\\pipe\\" + UniqueName()),
        Service(PipeName, L"Global\\" + UniqueName(), [this](const std::wstring& CommandLine) {
          // The start may come from a thread of the service while the test reads the list.
          std::lock_guard<std::mutex> Guard(Lock);
          Started.push_back(CommandLine);
          // The service takes the result as a Windows error code. ERROR_NO_TOKEN is 1008, the
          // number the tests look for in the log.
          return NobodyLoggedOn ? DWORD(ERROR_NO_TOKEN) : DWORD(ERROR_SUCCESS);
        }) {}
  void SetUp() override { InitLog(true); }
  void TearDown() override {
    // Ends the work before the log is switched off. It is also called when the service was never
    // started and when the test has stopped it already, so StopWork has to bear both.
    Service.StopWork();
    InitLog(false);
  }

  void Set(const wchar_t* Key, const wchar_t* Value) {
    WritePrivateProfileStringW(L"Options", Key, Value, TOptions::GetFileName().c_str());
  }
  // Returns a copy made under the lock, so the caller can go through it while more starts come in.
  std::vector<std::wstring> StartedSoFar() {
    std::lock_guard<std::mutex> Guard(Lock);
    return Started;
  }
  // The path is in quotes because the folder may hold blanks; the tests compare the whole command
  // line, quotes included.
  static std::wstring Scanner(const wchar_t* Switch) { return L"\"" + GetAppFolder() + L"Varnokel.exe\" " + Switch; }
  std::vector<std::string> LogTexts() {  // the log lines without their time stamps
    std::vector<std::string> Texts;
    // The text begins after the second blank: in "a b text" the blanks are at 1 and 3, and the
    // text is taken from 4. A line with fewer than two blanks is kept whole, as npos + 1 is 0.
    for (const std::string& Line : SplitLines(ReadFileBytes(GetLogFileName())))
      Texts.push_back(Line.substr(Line.find(' ', Line.find(' ') + 1) + 1));
    return Texts;
  }
  // Counts the lines that begin with Text, so a text cut off before the value, such as
  // "UpdateSchedule.Sec: ", counts whatever value follows.
  size_t LogCount(const std::string& Text) {
    size_t Count = 0;
    for (const std::string& Line : LogTexts()) Count += Line.rfind(Text, 0) == 0;
    return Count;
  }

  // The order of these members matters. Service comes last: PipeName is ready when it is built,
  // and it is destroyed before the list and the lock that its start function uses.
  TTempDataFolder Data;
  std::wstring PipeName;
  std::mutex Lock;
  std::vector<std::wstring> Started;  // every start tried
  bool NobodyLoggedOn = false;         // the starts fail
  TVarnokelSchedulerService Service;
};

}  // namespace

// Both schedules are due at 14:00:00, and the window of a match covers two ticks there. The
// service has to remember that it has started for this minute, yet start again at the same time on
// the next day.
TEST_F(SchedulerServiceTest, OneStartPerScheduledTimeScanFirst) {
  for (auto [Key, Value] : {std::pair{L"Schedule", L"1"}, {L"SchedulePeriod", L"0"}, {L"ScheduleTime", L"14"},
                            {L"UpdatePeriod", L"0"}, {L"UpdateTime", L"14"}})
    Set(Key, Value);
  Service.LoadSchedule();
  ASSERT_TRUE(Service.GetScanSchedule().Enabled);
  ASSERT_TRUE(Service.GetUpdateSchedule().Enabled);

  Service.NextTryTimerTimer(At(2024, 6, 3, 13, 59, 59));
  EXPECT_TRUE(StartedSoFar().empty());
  Service.NextTryTimerTimer(At(2024, 6, 3, 14, 0, 0));
  EXPECT_EQ(StartedSoFar(), (std::vector<std::wstring>{Scanner(L"-scan_schedule"), Scanner(L"-update")}));
  // The next tick falls into the same second window: no second scanner window.
  Service.NextTryTimerTimer(At(2024, 6, 3, 14, 0, 1));
  EXPECT_EQ(StartedSoFar().size(), 2u);
  // Next day, same time.
  Service.NextTryTimerTimer(At(2024, 6, 4, 14, 0, 1));
  EXPECT_EQ(StartedSoFar().size(), 4u);

  // The number at the end is the rule that matched, 1 for daily.
  const std::vector<std::string> Expected = {"ActivateClientScan", "Activate client scan 1", "ActivateClientUpdate",
                                             "Activate client update 1"};
  auto Texts = LogTexts();
  auto First = std::find(Texts.begin(), Texts.end(), "ActivateClientScan");
  // Two days with four lines each. More would mean that the tick at 14:00:01 on the first day
  // logged something too.
  ASSERT_LE(std::distance(First, Texts.end()), 8);
  EXPECT_EQ(std::vector<std::string>(First, First + 4), Expected);
}

// A failed start must not use up the scheduled minute: the tick at 14:00:00 fails, the next one
// starts the scanner, and the third finds the minute done.
TEST_F(SchedulerServiceTest, AFailedStartIsTriedOnTheNextMatchingTick) {
  for (auto [Key, Value] : {std::pair{L"Schedule", L"1"}, {L"SchedulePeriod", L"0"}, {L"ScheduleTime", L"14"},
                            {L"UpdateSchedule", L"0"}})
    Set(Key, Value);
  Service.LoadSchedule();
  NobodyLoggedOn = true;
  Service.NextTryTimerTimer(At(2024, 6, 3, 14, 0, 0));
  NobodyLoggedOn = false;
  Service.NextTryTimerTimer(At(2024, 6, 3, 14, 0, 1));
  Service.NextTryTimerTimer(At(2024, 6, 3, 14, 0, 1));  // a second tick in the same second
  // Two entries, the failed try and the start that worked; a third would be a second scanner.
  EXPECT_EQ(StartedSoFar(), (std::vector<std::wstring>(2, Scanner(L"-scan_schedule"))));
  // The failure is logged as one, with its reason; only the start that happened as a start.
  EXPECT_EQ(LogCount("ActivateClientScan failed Error 1008: "), 1u);
  EXPECT_EQ(LogCount("Activate client scan 1"), 1u);
  auto Texts = LogTexts();
  auto Failed = std::find_if(Texts.begin(), Texts.end(), [](const std::string& T) { return T.rfind("ActivateClientScan failed", 0) == 0; });
  ASSERT_NE(Failed, Texts.end());
  EXPECT_EQ(std::count(Texts.begin(), Failed, "Activate client scan 1"), 0) << "not before the failure";
}

TEST_F(SchedulerServiceTest, AFailedStartOfATriggerIsLoggedAsAFailure) {
  WriteFileBytes(Data.Path() + L"scan.now", "");
  NobodyLoggedOn = true;
  // No schedule was loaded, so the start comes from scan.now.
  Service.NextTryTimerTimer(At(2024, 6, 3, 10, 0, 0));
  EXPECT_EQ(StartedSoFar(), (std::vector<std::wstring>{Scanner(L"-scan_schedule")}));
  EXPECT_EQ(LogTexts().back().rfind("ActivateClientScan failed Error 1008: ", 0), 0u) << LogTexts().back();
}

TEST_F(SchedulerServiceTest, WithoutOptionsOnlyTheMondayUpdate) {
  ASSERT_FALSE(FileExists(TOptions::GetFileName()));
  Service.LoadSchedule();
  // 1 June 2024 is a Saturday, so the week holds one Monday, the 3rd. The default update schedule
  // is weekly, day 2, at 13:00, hence rule 2 in the log line below.
  for (WORD Day = 1; Day <= 7; ++Day) Service.NextTryTimerTimer(At(2024, 6, Day, 13, 0, 0));  // a whole week
  EXPECT_EQ(StartedSoFar(), (std::vector<std::wstring>{Scanner(L"-update")}));
  EXPECT_EQ(LogCount("Activate client update 2"), 1u);
}

// The order is the reverse of that for schedules due together, where the scan goes first.
TEST_F(SchedulerServiceTest, TriggerFilesUpdateFirst) {
  WriteFileBytes(Data.Path() + L"scan.now", "");
  WriteFileBytes(Data.Path() + L"update.now", "");
  Service.NextTryTimerTimer(At(2024, 6, 3, 10, 0, 0));
  EXPECT_EQ(StartedSoFar(), (std::vector<std::wstring>{Scanner(L"-update"), Scanner(L"-scan_schedule")}));
  EXPECT_FALSE(FileExists(Data.Path() + L"scan.now"));
  EXPECT_FALSE(FileExists(Data.Path() + L"update.now"));
  EXPECT_EQ(LogCount("Activate client through update.now"), 1u);
  EXPECT_EQ(LogCount("Activate client through scan.now"), 1u);
  // The files were deleted by the first tick, so this one finds nothing to start.
  Service.NextTryTimerTimer(At(2024, 6, 3, 10, 0, 1));
  EXPECT_EQ(StartedSoFar().size(), 2u);
}

TEST_F(SchedulerServiceTest, TriggerThatCannotBeDeletedStartsNothing) {
  const std::wstring Trigger = Data.Path() + L"scan.now";
  WriteFileBytes(Trigger, "");
  // Without FILE_SHARE_DELETE this open handle makes deletion fail with error 32, a sharing
  // violation.
  CHandle Held(CreateFileW(Trigger.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Held.IsValid());
  ASSERT_FALSE(DeleteFileW(Trigger.c_str())) << "the test needs a file that cannot be deleted";

  // Were the scanner started although the file stays, each tick would start one more. The three
  // failures give one log line, not three.
  for (WORD Second = 0; Second < 3; ++Second) Service.NextTryTimerTimer(At(2024, 6, 3, 10, 0, Second));
  EXPECT_TRUE(StartedSoFar().empty());
  EXPECT_EQ(LogCount("Cannot delete " + Narrow(Trigger) + " Error 32: "), 1u);

  Held.Close();
  Service.NextTryTimerTimer(At(2024, 6, 3, 10, 0, 3));
  EXPECT_EQ(StartedSoFar(), (std::vector<std::wstring>{Scanner(L"-scan_schedule")}));
  EXPECT_FALSE(FileExists(Trigger));
}

TEST_F(SchedulerServiceTest, PipeFramesAskForReloadsThatAreCarriedOutOnce) {
  // A frame is a four-byte size, low byte first, then the command and the data. Here: size 0,
  // command 122; size 2, command 7 with data 122 122; size 0, command 122; and two bytes that are
  // no whole head. The 122s in the data must not be taken for commands.
  const std::vector<BYTE> Read = {0, 0, 0, 0, 122, 2, 0, 0, 0, 7, 122, 122, 0, 0, 0, 0, 122, 0, 0};
  Service.PipeResponse(Read.data(), static_cast<DWORD>(Read.size()));
  // Three bytes are less than a frame's head and ask for nothing.
  Service.PipeResponse(Read.data(), 3);
  EXPECT_EQ(LogCount("SCHEDULE_UPDATED"), 2u) << "two frames of 122, one of another command with data";
  EXPECT_EQ(LogCount("ScanSchedule.Enabled: "), 0u) << "the handler only asks";

  // Both requests and the start's own load reach the schedule thread before it runs.
  Service.ServiceStart();
  // The seconds of the update schedule are the last line a load writes, so the load is complete
  // once it is there.
  ASSERT_TRUE(WaitUntil([&] { return LogCount("UpdateSchedule.Sec: ") == 1; }));
  EXPECT_EQ(LogCount("ScanSchedule.Enabled: "), 1u);
}

TEST_F(SchedulerServiceTest, RunsUntilStopped) {
  Service.ServiceStart();
  ASSERT_TRUE(WaitUntil([&] { return LogCount("UpdateSchedule.Sec: 0") == 1; }));
  auto Texts = LogTexts();
  const std::vector<std::string> FirstLoad = {
      "PipeServer started",    "ScanSchedule.Enabled: 0",   "ScanSchedule.Period: 0", "ScanSchedule.Day: 0",
      "ScanSchedule.Time: 0",  "ScanSchedule.Min: 0",       "ScanSchedule.Sec: 0",    "UpdateSchedule.Enabled: 1",
      "UpdateSchedule.Period: 1", "UpdateSchedule.Day: 2", "UpdateSchedule.Time: 13", "UpdateSchedule.Min: 0",
      "UpdateSchedule.Sec: 0"};
  // Compares the whole log, so it has to come before a client connects, which adds lines of its
  // own.
  EXPECT_EQ(Texts, FirstLoad);

  // A schedule saved by the scanner takes effect when it says so over the pipe.
  Set(L"Schedule", L"1");
  Set(L"ScheduleTime", L"5");
  CHandle Client;
  // Tried again until an instance of the pipe is there to take the client.
  ASSERT_TRUE(WaitUntil([&] {
    Client.Attach(CreateFileW(PipeName.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return Client.IsValid();
  }));
  const BYTE Frame[] = {0, 0, 0, 0, 122};
  DWORD Written;
  ASSERT_TRUE(WriteFile(Client, Frame, sizeof(Frame), &Written, nullptr));
  // The reload runs on another thread, so its log line is the sign that it happened. Enabled is
  // logged before Time and is set by then.
  ASSERT_TRUE(WaitUntil([&] { return LogCount("ScanSchedule.Time: 5") == 1; }));
  EXPECT_TRUE(Service.GetScanSchedule().Enabled);

  // The ticks run: a trigger file is taken up.
  WriteFileBytes(Data.Path() + L"update.now", "");
  ASSERT_TRUE(WaitUntil([&] { return !StartedSoFar().empty(); }));
  EXPECT_EQ(StartedSoFar(), (std::vector<std::wstring>{Scanner(L"-update")}));

  Service.StopWork();
  // Stopped: no pipe, and the client's connection is gone.
  CHandle Late(CreateFileW(PipeName.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(Late.IsValid());
  // The client's own handle is still open; the write fails because the server's end is gone.
  EXPECT_FALSE(WriteFile(Client, Frame, sizeof(Frame), &Written, nullptr));
}
