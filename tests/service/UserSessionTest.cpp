#include <gtest/gtest.h>

#include "base/Logger.h"
#include "service/UserSession.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "win/Token.h"

using namespace vnktest;

TEST(UserSession, StartsTheProgramAsTheSessionUser) {
  TStandInFolder StandIn(L"With Blanks");
  ASSERT_TRUE(StandIn.Ready());
  // The quotes keep a path with a blank in it together as the program's name.
  ASSERT_EQ(RunInUserSession(L"\"" + StandIn.Program() + L"\" -scan_schedule"), static_cast<DWORD>(ERROR_SUCCESS));
  // The call can return before the new process has written its record.
  ASSERT_TRUE(WaitUntil([&] { return !StandIn.Starts().empty(); }));
  EXPECT_EQ(StandIn.Starts(), (std::vector<std::string>{"-scan_schedule"}));
}

TEST(UserSession, NoEnvironmentNoStart) {
  TTempDataFolder Data;
  TStandInFolder StandIn;
  ASSERT_TRUE(StandIn.Ready());
  // A token the environment cannot be read from.
  NWindows::CAccessToken Token;
  // Without TOKEN_QUERY, CreateEnvironmentBlock is refused.
  ASSERT_TRUE(Token.OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY));
  // Logging is on only around the call, so the line counted below comes from it.
  InitLog(true);
  DWORD Result = StartAsUser(Token.Get(), L"\"" + StandIn.Program() + L"\" -update");
  InitLog(false);
  EXPECT_NE(Result, static_cast<DWORD>(ERROR_SUCCESS));
  auto Lines = SplitLines(ReadFileBytes(GetLogFileName()));
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_NE(Lines[0].find("RunInUserSession: CreateEnvironmentBlock failed Error "), std::string::npos) << Lines[0];
}

TEST(UserSession, AProgramThatCannotStartIsAFailure) {
  TTempDataFolder Data;
  // Only the file is missing, not its folder, so Windows reports 2 (file not found) rather than 3
  // (path not found).
  const std::wstring Missing = Data.Path() + L"Varnokel.exe";
  ASSERT_FALSE(FileExists(Missing));
  InitLog(true);
  DWORD Result = RunInUserSession(L"\"" + Missing + L"\" -scan_schedule");
  InitLog(false);
  EXPECT_EQ(Result, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  auto Lines = SplitLines(ReadFileBytes(GetLogFileName()));
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_NE(Lines[0].find("RunInUserSession: CreateProcessAsUserW failed Error 2: "), std::string::npos) << Lines[0];
}
