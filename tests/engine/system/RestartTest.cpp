/*
 * Checks the restart request with fakes for the prompt and the restart, so no box appears and the
 * machine stays up. The fakes record their arguments in Seen and return Answer and Accepted, which
 * a test sets before it calls AskForRestart. The second test needs the flag left set by the first.
 */
#include <gtest/gtest.h>

#include <string>

#include "system/Restart.h"
#include "win/Token.h"

namespace {

struct TSeen {
  int Prompts = 0;
  std::wstring Text, Caption;
  UINT Type = 0;
  int Restarts = 0;
  UINT Flags = 0;
  DWORD Reason = 0;
  bool PrivilegeOn = false;
} Seen;
// SetUp resets Seen but neither this nor Accepted, so a value carries over into the next test.
int Answer = IDNO;
BOOL Accepted = TRUE;

int WINAPI FakePrompt(HWND, LPCWSTR Text, LPCWSTR Caption, UINT Type) {
  ++Seen.Prompts;
  Seen.Text = Text;
  Seen.Caption = Caption;
  Seen.Type = Type;
  return Answer;
}

BOOL WINAPI FakeRestart(UINT Flags, DWORD Reason) {
  ++Seen.Restarts;
  Seen.Flags = Flags;
  Seen.Reason = Reason;
  NWindows::CAccessToken Token;
  // Sampled inside the call, since the privilege is expected back in its earlier state once
  // AskForRestart returns.
  Seen.PrivilegeOn = Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) &&
                     Token.IsPrivilegeEnabled(L"SeShutdownPrivilege");
  return Accepted;
}

bool ShutdownPrivilegeOn() {
  NWindows::CAccessToken Token;
  return Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) && Token.IsPrivilegeEnabled(L"SeShutdownPrivilege");
}

class RestartTest : public ::testing::Test {
protected:
  void SetUp() override {
    Seen = TSeen();
    SetRestartFuncs(FakePrompt, FakeRestart);
  }
  void TearDown() override { SetRestartFuncs(nullptr, nullptr); }
};

}  // namespace

// The flag is process-wide and never cleared: this test runs first and sets it.
TEST_F(RestartTest, AsksOnlyAfterTheFlagIsSet) {
  EXPECT_FALSE(NeedRestart());
  EXPECT_TRUE(AskForRestart());
  EXPECT_EQ(Seen.Prompts, 0);
  SetNeedRestart();
  EXPECT_TRUE(NeedRestart());
  Answer = IDNO;
  // Declining still gives true; the false tested below comes from a restart that was refused.
  EXPECT_TRUE(AskForRestart());
  EXPECT_EQ(Seen.Prompts, 1);
  EXPECT_EQ(Seen.Restarts, 0);
  EXPECT_EQ(Seen.Caption, L"Warning");
  EXPECT_EQ(Seen.Text,
            L"Varnokel needs to restart your computer to complete cleaning process. Please save all unsaved documents. "
            L"Are you ready for computer restart?");
  EXPECT_EQ(Seen.Type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
}

TEST_F(RestartTest, YesRequestsTheRestartWithThePrivilegeOnlyForTheRequest) {
  ASSERT_TRUE(NeedRestart());
  // Compared with the earlier state, not with false, as the process may already run with the
  // privilege on.
  bool WasOn = ShutdownPrivilegeOn();
  Answer = IDYES;
  for (BOOL Result : {TRUE, FALSE}) {
    Accepted = Result;
    EXPECT_EQ(AskForRestart(), Result != FALSE);
    EXPECT_EQ(Seen.Flags, static_cast<UINT>(EWX_REBOOT));  // never forced
    EXPECT_EQ(Seen.Reason, 0x40000u);
    EXPECT_TRUE(Seen.PrivilegeOn);
    EXPECT_EQ(ShutdownPrivilegeOn(), WasOn);
  }
  EXPECT_EQ(Seen.Restarts, 2);
}
