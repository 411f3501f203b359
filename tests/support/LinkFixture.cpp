#include "LinkFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "base/OpenedItself.h"
#include "win/RegKey.h"

namespace vnktest {

const wchar_t kLinkedToolbar[] = L"C:\\VarnokelTestLinks\\ToolbarX\\";

void AssertToolbarLinks() {
  const std::wstring Root = kLinkedToolbar;
  for (const wchar_t* Link : {L"link", L"loop"}) {
    const DWORD Attributes = GetFileAttributesW((Root + Link).c_str());
    ASSERT_NE(Attributes, INVALID_FILE_ATTRIBUTES) << "the link fixture (areas_link_fixture) is missing: " << Narrow(Link);
    ASSERT_NE(Attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << Narrow(Link);
  }
  ASSERT_NE(GetFileAttributesW((Root + L"link\\precious.doc").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_NE(GetFileAttributesW((Root + L"loop\\ToolbarX\\a.dll").c_str()), INVALID_FILE_ATTRIBUTES);
}

namespace {

// Runs turn-link.sh with PATH (and TARGET), both on drive C:, and waits until Done holds:
// Wine starts a Unix program without a process to wait for.
void RunTurnLink(const std::wstring& Path, const std::wstring* Target, const std::function<bool()>& Done) {
  wchar_t Prefix[MAX_PATH];
  const DWORD Length = GetEnvironmentVariableW(L"WINEPREFIX", Prefix, MAX_PATH);
  ASSERT_TRUE(Length > 0 && Length < MAX_PATH) << "the test runs without WINEPREFIX";
  const auto OnDriveC = [](const std::wstring& P) {
    std::wstring Rel = P.substr(3);
    while (!Rel.empty() && Rel.back() == L'\\') Rel.pop_back();
    for (wchar_t& C : Rel)
      if (C == L'\\') C = L'/';
    return L" \"" + Rel + L"\"";
  };
  ASSERT_EQ(_wcsnicmp(Path.c_str(), L"C:\\", 3), 0) << Narrow(Path);
  std::wstring Command = L"\"" + EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\support\\turn-link.sh\" \"" +
                         std::wstring(Prefix, Length) + L"\"" + OnDriveC(Path);
  if (Target) {
    ASSERT_EQ(_wcsnicmp(Target->c_str(), L"C:\\", 3), 0) << Narrow(*Target);
    Command += OnDriveC(*Target);
  }
  STARTUPINFOW Startup{sizeof(Startup)};
  PROCESS_INFORMATION Process{};
  ASSERT_TRUE(CreateProcessW(nullptr, &Command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process))
      << "turn-link.sh cannot be started: " << GetLastError();
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  ASSERT_TRUE(WaitUntil(Done, 10000)) << "turn-link.sh did not turn " << Narrow(Path);
}

}  // namespace

TTurnedLink::~TTurnedLink() {
  if (FPath.empty()) return;
  RunTurnLink(FPath, nullptr, [this] { return FinalPathOf(FPath) != FTarget; });
}

void TTurnedLink::Turn(const std::wstring& Path, const std::wstring& Target) {
  FTarget = FinalPathOf(Target);
  ASSERT_FALSE(FTarget.empty()) << Narrow(Target);
  FPath = Path;
  RunTurnLink(Path, &Target, [this] { return FinalPathOf(FPath) == FTarget; });
}

TTurnedKey::~TTurnedKey() {
  NWindows::CKey Link;
  if (FRoot && Link.Open(FRoot, FSubKey, DELETE, REG_OPTION_OPEN_LINK) == ERROR_SUCCESS) Link.DeleteSelf();
}

void TTurnedKey::Turn(HKEY Root, const std::wstring& SubKey, const std::wstring& Target) {
  NWindows::CKey To, Link;
  ASSERT_EQ(To.Open(Root, Target, KEY_READ), ERROR_SUCCESS) << Narrow(Target);
  const std::wstring TargetName = To.FullName();
  ASSERT_FALSE(TargetName.empty());
  // No link below it yet: the system's own tree deletion is safe here.
  const LONG Deleted = RegDeleteTreeW(Root, SubKey.c_str());
  ASSERT_TRUE(Deleted == ERROR_SUCCESS || Deleted == ERROR_FILE_NOT_FOUND) << Deleted;
  RegDeleteKeyW(Root, SubKey.c_str());
  FRoot = Root;
  FSubKey = SubKey;
  DWORD Disposition = 0;
  ASSERT_EQ(Link.Create(Root, SubKey, KEY_ALL_ACCESS | KEY_CREATE_LINK, &Disposition,
                        REG_OPTION_NON_VOLATILE | REG_OPTION_CREATE_LINK),
            ERROR_SUCCESS);
  ASSERT_EQ(Link.SetValue(L"SymbolicLinkValue", REG_LINK, TargetName.data(),
                          static_cast<DWORD>(TargetName.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
  NWindows::CKey Through;
  ASSERT_EQ(Through.Open(Root, SubKey, KEY_READ), ERROR_SUCCESS);
  ASSERT_EQ(_wcsicmp(Through.FullName().c_str(), TargetName.c_str()), 0) << "the key leads to its target";
}

}  // namespace vnktest
