#include <gtest/gtest.h>

#include <stdexcept>

#include "system/Privileges.h"
#include "system/Wow64.h"
#include "win/Token.h"

namespace {

const wchar_t kBackup[] = L"SeBackupPrivilege";
const wchar_t kRestore[] = L"SeRestorePrivilege";

bool IsEnabledNow(const wchar_t* Name) {
  NWindows::CAccessToken Token;
  EXPECT_TRUE(Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY));
  return Token.IsPrivilegeEnabled(Name);
}

class PrivilegesTest : public ::testing::Test {
protected:
  // Each test starts and ends with both privileges off.
  void SetUp() override { SwitchOff(); }
  void TearDown() override { SwitchOff(); }
  static void SwitchOff() {
    bool Was;
    for (const wchar_t* Name : {kBackup, kRestore}) ASSERT_EQ(EnablePrivilege(Name, false, Was), 0u);
  }
};

}  // namespace

TEST_F(PrivilegesTest, EnableReportsThePreviousState) {
  bool Was = true;
  ASSERT_EQ(EnablePrivilege(kBackup, true, Was), 0u);
  EXPECT_FALSE(Was);
  EXPECT_TRUE(IsEnabledNow(kBackup));
  EXPECT_FALSE(IsEnabledNow(kRestore));
  // Already on: the caller learns not to switch it off afterwards.
  ASSERT_EQ(EnablePrivilege(kBackup, true, Was), 0u);
  EXPECT_TRUE(Was);
  ASSERT_EQ(EnablePrivilege(kBackup, false, Was), 0u);
  EXPECT_TRUE(Was);
  EXPECT_FALSE(IsEnabledNow(kBackup));
}

TEST_F(PrivilegesTest, UnknownPrivilegeFails) {
  bool Was = false;
  EXPECT_EQ(EnablePrivilege(L"SeNoSuchPrivilege", true, Was), static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
  EXPECT_TRUE(Was);
}

TEST_F(PrivilegesTest, PrivilegeNotHeldIsAFailure) {
  // No account, administrators included, holds the right to create tokens: the system
  // "succeeds" without enabling anything.
  const wchar_t kNotHeld[] = L"SeCreateTokenPrivilege";
  bool Was = false;
  EXPECT_EQ(EnablePrivilege(kNotHeld, true, Was), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
  EXPECT_TRUE(Was);  // nothing changed, so nothing to switch back
  EXPECT_FALSE(IsEnabledNow(kNotHeld));
  NWindows::CPrivilegeScope Scope(kNotHeld);
  EXPECT_FALSE(Scope.IsEnabled());
  EXPECT_EQ(Scope.Result(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
}

TEST(AccessToken, UserSid) {
  NWindows::CAccessToken Token;
  ASSERT_TRUE(Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY));
  std::vector<BYTE> Sid;
  ASSERT_TRUE(Token.GetUserSid(Sid));
  EXPECT_TRUE(IsValidSid(Sid.data()));
  EXPECT_EQ(GetLengthSid(Sid.data()), Sid.size());
}

TEST_F(PrivilegesTest, ScopePutsThePrivilegeBack) {
  {
    NWindows::CPrivilegeScope Scope(kBackup);
    EXPECT_TRUE(Scope.IsEnabled());
    EXPECT_TRUE(IsEnabledNow(kBackup));
    {
      NWindows::CPrivilegeScope Inner(kBackup);
      EXPECT_TRUE(Inner.IsEnabled());
    }
    EXPECT_TRUE(IsEnabledNow(kBackup));  // the inner scope found it on and left it on
  }
  EXPECT_FALSE(IsEnabledNow(kBackup));

  // Also when the work ends with an exception.
  try {
    NWindows::CPrivilegeScope Scope(kRestore);
    ASSERT_TRUE(IsEnabledNow(kRestore));
    throw std::runtime_error("work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(IsEnabledNow(kRestore));

  // A privilege that was on before stays on.
  bool Was;
  ASSERT_EQ(EnablePrivilege(kBackup, true, Was), 0u);
  { NWindows::CPrivilegeScope Scope(kBackup); }
  EXPECT_TRUE(IsEnabledNow(kBackup));
}

TEST(PrivilegeScope, FailureLeavesNothingToPutBack) {
  NWindows::CPrivilegeScope Scope(L"SeNoSuchPrivilege");
  EXPECT_FALSE(Scope.IsEnabled());
  EXPECT_EQ(Scope.Result(), static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
}

TEST(Wow64, RedirectionHelpers) {
  // Whether the system redirects this process or not, the two calls pair up: when the
  // switch-off worked, the switch-back works with the value it gave.
  BOOL Wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &Wow64);
  void* Old = reinterpret_cast<void*>(1);
  bool Disabled = DisableWow64FsRedirection(Old);
  if (!Wow64) {
    EXPECT_FALSE(Disabled) << "a native process has no redirection to switch off";
  }
  if (Disabled) {
    EXPECT_TRUE(RevertWow64FsRedirection(Old));
  }
  {
    TWow64RedirectionOff Off;
    EXPECT_EQ(Off.Disabled(), Disabled);
    EXPECT_NE(GetFileAttributesW(L"C:\\windows\\system32\\kernel32.dll"), INVALID_FILE_ATTRIBUTES);
  }
}
