#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <thread>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/Logger.h"
#include "PlantedNames.h"
#include "TestSupport.h"

using namespace vnktest;

namespace {

const char kStamp[] = R"(\d{1,2}\.\d{1,2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";

class LoggerTest : public ::testing::Test {
protected:
  void TearDown() override { InitLog(false); }

  // Switches the log on through a debug key of the test's own.
  void EnableLog() {
    HKEY Key;
    ASSERT_EQ(RegCreateKeyExW(Reg.Root(), (Reg.Path() + L"\\DebugMode").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &Key, nullptr), ERROR_SUCCESS);
    RegCloseKey(Key);
    InitLogFromRegistry(Reg.Root(), Reg.Path() + L"\\debugmode");
    ASSERT_TRUE(LogEnabled());
  }
  std::vector<std::string> LogLines() { return SplitLines(ReadFileBytes(GetLogFileName())); }

  TTempDataFolder Data;
  TTempRegKey Reg;
};

TEST(LogTimestamp, Pattern) {
  struct {
    SYSTEMTIME Time;
    const wchar_t* Expected;
  } Cases[] = {
      {{2014, 3, 3, 5, 9, 7, 2, 45}, L"5.3.14 09:07:02.045"},
      {{2013, 11, 4, 21, 14, 3, 7, 9}, L"21.11.13 14:03:07.009"},
      {{2000, 12, 0, 31, 23, 59, 59, 999}, L"31.12.00 23:59:59.999"},
  };
  for (auto& C : Cases) EXPECT_EQ(LogTimestamp(C.Time), C.Expected);
}

TEST_F(LoggerTest, NothingIsWrittenWithoutTheDebugKey) {
  InitLogFromRegistry(Reg.Root(), Reg.Path() + L"\\DebugMode");
  EXPECT_FALSE(LogEnabled());
  Log(L"scan started");
  LogFmt(L"%d files", 5);
  EXPECT_FALSE(FileExists(GetLogFileName()));
  // Formatting is skipped altogether, so even a format that does not fit is harmless.
  EXPECT_NO_THROW(LogFmt(L"%d", L"text"));
}

TEST_F(LoggerTest, LinesFileNameAndAppending) {
  EnableLog();
  EXPECT_EQ(GetLogFileName(), Data.Path() + L"foundation_test.exe.log");
  Log(L"scan started");
  LogFmt(L"%d files in %s", 5, L"C:\\x");
  InitLogFromRegistry(Reg.Root(), Reg.Path() + L"\\DebugMode");  // a second run appends
  Log(L"again");
  auto Lines = LogLines();
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(Lines[0], std::regex(std::string("^") + kStamp + " scan started$"))) << Lines[0];
  EXPECT_TRUE(std::regex_match(Lines[1], std::regex(std::string("^") + kStamp + "  5 files in C:\\\\x$"))) << Lines[1];
  EXPECT_TRUE(std::regex_match(Lines[2], std::regex(std::string("^") + kStamp + " again$"))) << Lines[2];
}

// Every path reads back from the log as it was, whatever the system's code page lacks.
// A log that an older version began keeps its lines, and the new ones follow them.
TEST_F(LoggerTest, EveryPathReadsBackAfterTheOlderLines) {
  EnableLog();
  const std::string Older = "1.2.20 10:00:00.000 a line of an older version\r\n";
  WriteFileBytes(GetLogFileName(), Older);
  const std::wstring Paths[] = {
      L"C:\\Users\\J\u00f6rg\\caf\u00e9.exe",                                      // Latin-1
      L"C:\\\u041f\u0440\u0438\u043c\u0435\u0440\\\u0444\u0430\u0439\u043b.dll",  // Cyrillic
      L"C:\\\u30c7\u30fc\u30bf\\\u8a66\u9a13.bin",                                   // Japanese
      L"C:\\pics\\\U0001F600.png",                                               // a surrogate pair
  };
  for (const std::wstring& Path : Paths) Log(L"Can't open " + Path);
  const std::string Bytes = ReadFileBytes(GetLogFileName());
  ASSERT_EQ(Bytes.compare(0, Older.size(), Older), 0) << Bytes;
  const std::vector<std::string> Lines = SplitLines(Bytes.substr(Older.size()));
  ASSERT_EQ(Lines.size(), std::size(Paths));
  for (size_t i = 0; i < Lines.size(); ++i) {
    EXPECT_TRUE(std::regex_search(Lines[i], std::regex(std::string("^") + kStamp + " Can't open "))) << Lines[i];
    const std::wstring Line = FromUtf8(Lines[i]);
    EXPECT_EQ(Line.substr(Line.size() - Paths[i].size()), Paths[i]) << Lines[i];
  }
}

// Another user made the log's name first: as a hard link to a file the program must
// never write, or as a folder, which no line can be added to. The line goes to a log of
// the program's own, the linked file stays as it was, and what stood there is kept aside
// as itself, never followed.
TEST_F(LoggerTest, WhatAnotherUserMadeFirstAtTheLogsNameIsSetAsideAndTheLogGoesOn) {
  EnableLog();
  TTempFolder Elsewhere;
  const std::wstring Victim = Elsewhere.Path() + L"victim.ini", Name = GetLogFileName();
  WriteFileBytes(Victim, "[boot]\r\n");
  const struct {
    const char* Name;
    std::function<void()> Plant;
    std::function<void(const std::wstring& Aside)> Kept;
  } Cases[] = {
      {"a hard link to another file", [&] { HardLink(Name, Victim); },
       [](const std::wstring& Aside) { EXPECT_EQ(LinkCount(Aside), 2u) << "the link itself, kept"; }},
      {"a folder with another user's file",
       [&] {
         ASSERT_TRUE(CreateDirectoryW(Name.c_str(), nullptr));
         WriteFileBytes(Name + L"\\theirs.txt", "theirs");
       },
       [](const std::wstring& Aside) { EXPECT_EQ(ReadFileBytes(Aside + L"\\theirs.txt"), "theirs"); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_NO_FATAL_FAILURE(C.Plant());
    Log(L"scan started");
    Log(L"scan completed");
    EXPECT_EQ(ReadFileBytes(Victim), "[boot]\r\n");
    EXPECT_EQ(LinkCount(Name), 1u);
    const std::vector<std::string> Lines = LogLines();
    ASSERT_EQ(Lines.size(), 3u) << ReadFileBytes(Name);
    EXPECT_NE(Lines[0].find(" aside as "), std::string::npos) << Lines[0];
    EXPECT_NE(Lines[1].find(" scan started"), std::string::npos) << Lines[1];
    EXPECT_NE(Lines[2].find(" scan completed"), std::string::npos) << Lines[2];
    const std::vector<std::wstring> Aside = NamesIn(Data.Path(), L"foundation_test.exe.log.*.vnkaside");
    ASSERT_EQ(Aside.size(), 1u);
    C.Kept(Data.Path() + Aside[0]);
    DeleteFileW(Name.c_str());
    DeleteTree(Data.Path() + Aside[0]);
    DeleteFileW((Data.Path() + Aside[0]).c_str());
  }
}

TEST_F(LoggerTest, FormatMismatchRaisesToTheCaller) {
  EnableLog();
  EXPECT_THROW(LogFmt(L"%d files", L"five"), EFormatError);
  EXPECT_THROW(LogFmt(L"%s and %s", L"one"), EFormatError);
}

TEST_F(LoggerTest, ErrorCodeText) {
  std::wstring Text = FormatErrorCode(ERROR_ACCESS_DENIED);
  EXPECT_EQ(Text.rfind(L"Error 5: ", 0), 0u) << Narrow(Text);
  EXPECT_GT(Text.size(), 9u);
  EXPECT_NE(Text.back(), L'.');
  EXPECT_NE(Text.back(), L'\n');
}

TEST_F(LoggerTest, LinesFromManyThreadsStayWhole) {
  EnableLog();
  const int kThreads = 4, kLines = 150;
  std::vector<std::thread> Threads;
  for (int t = 0; t < kThreads; ++t)
    Threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) LogFmt(L"thread %d line %d", t, i);
    });
  for (auto& T : Threads) T.join();
  auto Lines = LogLines();
  ASSERT_EQ(Lines.size(), static_cast<size_t>(kThreads * kLines));
  std::regex Pattern(std::string("^") + kStamp + "  thread \\d line \\d+$");
  for (auto& L : Lines) EXPECT_TRUE(std::regex_match(L, Pattern)) << L;
}

TEST_F(LoggerTest, CxxThrowIsLoggedWithItsStack) {
  EnableLog();
  InitExceptionLog();
  try {
    throw std::runtime_error("disk gone");
  } catch (const std::exception&) {
  }
  auto Lines = LogLines();
  ASSERT_GE(Lines.size(), 6u);
  EXPECT_EQ(Lines[0], "");
  EXPECT_TRUE(std::regex_match(Lines[1], std::regex(std::string("^") + kStamp + "$"))) << Lines[1];
  EXPECT_TRUE(std::regex_match(Lines[2], std::regex(
      R"(^Exception std::runtime_error in module foundation_test\.exe at [0-9A-F]{8}\.$)"))) << Lines[2];
  EXPECT_EQ(Lines[3], "disk gone.");
  EXPECT_EQ(Lines[4], "");
  EXPECT_EQ(Lines[5].rfind("[", 0), 0u) << Lines[5];
}

// Runs a helper program of this folder with DataFolder as its argument; its exit code.
DWORD RunHelper(const std::wstring& Name, const std::wstring& DataFolder) {
  std::wstring Exe = GetModuleFileNameString();
  std::wstring Helper = Exe.substr(0, Exe.rfind(L'\\') + 1) + Name;
  std::wstring Folder = DataFolder.substr(0, DataFolder.size() - 1);  // no backslash before the quote
  std::wstring Cmd = L"\"" + Helper + L"\" \"" + Folder + L"\"";
  STARTUPINFOW Si = {sizeof(Si)};
  PROCESS_INFORMATION Pi;
  if (!CreateProcessW(Helper.c_str(), &Cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi))
    return static_cast<DWORD>(-1);
  EXPECT_EQ(WaitForSingleObject(Pi.hProcess, 30000), WAIT_OBJECT_0);
  DWORD Code = 0;
  GetExitCodeProcess(Pi.hProcess, &Code);
  TerminateProcess(Pi.hProcess, 1);
  CloseHandle(Pi.hThread);
  CloseHandle(Pi.hProcess);
  return Code;
}

TEST_F(LoggerTest, FaultInOwnCodeIsLogged) {
  // The fault ends the program, so it happens in a helper process.
  EXPECT_EQ(RunHelper(L"crash_helper.exe", Data.Path()), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));

  auto Lines = SplitLines(ReadFileBytes(Data.Path() + L"crash_helper.exe.log"));
  ASSERT_GE(Lines.size(), 6u);
  EXPECT_EQ(Lines[0], "");
  EXPECT_TRUE(std::regex_match(Lines[2], std::regex(
      R"(^Exception EAccessViolation in module crash_helper\.exe at [0-9A-F]{8}\.$)"))) << Lines[2];
  EXPECT_NE(Lines[3].find("Write of address 0000000000000000."), std::string::npos) << Lines[3];
  EXPECT_NE(Lines[5].find("crash_helper.exe+0x"), std::string::npos) << Lines[5];
}

// A thread may log while the program ends and its static objects are destroyed: the
// line still reaches the log file.
TEST_F(LoggerTest, ThreadLoggingWhileTheProgramEndsIsWritten) {
  EXPECT_EQ(RunHelper(L"exit_log_helper.exe", Data.Path()), 0u);
  auto Lines = SplitLines(ReadFileBytes(Data.Path() + L"exit_log_helper.exe.log"));
  ASSERT_EQ(Lines.size(), 2u) << ReadFileBytes(Data.Path() + L"exit_log_helper.exe.log");
  EXPECT_TRUE(std::regex_match(Lines[0], std::regex(std::string("^") + kStamp + " main: started$"))) << Lines[0];
  EXPECT_TRUE(std::regex_match(Lines[1], std::regex(std::string("^") + kStamp + " scan thread: still logging at exit$")))
      << Lines[1];
}

TEST_F(LoggerTest, ExceptionsTheSystemRaisesAndHandlesItselfAreNotLogged) {
  EnableLog();
  InitExceptionLog();
  OutputDebugStringW(L"for a debugger");  // raised and handled inside the system DLL
  // A fault the system DLL raises and handles itself (a null pointer it would refuse
  // without reading, so an address in the never-mapped first page).
  EXPECT_TRUE(IsBadReadPtr(reinterpret_cast<const void*>(0x10), 1));
  try {
    throw std::runtime_error("the only one");  // passes the vectored handler as well
  } catch (const std::exception&) {
  }
  int Records = 0;
  for (const std::string& Line : LogLines())
    if (Line.rfind("Exception ", 0) == 0) ++Records;
  EXPECT_EQ(Records, 1) << ReadFileBytes(GetLogFileName());
}

}  // namespace
