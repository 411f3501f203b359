// The owners whose things the elevated copy takes as made by its own side: the decision
// the checks of list files and of folders made anew on an undo's way rest on.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <utility>
#include <vector>

#include "TestSupport.h"
#include "system/TrustedOwner.h"
#include "win/Token.h"

using vnktest::Narrow;

TEST(TrustedOwner, OnlyTheUserTheSessionsUserAdministratorsAndSystemAreTrusted) {
  NWindows::CAccessToken Token;
  std::vector<BYTE> Self;
  ASSERT_TRUE(Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) && Token.GetUserSid(Self));
  EXPECT_TRUE(IsTrustedOwner(Self.data()));
  const std::pair<const wchar_t*, bool> Cases[] = {
      {L"S-1-5-32-544", true},   // Administrators
      {L"S-1-5-18", true},       // SYSTEM
      {L"S-1-5-32-546", false},  // Guests
      {L"S-1-5-32-545", false},  // Users
      {L"S-1-1-0", false},       // Everyone
      {L"S-1-5-7", false},       // Anonymous
      {L"S-1-5-21-1-2-3-1001", false},
  };
  for (const auto& C : Cases) {
    PSID Sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(C.first, &Sid));
    EXPECT_EQ(IsTrustedOwner(Sid), C.second) << Narrow(C.first);
    LocalFree(Sid);
  }
  EXPECT_FALSE(IsTrustedOwner(nullptr));
}
