/*
 * Makes links, foreign owners and registry links for tests, and checks through the system that
 * each change really took effect. File links and, where needed, owners are changed by Unix scripts
 * that give no exit code to wait for, so the code polls for the visible result instead. The two
 * classes remember what they turned and undo it on destruction. Folder identities are compared so
 * that a folder made anew can be told from the removed one.
 */
#include "LinkFixture.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TestSupport.h"
#include "base/OpenedItself.h"
#include "base/TrustedOwner.h"
#include "win/Handle.h"
#include "win/RegKey.h"
#include "win/Token.h"

namespace vnktest {

const wchar_t kLinkedToolbar[] = L"C:\\VarnokelTestLinks\\ToolbarX\\";

void AssertToolbarLinks() {
  const std::wstring Root = kLinkedToolbar;
  for (const wchar_t* Link : {L"link", L"loop"}) {
    const DWORD Attributes = GetFileAttributesW((Root + Link).c_str());
    ASSERT_NE(Attributes, INVALID_FILE_ATTRIBUTES) << "the link fixture (areas_link_fixture) is missing: " << Narrow(Link);
    ASSERT_NE(Attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << Narrow(Link);
  }
  // These paths run through the links, so they exist only if the links lead to the expected
  // folders.
  ASSERT_NE(GetFileAttributesW((Root + L"link\\precious.doc").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_NE(GetFileAttributesW((Root + L"loop\\ToolbarX\\a.dll").c_str()), INVALID_FILE_ATTRIBUTES);
}

namespace {

// Runs the Unix program Script of tests/support with the prefix, PATH (and TARGET), both
// on drive C:, and waits until Done holds: Wine starts a Unix program without a process
// to wait for.
void RunOnUnixSide(const wchar_t* Script, const std::wstring& Path, const std::wstring* Target,
                   const std::function<bool()>& Done) {
  wchar_t Prefix[MAX_PATH];
  const DWORD Length = GetEnvironmentVariableW(L"WINEPREFIX", Prefix, MAX_PATH);
  // The call returns 0 for a missing variable, and the needed size when the buffer is too small.
  ASSERT_TRUE(Length > 0 && Length < MAX_PATH) << "the test runs without WINEPREFIX";
  const auto OnDriveC = [](const std::wstring& P) {
    std::wstring Rel = P.substr(3);
    while (!Rel.empty() && Rel.back() == L'\\') Rel.pop_back();
    for (wchar_t& C : Rel)
      if (C == L'\\') C = L'/';
    return L" \"" + Rel + L"\"";
  };
  ASSERT_EQ(_wcsnicmp(Path.c_str(), L"C:\\", 3), 0) << Narrow(Path);
  std::wstring Command = L"\"" + EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\support\\" + Script + L"\" \"" +
                         std::wstring(Prefix, Length) + L"\"" + OnDriveC(Path);
  if (Target) {
    ASSERT_EQ(_wcsnicmp(Target->c_str(), L"C:\\", 3), 0) << Narrow(*Target);
    Command += OnDriveC(*Target);
  }
  STARTUPINFOW Startup{sizeof(Startup)};
  PROCESS_INFORMATION Process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer.
  ASSERT_TRUE(CreateProcessW(nullptr, &Command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process))
      << Narrow(Script) << " cannot be started: " << GetLastError();
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  // Success is judged by Done alone, since the process handle says nothing about the script.
  ASSERT_TRUE(WaitUntil(Done, 10000)) << Narrow(Script) << " did not change " << Narrow(Path);
}

// Whether the owner of the file or folder at Path is one the elevated copy trusts; an
// owner that cannot be read fails the test.
bool OwnerTrusted(const std::wstring& Path) {
  // Backup semantics are needed to open a folder, and the reparse flag reads the owner of a link
  // itself, not of its target.
  NWindows::CHandle Entry(CreateFileW(Path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
  // Starts as true so that an unreadable owner is not mistaken for one that was given away.
  bool Trusted = true;
  EXPECT_TRUE(Entry.IsValid() && ReadOwnerTrust(Entry, Trusted) == ERROR_SUCCESS) << Narrow(Path);
  return Trusted;
}

}  // namespace

TTurnedLink::~TTurnedLink() {
  // The path is empty when Turn was not called or stopped before running the script, so there is
  // nothing to undo.
  if (FPath.empty()) return;
  RunOnUnixSide(L"turn-link.sh", FPath, nullptr, [this] { return FinalPathOf(FPath) != FTarget; });
}

void TTurnedLink::Turn(const std::wstring& Path, const std::wstring& Target) {
  // The final path is what the link is later compared with, so a Target that itself runs through
  // links still matches.
  FTarget = FinalPathOf(Target);
  ASSERT_FALSE(FTarget.empty()) << Narrow(Target);
  // Set before the script runs, so the destructor undoes the link even if the wait below fails.
  FPath = Path;
  RunOnUnixSide(L"turn-link.sh", Path, &Target, [this] { return FinalPathOf(FPath) == FTarget; });
}

NWindows::CFileIdentity FolderIdentity(const std::wstring& Path) {
  NWindows::CFileEntry Folder;
  NWindows::CFileIdentity Identity;
  EXPECT_TRUE(Folder.OpenPath(Path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) ==
                  ERROR_SUCCESS &&
              Folder.ReadIdentity(Identity))
      << Narrow(Path);
  return Identity;
}

// If the old number is 7 and the new folder gets 7 too, that folder is renamed to "<Path>.taken0"
// and keeps 7 occupied, so the next one must get another. Ten folders may be set aside; an
// eleventh match fails the test.
void MakeFolderAnew(const std::wstring& Path, const NWindows::CFileIdentity& Old) {
  std::vector<std::wstring> Aside;
  for (;;) {
    ASSERT_TRUE(CreateDirectoryW(Path.c_str(), nullptr)) << Narrow(Path) << " " << GetLastError();
    if (FolderIdentity(Path) != Old) break;
    ASSERT_LT(Aside.size(), 10u) << "the removed folder's number comes back every time";
    Aside.push_back(Path + L".taken" + std::to_wstring(Aside.size()));
    ASSERT_TRUE(MoveFileW(Path.c_str(), Aside.back().c_str()));
  }
  // Removed only now: freeing the number earlier would let the next folder get it again.
  for (const std::wstring& Taken : Aside) RemoveDirectoryW(Taken.c_str());
}

void GiveToAnotherUser(const std::wstring& Path) {
  // Without a trusted owner at the start, the check at the end would prove nothing.
  ASSERT_TRUE(OwnerTrusted(Path)) << "made by the test's own user: " << Narrow(Path);
  PSID Other = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-21-1-2-3-1001", &Other));
  {
    // Any owner may be set with the right to restore files.
    NWindows::CPrivilegeScope Restore(L"SeRestorePrivilege");
    // The result is not tested here, because the owner read back below decides whether the script
    // is needed.
    SetNamedSecurityInfoW(const_cast<wchar_t*>(Path.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, Other,
                          nullptr, nullptr, nullptr);
  }
  LocalFree(Other);
  if (OwnerTrusted(Path))
    ASSERT_NO_FATAL_FAILURE(RunOnUnixSide(L"give-away.sh", Path, nullptr, [&] { return !OwnerTrusted(Path); }));
}

TTurnedKey::~TTurnedKey() {
  NWindows::CKey Link;
  // Opening with REG_OPTION_OPEN_LINK reaches the link key; without it the deletion would hit the
  // target.
  if (FRoot && Link.Open(FRoot, FSubKey, DELETE, REG_OPTION_OPEN_LINK) == ERROR_SUCCESS) Link.DeleteSelf();
}

void TTurnedKey::Turn(HKEY Root, const std::wstring& SubKey, const std::wstring& Target) {
  NWindows::CKey To, Link;
  ASSERT_EQ(To.Open(Root, Target, KEY_READ), ERROR_SUCCESS) << Narrow(Target);
  // The name is read from the opened key because a link value needs the target's full name, not
  // one relative to Root.
  const std::wstring TargetName = To.FullName();
  ASSERT_FALSE(TargetName.empty());
  // No link below it yet: the system's own tree deletion is safe here.
  const LONG Deleted = RegDeleteTreeW(Root, SubKey.c_str());
  ASSERT_TRUE(Deleted == ERROR_SUCCESS || Deleted == ERROR_FILE_NOT_FOUND) << Deleted;
  // The name must be free, since the create-link option works only on a newly made key.
  RegDeleteKeyW(Root, SubKey.c_str());
  // Recorded before the link is made, so the destructor also cleans up after a failed assertion
  // further down.
  FRoot = Root;
  FSubKey = SubKey;
  DWORD Disposition = 0;
  ASSERT_EQ(Link.Create(Root, SubKey, KEY_ALL_ACCESS | KEY_CREATE_LINK, &Disposition,
                        REG_OPTION_NON_VOLATILE | REG_OPTION_CREATE_LINK),
            ERROR_SUCCESS);
  // The link's data carries no terminating null: a name of 10 characters is stored as 20 bytes.
  ASSERT_EQ(Link.SetValue(L"SymbolicLinkValue", REG_LINK, TargetName.data(),
                          static_cast<DWORD>(TargetName.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
  NWindows::CKey Through;
  // Opened without the link option, so the system follows the link and the name read is the
  // target's.
  ASSERT_EQ(Through.Open(Root, SubKey, KEY_READ), ERROR_SUCCESS);
  ASSERT_EQ(_wcsicmp(Through.FullName().c_str(), TargetName.c_str()), 0) << "the key leads to its target";
}

}  // namespace vnktest
