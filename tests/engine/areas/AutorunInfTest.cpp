// The autorun.inf area: content judged through the real profile functions, and the
// places checked on this computer.
#include <gtest/gtest.h>

#include "AreaTestSupport.h"
#include "TestSupport.h"
#include "areas/AutorunInf.h"
#include "areas/AutorunInfScanAlgorithm.h"
#include "areas/AutorunInfScanProcessor.h"
#include "items/FileProduct.h"
#include "system/SpecialFolders.h"

using namespace vnktest;

namespace {

// Each text goes into a file and is judged through IsInfectedAutorun. A section with no starting
// entry is clean, as is "open=" with nothing after it. A file in which no section can be found
// counts as infected, so empty text and plain prose both expect true.
TEST(IsInfectedAutorun, ContentDecides) {
  TTempFolder Folder;
  struct {
    const char* Text;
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
  };
  int n = 0;
  for (const auto& C : Cases) {
    // The counter gives every case a file of its own, autorun0.inf, autorun1.inf and so on, so no
    // case reads text left by the one before.
    std::wstring File = Folder.Path() + L"autorun" + std::to_wstring(n++) + L".inf";
    WriteFileBytes(File, C.Text);
    EXPECT_EQ(IsInfectedAutorun(File), C.Infected) << C.Text;
  }
  EXPECT_TRUE(IsInfectedAutorun(Folder.Path() + L"missing.inf")) << "an unreadable file has no sections";
}

TEST(AutorunInfScanProcessor, OnlyExistingFilesAndOneSharedRecord) {
  TTempFolder Folder;
  std::wstring A = Folder.Path() + L"a\\autorun.inf", B = Folder.Path() + L"b\\autorun.inf",
               Dir = Folder.Path() + L"c\\autorun.inf", Clean = Folder.Path() + L"d\\autorun.inf";
  // The four folders must exist first, because WriteFileBytes and CreateDirectoryW below put their
  // entries inside them.
  for (const wchar_t* Sub : {L"a", L"b", L"c", L"d"}) CreateDirectoryW((Folder.Path() + Sub).c_str(), nullptr);
  CreateDirectoryW(Dir.c_str(), nullptr);
  WriteFileBytes(A, "[autorun]\r\nopen=a.exe\r\n");
  WriteFileBytes(B, "");
  WriteFileBytes(Clean, "[autorun]\r\nlabel=x\r\n");
  // The list mixes two infected files with a folder named autorun.inf, a path that doesn't exist
  // and a harmless file. Only A and B may come out, in list order; B is empty and so has no
  // section.
  TAutorunInfScanProcessor P({A, Dir, Folder.Path() + L"e\\autorun.inf", Clean, B});
  TAreaRecorder Recorder;
  Recorder.Wire(P);
  P.Work();
  ASSERT_EQ(Recorder.Found.size(), 2u);
  EXPECT_EQ(Recorder.Descriptions(), (std::vector<std::wstring>{A, B}));
  // This compares the shared pointers, so both items must hold the very same record, not two
  // records with equal names.
  EXPECT_EQ(Recorder.Found[0].Spyware, Recorder.Found[1].Spyware);
  EXPECT_EQ(Recorder.Found[0].Spyware->Name(), L"Autorun.inf infected");
  EXPECT_EQ(Recorder.Found[0].Spyware->Category(), L"Trojan");
  EXPECT_EQ(Recorder.Found[0].Spyware->Severity(), 2);
  EXPECT_EQ(Recorder.Found[0].Product->ClassName(), L"TFileProduct");
  EXPECT_TRUE(Recorder.Progress.empty());
}

TEST(AutorunInfScanAlgorithm, SystemFolderThenDriveRoots) {
  // The system folder's file and the system drive's root file; nothing else here
  // writes them, and both are removed again.
  std::wstring System = GetSystemDir() + L"\\autorun.inf";
  // The first two characters of the system folder are the drive: "C:\windows\system32" gives "C:"
  // and so "C:\autorun.inf".
  std::wstring Root = GetSystemDir().substr(0, 2) + L"\\autorun.inf";
  // Checked before anything is written: a file already there would otherwise be overwritten and
  // then deleted below.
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
