// Whose files the product takes as its own where every user may write: a list the
// elevated copy carries out, a left-over a start renames in.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "TestSupport.h"
#include "base/TrustedOwner.h"
#include "win/Handle.h"
#include "win/Token.h"

using namespace vnktest;

namespace {

// Wine keeps no owner set on a file (it reports the running user for every file), so
// the refusal of another user's file is shown through the decision it rests on. Both
// forms, with and without the session's user, trust the same system accounts.
TEST(TrustedOwner, OnlyTheUserTheSessionsUserAdministratorsSystemAndTheInstallerServiceAreTrusted) {
  NWindows::CAccessToken Token;
  std::vector<BYTE> Self;
  ASSERT_TRUE(Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) && Token.GetUserSid(Self));
  EXPECT_TRUE(IsTrustedOwner(Self.data()));
  EXPECT_TRUE(IsTrustedOwnerButSessionUser(Self.data()));
  const std::pair<const wchar_t*, bool> Cases[] = {
      {L"S-1-5-32-544", true},   // Administrators
      {L"S-1-5-18", true},       // SYSTEM
      {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},  // TrustedInstaller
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
    EXPECT_EQ(IsTrustedOwnerButSessionUser(Sid), C.second) << Narrow(C.first);
    LocalFree(Sid);
  }
  EXPECT_FALSE(IsTrustedOwner(nullptr));
  EXPECT_FALSE(IsTrustedOwnerButSessionUser(nullptr));
}

// A file this process made is its own, read through a handle that may read its owner;
// one that may not is no proof.
TEST(TrustedOwner, AFileThisProcessMadeIsTrustedThroughAHandleThatReadsItsOwner) {
  TTempFolder Dir;
  const std::wstring Path = Dir.Path() + L"made.txt";
  WriteFileBytes(Path, "x");
  NWindows::CHandle Readable(CreateFileW(Path.c_str(), READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Readable);
  EXPECT_TRUE(HasTrustedOwner(Readable));
  NWindows::CHandle Blind(
      CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Blind);
  EXPECT_FALSE(HasTrustedOwner(Blind));
}

}  // namespace
