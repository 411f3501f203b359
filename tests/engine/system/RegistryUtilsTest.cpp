/*
 * Exercises the registry helpers on real keys under a temporary subtree: root key names,
 * emptiness, and the granting and restoring of access. The access tests share a fixture that
 * creates one key holding a value and records its DACL as a string. Most then lock that key with
 * an empty list, grant access through SetKeyAccess, CKeyAccessScope or WithKeyAccess, and compare
 * DaclOf with the list that should be back.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestSupport.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"
#include "win/Token.h"

using namespace vnktest;

TEST(RootKeyNames, BothDirections) {
  const std::pair<HKEY, const wchar_t*> Roots[] = {
      {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"},         {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
      {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"},       {HKEY_USERS, L"HKEY_USERS"},
      {HKEY_PERFORMANCE_DATA, L"HKEY_PERFORMANCE_DATA"}, {HKEY_CURRENT_CONFIG, L"HKEY_CURRENT_CONFIG"},
      {HKEY_DYN_DATA, L"HKEY_DYN_DATA"}};
  for (auto& R : Roots) {
    EXPECT_EQ(RootKeyToName(R.first), R.second);
    EXPECT_EQ(NameToRootKey(R.second), R.first);
  }
  // Outside the table: no name, and unknown names fall back to the current user.
  const ULONG_PTR Others[] = {0, 0x7FFFFFFF, 0x80000007, 0x80000050 /* HKEY_PERFORMANCE_TEXT */};
  // 0x7FFFFFFF and 0x80000007 lie directly on either side of the predefined run 0x80000000 to
  // 0x80000006, so an off-by-one in the range would show here.
  for (ULONG_PTR Other : Others)
    EXPECT_EQ(RootKeyToName(reinterpret_cast<HKEY>(Other)), L"");
  // Names match exactly: lower case, an abbreviation and a trailing blank all miss. A caller
  // cannot tell such a miss from a real HKEY_CURRENT_USER.
  for (const wchar_t* Name : {L"hkey_local_machine", L"", L"HKLM", L"HKEY_LOCAL_MACHINE "})
    EXPECT_EQ(NameToRootKey(Name), HKEY_CURRENT_USER) << Narrow(Name);
}

TEST(IsKeyEmpty, Cases) {
  TTempRegKey Reg;
  NWindows::CKey Key;
  const std::wstring Base = Reg.Path() + L"\\";
  ASSERT_EQ(Key.Create(Reg.Root(), Base + L"empty"), ERROR_SUCCESS);
  ASSERT_EQ(Key.Create(Reg.Root(), Base + L"value"), ERROR_SUCCESS);
  // One Key object serves all cases, so a value goes to the key created last, here "value".
  Key.SetDword(L"Start", 2);
  ASSERT_EQ(Key.Create(Reg.Root(), Base + L"default"), ERROR_SUCCESS);
  Key.SetString(L"", L"");  // a set default value, even an empty one
  // Makes both levels in one call: "parent" then has a subkey but no value, and "child" is an
  // empty leaf.
  ASSERT_EQ(Key.Create(Reg.Root(), Base + L"parent\\child"), ERROR_SUCCESS);
  Key.Close();
  struct {
    const wchar_t* Name;
    bool Empty;
  } Cases[] = {{L"empty", true}, {L"value", false}, {L"default", false}, {L"parent", false}, {L"parent\\child", true},
               {L"missing", false}};
  // False also comes back for a missing key, so it does not prove that the key exists.
  for (auto& C : Cases) EXPECT_EQ(IsKeyEmpty(Reg.Root(), Base + C.Name), C.Empty) << Narrow(C.Name);
}

namespace {

// The DACL of a loosened key: one entry, everything, for this process's user.
std::string LoosenedDacl() {
  NWindows::CAccessToken Token;
  std::vector<BYTE> Sid;
  // EXPECT, because the ASSERT macros return without a value and do not compile in a function that
  // returns a string.
  EXPECT_TRUE(Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) && Token.GetUserSid(Sid));
  // DWORD elements give the alignment an ACL needs. The 256 bytes are ample: 8 for the ACL header,
  // 8 for the ACE before its SID, and at most 68 for the SID.
  std::vector<DWORD> Buf(64);
  PACL Acl = reinterpret_cast<PACL>(Buf.data());
  InitializeAcl(Acl, static_cast<DWORD>(Buf.size() * sizeof(DWORD)), ACL_REVISION);
  AddAccessAllowedAce(Acl, ACL_REVISION, KEY_ALL_ACCESS, Sid.data());
  void* Ace = nullptr;
  GetAce(Acl, 0, &Ace);
  // The ACE goes in as raw bytes, header and SID included, so a different mask, inheritance flag
  // or user makes the comparison fail.
  return "dacl:" + std::string(static_cast<const char*>(Ace), static_cast<const ACE_HEADER*>(Ace)->AceSize) + ":1";
}

class KeyAccessTest : public ::testing::Test {
protected:
  void SetUp() override {
    NWindows::CKey Key;
    ASSERT_EQ(Key.Create(Reg.Root(), Locked), ERROR_SUCCESS);
    ASSERT_EQ(Key.SetDword(L"Start", 2), ERROR_SUCCESS);
    Key.Close();
    // Read before a test touches the list, as the reference for a complete restore.
    Original = DaclOf(Reg.Root(), Locked);
  }
  void TearDown() override {
    // A NULL DACL, so the temporary subtree can be removed whatever a test left.
    SetDacl(Reg.Root(), Locked, nullptr);
  }
  // An empty DACL: nobody is granted anything.
  void LockKey() {
    // The bare header is enough room since no ACE follows. Unlike a NULL DACL, which lets everyone
    // in, this list denies by having no entries; Windows still lets the key's owner read and
    // rewrite it.
    ACL Empty;
    ASSERT_TRUE(InitializeAcl(&Empty, sizeof(Empty), ACL_REVISION));
    ASSERT_EQ(SetDacl(Reg.Root(), Locked, &Empty), ERROR_SUCCESS);
    ASSERT_EQ(DaclOf(Reg.Root(), Locked), "dacl::0");
  }

  TTempRegKey Reg;
  // Must stay below Reg: members are initialised in order of declaration, and this one calls
  // Reg.Path().
  const std::wstring Locked = Reg.Path() + L"\\locked";
  std::string Original;
};

}  // namespace

TEST_F(KeyAccessTest, GrantAndRestoreAnEmptyDacl) {
  LockKey();
  {
    NWindows::CKey Key;
    // Proves that the lock bites; otherwise the successful open after the grant would show
    // nothing.
    EXPECT_EQ(Key.Open(Reg.Root(), Locked, KEY_SET_VALUE), ERROR_ACCESS_DENIED);
  }
  TSavedKeySecurity Saved;
  ASSERT_TRUE(SetKeyAccess(Reg.Root(), Locked, true, Saved));
  ASSERT_TRUE(Saved);
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), LoosenedDacl());
  // The loosened key can be changed.
  NWindows::CKey Key;
  ASSERT_EQ(Key.Open(Reg.Root(), Locked, KEY_ALL_ACCESS), ERROR_SUCCESS);
  EXPECT_EQ(Key.DeleteValue(L"Start"), ERROR_SUCCESS);
  Key.Close();

  EXPECT_TRUE(SetKeyAccess(Reg.Root(), Locked, false, Saved));
  EXPECT_FALSE(Saved);
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), "dacl::0");
  EXPECT_FALSE(SetKeyAccess(Reg.Root(), Locked, false, Saved));  // nothing held any more
}

TEST_F(KeyAccessTest, GrantAndRestoreAnOrdinaryDacl) {
  // Two failed reads would compare equal at the end, so the reference must be a real list.
  ASSERT_NE(Original, "unreadable");
  TSavedKeySecurity Saved;
  ASSERT_TRUE(SetKeyAccess(Reg.Root(), Locked, true, Saved));
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), LoosenedDacl());
  EXPECT_TRUE(SetKeyAccess(Reg.Root(), Locked, false, Saved));
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), Original);
}

TEST_F(KeyAccessTest, RestoreWithoutGrantChangesNothing) {
  LockKey();
  TSavedKeySecurity Saved;
  EXPECT_FALSE(SetKeyAccess(Reg.Root(), Locked, false, Saved));
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), "dacl::0");
}

TEST_F(KeyAccessTest, MissingKeyHoldsNothing) {
  TSavedKeySecurity Saved;
  // A failed grant must leave the holder empty, or its end would try to restore a list it never
  // saved.
  EXPECT_FALSE(SetKeyAccess(Reg.Root(), Reg.Path() + L"\\missing", true, Saved));
  EXPECT_FALSE(Saved);
}

TEST_F(KeyAccessTest, SecondGrantIntoOneHolderIsRefused) {
  LockKey();
  TSavedKeySecurity Saved;
  ASSERT_TRUE(SetKeyAccess(Reg.Root(), Locked, true, Saved));
  // Saving again would keep the loosened list in place of the original.
  EXPECT_FALSE(SetKeyAccess(Reg.Root(), Locked, true, Saved));
  // The refused call must not have disturbed the list saved by the first one.
  EXPECT_TRUE(SetKeyAccess(Reg.Root(), Locked, false, Saved));
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), "dacl::0");
}

TEST_F(KeyAccessTest, PutBackOnEveryPath) {
  LockKey();
  // The holder goes away without a restore call: its end puts the list back.
  {
    TSavedKeySecurity Saved;
    ASSERT_TRUE(SetKeyAccess(Reg.Root(), Locked, true, Saved));
  }
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), "dacl::0");
  // The change in between throws.
  try {
    // The scope grants in its constructor; stack unwinding destroys it before the handler is
    // entered, which restores the list.
    NWindows::CKeyAccessScope Scope(Reg.Root(), Locked);
    ASSERT_TRUE(Scope.IsGranted());
    EXPECT_EQ(DaclOf(Reg.Root(), Locked), LoosenedDacl());
    throw std::runtime_error("change failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), "dacl::0");
}

TEST_F(KeyAccessTest, KeyDeletedMeanwhile) {
  // A tree is loosened key by key and then deleted: the restore fails quietly and
  // still releases what it held.
  TSavedKeySecurity Saved;
  ASSERT_TRUE(SetKeyAccess(Reg.Root(), Locked, true, Saved));
  // RegDeleteKeyW needs a key without subkeys, which this one is. TearDown later finds the key
  // gone and ignores the result of SetDacl.
  ASSERT_EQ(RegDeleteKeyW(Reg.Root(), Locked.c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(SetKeyAccess(Reg.Root(), Locked, false, Saved));
  EXPECT_FALSE(Saved);
}

TEST_F(KeyAccessTest, ChangeIsRunAgainWithTheAccessLoosenedOnlyWhenDenied) {
  // Opens the key afresh on each run, because access is checked at the open: a handle from before
  // the grant would not gain rights.
  auto SetStart = [this] {
    NWindows::CKey Key;
    LONG Result = Key.Open(Reg.Root(), Locked, KEY_SET_VALUE);
    return Result == ERROR_SUCCESS ? Key.SetDword(L"Start", 3) : Result;
  };
  // Starts as true so that the false below must have been written by the call.
  bool Loosened = true;
  EXPECT_EQ(WithKeyAccess(Reg.Root(), Locked, SetStart, &Loosened), ERROR_SUCCESS);
  EXPECT_FALSE(Loosened);
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), Original);

  LockKey();
  EXPECT_EQ(WithKeyAccess(Reg.Root(), Locked, SetStart, &Loosened), ERROR_SUCCESS);
  EXPECT_TRUE(Loosened);
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), "dacl::0");
  // A change that throws on its second run still finds the access put back.
  int Runs = 0;
  // Run 1 gets ERROR_ACCESS_DENIED from the locked key, which triggers the grant; run 2 throws
  // while the access is loosened.
  EXPECT_THROW(WithKeyAccess(Reg.Root(), Locked,
                             [&]() -> LONG {
                               if (++Runs == 2) throw std::runtime_error("change failed");
                               return SetStart();
                             }),
               std::runtime_error);
  EXPECT_EQ(Runs, 2);
  EXPECT_EQ(DaclOf(Reg.Root(), Locked), "dacl::0");
}
