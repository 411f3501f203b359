#include <gtest/gtest.h>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "TestSupport.h"
#include "system/Elevation.h"

using namespace vnktest;

namespace {

std::wstring ChildPath() {
  std::wstring Self = GetModuleFileNameString();
  // The + 1 keeps the backslash, so the child is looked for beside this test program.
  return Self.substr(0, Self.find_last_of(L'\\') + 1) + L"elevation_child.exe";
}

class ElevationTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitLog(true);
    // The file lies in the test's own temporary folder, so its mere existence proves that this
    // test's child has run.
    Out = Data.Path() + L"child.out";
    SetEnvironmentVariableW(L"VNK_CHILD_OUT", Out.c_str());
  }
  void TearDown() override {
    InitLog(false);
    SetShellExecuteExFunc(nullptr);
    SetEnvironmentVariableW(L"VNK_CHILD_OUT", nullptr);
    SetEnvironmentVariableW(L"VNK_CHILD_EXIT", nullptr);
  }
  std::vector<std::string> LogLines() { return SplitLines(ReadFileBytes(GetLogFileName())); }

  TTempDataFolder Data;
  std::wstring Out;
};

// What the stand-in saw, and the refusal it plays.
SHELLEXECUTEINFOW Seen;
std::wstring SeenVerb, SeenFile, SeenParameters, SeenFolder;

BOOL WINAPI DeclinePrompt(SHELLEXECUTEINFOW* Info) {
  // The copy is shallow. The texts are saved separately below because the pointers in Seen may be
  // dead once RunElevated has returned.
  Seen = *Info;
  SeenVerb = Info->lpVerb;
  SeenFile = Info->lpFile;
  // A null pointer gets its own text, so the test can tell it from the empty string it expects.
  SeenParameters = Info->lpParameters ? Info->lpParameters : L"(none)";
  SeenFolder = Info->lpDirectory;
  Info->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
  SetLastError(ERROR_CANCELLED);
  return FALSE;
}

bool EndsWith(const std::string& S, const std::string& Tail) {
  // The size test comes first because the subtraction would wrap around for a line shorter than
  // Tail.
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

}  // namespace

TEST_F(ElevationTest, StartsAndWaitsForTheProgram) {
  SetEnvironmentVariableW(L"VNK_CHILD_EXIT", L"42");
  NWindows::CHandle Process;
  ASSERT_TRUE(RunElevated(ChildPath(), &Process));
  ASSERT_TRUE(Process.IsValid());
  DWORD Code = 0;
  ASSERT_TRUE(WaitForProgramEnd(Process, 30000, Code));
  EXPECT_EQ(Code, 42u);
  // Started in its own folder.
  std::string Folder = ReadFileBytes(Out);
  std::wstring Child = ChildPath();
  std::wstring Expected = Child.substr(0, Child.find_last_of(L'\\'));
  // The child writes bare UTF-16 with no terminator, so the length is half the byte count. Letter
  // case may differ between the two spellings.
  EXPECT_EQ(_wcsicmp(std::wstring(reinterpret_cast<const wchar_t*>(Folder.data()), Folder.size() / 2).c_str(),
                     Expected.c_str()), 0);
}

TEST_F(ElevationTest, StartsWithoutHandingOutTheProcess) {
  ASSERT_TRUE(RunElevated(ChildPath()));
  // Without a process handle there is nothing to wait on, so the file is polled for up to 300 *
  // 100 ms = 30 seconds.
  for (int i = 0; i < 300 && !FileExists(Out); ++i) Sleep(100);
  EXPECT_TRUE(FileExists(Out));
}

TEST_F(ElevationTest, MissingProgramIsLogged) {
  NWindows::CHandle Process;
  EXPECT_FALSE(RunElevated(Data.Path() + L"missing.exe", &Process));
  EXPECT_FALSE(Process.IsValid());
  auto Lines = LogLines();
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_NE(Lines[0].find("RunElevated: ShellExecuteEx failed Error 2: "), std::string::npos) << Lines[0];
  EXPECT_TRUE(EndsWith(Lines[0], " Name: " + Narrow(Data.Path()) + "missing.exe")) << Lines[0];
  EXPECT_TRUE(EndsWith(Lines[1], "info.lpVerb: runas")) << Lines[1];
  EXPECT_NE(Lines[2].find("hInst "), std::string::npos) << Lines[2];
}

TEST_F(ElevationTest, DeclinedPromptIsAFailure) {
  SetShellExecuteExFunc(DeclinePrompt);
  const std::wstring File = L"C:\\Program Files\\Varnokel\\Varnokel.exe";
  NWindows::CHandle Process;
  EXPECT_FALSE(RunElevated(File, &Process));
  EXPECT_FALSE(Process.IsValid());
  EXPECT_EQ(SeenVerb, L"runas");
  EXPECT_EQ(SeenFile, File);
  EXPECT_EQ(SeenParameters, L"");
  EXPECT_EQ(SeenFolder, L"C:\\Program Files\\Varnokel\\");
  EXPECT_EQ(Seen.nShow, SW_SHOW);
  EXPECT_EQ(Seen.hwnd, nullptr);
  EXPECT_EQ(Seen.fMask, static_cast<ULONG>(SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS));
  auto Lines = LogLines();
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_NE(Lines[0].find("RunElevated: ShellExecuteEx failed Error 1223: "), std::string::npos) << Lines[0];
  EXPECT_TRUE(EndsWith(Lines[1], "info.lpVerb: runas")) << Lines[1];
  // The 5 is SE_ERR_ACCESSDENIED from hInstApp, logged apart from the last error 1223, which is
  // ERROR_CANCELLED.
  EXPECT_TRUE(EndsWith(Lines[2], "hInst 5")) << Lines[2];
}
