// Update scripts: placeholders, error words, and a real run through cmd.exe.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/update/UpdateScript.h"
#include "win/Handle.h"

namespace {

TEST(UpdateScript, PlaceholdersIgnoreLetterCase) {
  const std::vector<std::wstring> Lines = {L"copy \"$(UPDATE)a.db\" \"$(app)\\b.db\"", L"echo $(App)$(Update)",
                                           L"echo $(other)"};
  EXPECT_EQ(ExpandScript(Lines, L"C:\\Program Files\\Varnokel\\", L"C:\\Data\\"),
            (std::vector<std::wstring>{L"copy \"C:\\Data\\a.db\" \"C:\\Program Files\\Varnokel\\b.db\"",
                                       L"echo C:\\Program Files\\VarnokelC:\\Data\\", L"echo $(other)"}));
}

TEST(UpdateScript, ErrorWordsIgnoreLetterCase) {
  const std::vector<std::wstring> Words = {L"fatal", L"failed", L"error"};
  EXPECT_FALSE(HasErrorWord(L"1 file(s) copied.", Words));
  EXPECT_TRUE(HasErrorWord(L"Copy FAILED", Words));
  EXPECT_TRUE(HasErrorWord(L"The system cannot find the file specified.\r\nError 2", Words));
  EXPECT_TRUE(HasErrorWord(L"xfatalx", Words));
  EXPECT_FALSE(HasErrorWord(L"", Words));
  EXPECT_FALSE(HasErrorWord(L"anything", {}));
}

TEST(UpdateScript, RunsInTheWorkFolderAndReturnsItsOutput) {
  vnktest::TTempFolder Work;
  std::wstring Output, Error;
  ASSERT_TRUE(RunScript({L"echo first line", L"echo made> made.txt", L"echo to stderr 1>&2"}, Work.Path(), nullptr,
                        Output, Error))
      << Error;
  EXPECT_NE(Output.find(L"first line"), std::wstring::npos);
  EXPECT_NE(Output.find(L"to stderr"), std::wstring::npos);
  // The commands themselves are not echoed into the output.
  EXPECT_EQ(Output.find(L"echo"), std::wstring::npos);
  EXPECT_TRUE(vnktest::FileExists(Work.Path() + L"made.txt"));
}

// The work folder is writable by every user: a script's bare program names are not
// looked up there. (Wine's cmd.exe does not honour the setting; Windows' does.)
TEST(UpdateScript, AScriptIsToldNotToRunProgramsOfTheWorkFolder) {
  vnktest::TTempFolder Work;
  std::wstring Output, Error;
  ASSERT_TRUE(RunScript({L"echo [%NoDefaultCurrentDirectoryInExePath%]"}, Work.Path(), nullptr, Output, Error))
      << Error;
  EXPECT_NE(Output.find(L"[1]"), std::wstring::npos) << vnktest::Narrow(Output);
}

TEST(UpdateScript, CancelEndsAWaitingScript) {
  vnktest::TTempFolder Work;
  NWindows::CHandle Cancel(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  ASSERT_TRUE(Cancel);
  std::wstring Output, Error;
  // Without the cancel this script would never end.
  EXPECT_FALSE(RunScript({L":again", L"goto again", L"echo done> done.txt"}, Work.Path(), Cancel, Output, Error));
  EXPECT_FALSE(Error.empty());
  EXPECT_FALSE(vnktest::FileExists(Work.Path() + L"done.txt"));
}

}  // namespace
