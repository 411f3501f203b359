// The autorun.inf area: content judged through the real profile functions, and the
// places checked on this computer.
#include <gtest/gtest.h>

#include "AreaRecorder.h"
#include "base/Logger.h"
#include "TestSupport.h"
#include "areas/autoruninf/AutorunInf.h"
#include "areas/autoruninf/AutorunInfScanAlgorithm.h"
#include "areas/autoruninf/AutorunInfScanProcessor.h"
#include "items/FileProduct.h"
#include "system/SpecialFolders.h"

using namespace vnktest;

namespace {

std::string Utf16WithMark(const std::wstring& Text) {
  std::string Bytes = "\xFF\xFE";
  for (wchar_t C : Text) {
    Bytes += static_cast<char>(C & 0xFF);
    Bytes += static_cast<char>(C >> 8);
  }
  return Bytes;
}

TEST(IsInfectedAutorun, ContentDecides) {
  TTempFolder Folder;
  struct {
    std::string Text;
    bool Infected;
  } Cases[] = {
      {"[autorun]\r\nicon=drive.ico\r\nlabel=USB\r\n", false},
      {"[autorun]\r\nicon=drive.ico\r\nopen=setup.exe\r\n", true},
      {"[AutoRun]\r\nOPEN=setup.exe\r\n", true},  // names compare without case
      {"[autorun]\r\nshellexecute=x.exe\r\n", true},
      {"[autorun]\r\nshell\\explore\\command=x.exe\r\n", true},
      {"[autorun]\r\nShell\\Explore\\Command=x.exe\r\n", true},  // Windows reads the words without case
      {"[autorun]\r\nSHELL\\open\\COMMAND=x.exe\r\n", true},
      {"[autorun]\r\nshell\\open=x.exe\r\n", false},  // no command
      {"[autorun]\r\naction=command shell\r\n", true},
      {"[other]\r\nopen=x.exe\r\n", false},
      {"", true},                     // no section at all
      {"just some text\r\n", true},   // no section line
      {"[autorun]\r\nopen=\r\n", false},
      // Read as the profile functions read an INI file.
      {"[autorun]\r\nopen=\"\"\r\n", false},                 // quotes around nothing
      {"[autorun]\r\nopen='x'\r\n", true},
      {"[autorun]\r\n;shell\\open\\command=x.exe\r\n", false},  // a comment
      {"[autorun]\r\nshell\\open\\command\r\n", false},       // no "=": no key
      {"[autorun]\r\n=shell\\open\\command\r\n", false},      // no key name
      {"open=x.exe\r\n[autorun]\r\nlabel=y\r\n", false},     // before any section
      {"  [ autorun ]  \r\n  open = x.exe \r\n", true},
      {"[autorun]x\nopen=x.exe\n", true},
      {"[autorun\r\nopen=x.exe\r\n", true},                   // no section line at all
      {"[]\r\nopen=x.exe\r\n", true},
      {"\xEF\xBB\xBF[autorun]\r\nopen=x.exe\r\n", true},
      {Utf16WithMark(L"[autorun]\nopen=x"), true},
      {"[autorun]\r\nlabel=x\r\n[other]\r\n[AUTORUN]\r\nshell\\a\\command=x\r\n", true},  // every [autorun]
  };
  int n = 0;
  for (const auto& C : Cases) {
    std::wstring File = Folder.Path() + L"autorun" + std::to_wstring(n++) + L".inf";
    WriteFileBytes(File, C.Text);
    EXPECT_EQ(IsInfectedAutorun(File), C.Infected) << n - 1;
  }
  EXPECT_TRUE(IsInfectedAutorun(Folder.Path() + L"missing.inf")) << "an unreadable file has no sections";
}

// A huge autorun.inf is read once; one beyond the cap is judged on what was read.
TEST(IsInfectedAutorun, HugeFilesAreJudgedOnWhatIsRead) {
  TTempFolder Folder;
  TTempDataFolder Data;
  InitLog(true);
  auto Keys = [](size_t Count, size_t Width) {
    std::string Text = "[autorun]\r\n";
    const std::string Pad(Width, 'x');
    for (size_t i = 0; i < Count; ++i) Text += "k" + std::to_string(i) + "=" + Pad + "\r\n";
    return Text;
  };
  const std::string Command = "shell\\open\\command=evil.exe\r\n";
  const std::wstring Big = Folder.Path() + L"big.inf";
  const std::string Keys200k = Keys(200000, 1);
  ASSERT_LT(Keys200k.size() + Command.size(), kMaxAutorunInfBytes);
  WriteFileBytes(Big, Keys200k + Command);
  EXPECT_TRUE(IsInfectedAutorun(Big)) << "the last of 200,000 keys";
  WriteFileBytes(Big, Keys200k);
  EXPECT_FALSE(IsInfectedAutorun(Big));

  // Past the cap: the command after it is not read, the one before it is.
  const std::string Over = Keys(kMaxAutorunInfBytes / 90 + 1, 90);
  ASSERT_GT(Over.size(), kMaxAutorunInfBytes);
  const std::wstring Huge = Folder.Path() + L"huge.inf";
  WriteFileBytes(Huge, Over + Command);
  EXPECT_FALSE(IsInfectedAutorun(Huge));
  WriteFileBytes(Huge, "[autorun]\r\n" + Command + Over);
  EXPECT_TRUE(IsInfectedAutorun(Huge));
  InitLog(false);
  size_t Logged = 0;
  for (const std::string& Line : SplitLines(ReadFileBytes(GetLogFileName())))
    Logged += Line.find("autorun.inf larger than " + std::to_string(kMaxAutorunInfBytes) +
                        " bytes, judged on its first") != std::string::npos &&
              Line.find(Narrow(Huge)) != std::string::npos;
  EXPECT_EQ(Logged, 2u);
  EXPECT_EQ(SplitLines(ReadFileBytes(GetLogFileName())).size(), 2u) << "the files within the cap log nothing";
}

TEST(AutorunInfScanProcessor, OnlyExistingFilesAndOneSharedRecord) {
  TTempFolder Folder;
  std::wstring A = Folder.Path() + L"a\\autorun.inf", B = Folder.Path() + L"b\\autorun.inf",
               Dir = Folder.Path() + L"c\\autorun.inf", Clean = Folder.Path() + L"d\\autorun.inf";
  for (const wchar_t* Sub : {L"a", L"b", L"c", L"d"}) CreateDirectoryW((Folder.Path() + Sub).c_str(), nullptr);
  CreateDirectoryW(Dir.c_str(), nullptr);
  WriteFileBytes(A, "[autorun]\r\nopen=a.exe\r\n");
  WriteFileBytes(B, "");
  WriteFileBytes(Clean, "[autorun]\r\nlabel=x\r\n");
  TAutorunInfScanProcessor P({A, Dir, Folder.Path() + L"e\\autorun.inf", Clean, B});
  TAreaRecorder Recorder;
  Recorder.Wire(P);
  P.Work();
  ASSERT_EQ(Recorder.Found.size(), 2u);
  EXPECT_EQ(Recorder.Descriptions(), (std::vector<std::wstring>{A, B}));
  EXPECT_EQ(Recorder.Found[0].Spyware, Recorder.Found[1].Spyware);
  EXPECT_EQ(Recorder.Found[0].Spyware->Name(), L"Autorun.inf infected");
  EXPECT_EQ(Recorder.Found[0].Spyware->Category(), L"Trojan");
  EXPECT_EQ(Recorder.Found[0].Spyware->Severity(), 2);
  EXPECT_EQ(Recorder.Found[0].Item->ClassName(), L"TFileProduct");
  EXPECT_TRUE(Recorder.Progress.empty());
}

TEST(AutorunInfScanAlgorithm, SystemFolderThenDriveRoots) {
  // The system folder's file and the system drive's root file; nothing else here
  // writes them, and both are removed again.
  std::wstring System = GetSystemDir() + L"\\autorun.inf";
  std::wstring Root = GetSystemDir().substr(0, 2) + L"\\autorun.inf";
  ASSERT_FALSE(FileExists(System));
  ASSERT_FALSE(FileExists(Root));
  WriteFileBytes(System, "[autorun]\r\nopen=s.exe\r\n");
  WriteFileBytes(Root, "[autorun]\r\nshell\\open\\command=r.exe\r\n");
  TAutorunInfScanAlgorithm Algorithm;
  TAreaRecorder Recorder;
  RunArea(Algorithm, Recorder);
  DeleteFileW(System.c_str());
  DeleteFileW(Root.c_str());
  EXPECT_EQ(Recorder.Descriptions(), (std::vector<std::wstring>{System, Root}));
}

}  // namespace
