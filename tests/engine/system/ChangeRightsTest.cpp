// Who may change what a path names: the judgement of one folder's access list, on the
// access lists Windows gives its folders and on those another user could set, and the
// judgement of a held place whose folders' access lists were set and read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "TestSupport.h"
#include "system/ChangeRights.h"
#include "system/FolderChain.h"
#include "win/SecurityDescriptor.h"
#include "win/Token.h"

using namespace vnktest;

namespace {

std::wstring SelfSid() {
  NWindows::CAccessToken Token;
  std::vector<BYTE> Sid;
  LPWSTR Text = nullptr;
  if (!Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) || !Token.GetUserSid(Sid) ||
      !ConvertSidToStringSidW(Sid.data(), &Text))
    return std::wstring();
  const std::wstring Result = Text;
  LocalFree(Text);
  return Result;
}

const wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

}  // namespace

TEST(ChangeRights, OnlyTheTrustedMayRemoveOrRenameWhatAPathNames) {
  const std::wstring Self = SelfSid();
  ASSERT_FALSE(Self.empty());
  const std::wstring Ti = kTrustedInstaller;
  // The drive root as Windows sets it up: authenticated users may make folders in it
  // (on the root alone) and change what they make in it (inherited only).
  const std::wstring WindowsRoot = L"O:" + Ti +
                                   L"G:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;GA;;;CO)(A;OICI;0x1200a9;;;BU)"
                                   L"(A;CI;LC;;;AU)(A;OICIIO;SDGXGWGR;;;AU)";
  const struct {
    const char* Name;
    std::wstring Sddl;
    bool HoldsLastName;
    bool OthersMayChange;
  } Cases[] = {
      {"administrators and the system only", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", false,
       false},
      {"administrators and the system only, holding the last name",
       L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", true, false},
      {"the installer service's folder", L"O:" + Ti + L"D:P(A;;FA;;;" + Ti + L")(A;;0x1301bf;;;SY)(A;;0x1301bf;;;BA)",
       true, false},
      {"the user's own folder", L"O:" + Self + L"D:P(A;OICI;FA;;;" + Self + L")(A;OICI;FA;;;SY)", true, false},
      {"the drive root above the last name", WindowsRoot, false, false},
      {"the drive root holding the last name", WindowsRoot, true, true},
      {"owned by another user", L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;SY)(A;;FA;;;BA)", false, true},
      {"no DACL", L"O:BA", false, true},
      {"everyone may delete it", L"O:BAD:P(A;;FA;;;BA)(A;;SD;;;WD)", false, true},
      {"users may delete what is in it", L"O:BAD:P(A;;FA;;;BA)(A;;0x40;;;BU)", false, true},
      {"users may rewrite its access list", L"O:BAD:P(A;;FA;;;BA)(A;;WD;;;BU)", false, true},
      {"users may take it over", L"O:BAD:P(A;;FA;;;BA)(A;;WO;;;BU)", false, true},
      {"users may do everything (generic)", L"O:BAD:P(A;;FA;;;BA)(A;;GA;;;BU)", false, true},
      {"users may add files, above the last name", L"O:BAD:P(A;;FA;;;BA)(A;;0x2;;;BU)", false, false},
      {"users may add files, holding the last name", L"O:BAD:P(A;;FA;;;BA)(A;;0x2;;;BU)", true, true},
      {"users may write (generic), holding the last name", L"O:BAD:P(A;;FA;;;BA)(A;;GW;;;BU)", true, true},
      {"users may change only what is made in it later", L"O:BAD:P(A;;FA;;;BA)(A;OICIIO;FA;;;BU)", true, false},
      {"a denial before an allow is not weighed", L"O:BAD:P(D;;FA;;;WD)(A;;FA;;;BA)(A;;SD;;;WD)", false, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    NWindows::CSddlSecurityDescriptor Descriptor;
    ASSERT_TRUE(Descriptor.FromString(C.Sddl)) << Narrow(C.Sddl);
    EXPECT_EQ(LetsOthersChange(Descriptor.Get(), C.HoldsLastName), C.OthersMayChange);
  }
  // A NULL DACL lets everyone do everything (made by hand: not every SDDL reader makes
  // one of "D:NO_ACCESS_CONTROL").
  NWindows::CSddlSecurityDescriptor Owned;
  ASSERT_TRUE(Owned.FromString(L"O:BA"));
  PSID Owner = nullptr;
  BOOL Defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(Owned.Get(), &Owner, &Defaulted));
  SECURITY_DESCRIPTOR NullDacl;
  ASSERT_TRUE(InitializeSecurityDescriptor(&NullDacl, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorOwner(&NullDacl, Owner, FALSE) &&
              SetSecurityDescriptorDacl(&NullDacl, TRUE, nullptr, FALSE));
  EXPECT_TRUE(LetsOthersChange(&NullDacl, false)) << "a NULL DACL";
}

// The place of a held file with its folders' access lists set and read back: one that
// lets everyone change a folder of it, beside one that only administrators change.
TEST(ChangeRights, APlaceIsOnlyTheTrustedsWhenEveryFolderOfItIs) {
  TTempFolder Work;
  const std::wstring Open = Work.Path() + L"open", Shut = Work.Path() + L"shut";
  ASSERT_TRUE(MakeFolderWithAccess(Open, true));
  ASSERT_TRUE(MakeFolderWithAccess(Shut, false));
  for (const std::wstring& Inner : {Open + L"\\inner", Shut + L"\\inner"})
    ASSERT_TRUE(CreateDirectoryW(Inner.c_str(), nullptr)) << Narrow(Inner);

  const struct {
    const char* Name;
    std::wstring Folder;
    bool Trusted;
  } Cases[] = {
      {"the open folder itself", Open, false},
      {"a folder inside the open one", Open + L"\\inner", false},
      {"the folder only administrators change", Shut, true},
      {"a folder inside that one", Shut + L"\\inner", true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFolderChain Place;
    ASSERT_EQ(Place.Open(C.Folder), ERROR_SUCCESS);
    EXPECT_EQ(OnlyTrustedMayChange(Place), C.Trusted);
  }
  EXPECT_FALSE(OnlyTrustedMayChange(TFolderChain())) << "a place not held";

  // A move at the next start, from a folder into another: both must be the trusted's.
  const struct {
    const char* Name;
    std::wstring From, To;
    bool May;
  } Moves[] = {
      {"between folders only administrators change", Shut + L"\\inner", Shut, true},
      {"from a folder everyone may change", Open + L"\\inner", Shut, false},
      {"into a folder everyone may change", Shut + L"\\inner", Open + L"\\inner", false},
      {"into a folder that is not there", Shut, Shut + L"\\missing", false},
  };
  for (const auto& M : Moves) {
    SCOPED_TRACE(M.Name);
    EXPECT_EQ(MayMoveAtRestart(M.From, M.To), M.May);
  }
}
