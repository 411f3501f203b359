// core.dll's texts and links, the address check before the shell, the hourglass, and
// the help file as the build makes it.
#include <gtest/gtest.h>

#include "app/common/CoreIni.h"
#include "app/window/HTMLHelp.h"
#include "app/common/Links.h"
#include "TestSupport.h"
#include "system/VersionInfo.h"

namespace {

using vnktest::TTempFolder;

void WriteCore(const std::wstring& Path, const std::string& Text) { vnktest::WriteFileBytes(Path, Text); }

// The [OTHER] section stands first and has a Version of its own, so a reader that ignored section
// names would return "wrong" at the first check.
TEST(CoreIni, ReadsTheElevenTextsOfSectionSystem) {
  TTempFolder Folder;
  const std::wstring Core = Folder.Path() + L"core.dll";
  WriteCore(Core,
            "[OTHER]\r\nVersion=wrong\r\n"
            "[SYSTEM]\r\nVersion=2.5.0.7\r\nCopyright=Holder Ltd\r\nHelpContectLink=https://h/contents\r\n"
            "HelpHowTosTutorialVideosLink=https://h/howto\r\nHelpHomePageLink=https://h/\r\n"
            "HelpMoreFreeToolsLink=https://h/tools\r\nHelpCheckForUpdatesLink=https://h/new\r\n"
            "HelpSupportLink=https://h/support\r\nHelpSubmitLink=https://h/ticket\r\n"
            "HelpNotListedLink=https://h/notlisted\r\nHelpReportFPLink=https://h/fp\r\n");
  // GlobalVars belongs to the process and outlives a test, so a test that reads it loads a file of
  // its own first.
  LoadGlobalVars(Core);
  EXPECT_EQ(GlobalVars.Version, L"2.5.0.7");
  EXPECT_EQ(GlobalVars.CopyRight, L"Holder Ltd");
  EXPECT_EQ(GlobalVars.HelpContectLink, L"https://h/contents");
  EXPECT_EQ(GlobalVars.HelpHowTosTutorialVideosLink, L"https://h/howto");
  EXPECT_EQ(GlobalVars.HelpHomePageLink, L"https://h/");
  EXPECT_EQ(GlobalVars.HelpMoreFreeToolsLink, L"https://h/tools");
  EXPECT_EQ(GlobalVars.HelpCheckForUpdatesLink, L"https://h/new");
  EXPECT_EQ(GlobalVars.HelpSupportLink, L"https://h/support");
  EXPECT_EQ(GlobalVars.HelpSubmitLink, L"https://h/ticket");
  EXPECT_EQ(GlobalVars.HelpNotListedLink, L"https://h/notlisted");
  EXPECT_EQ(GlobalVars.HelpReportFPLink, L"https://h/fp");
}

TEST(CoreIni, MissingFileOrKeysReadEmpty) {
  TTempFolder Folder;
  const std::wstring Core = Folder.Path() + L"core.dll";
  WriteCore(Core, "[SYSTEM]\r\nHelpHomePageLink=https://h/\r\n");
  // The file has one key of the section, so the other fields must come out empty instead of
  // keeping what an earlier load put there.
  LoadGlobalVars(Core);
  EXPECT_EQ(GlobalVars.HelpHomePageLink, L"https://h/");
  EXPECT_EQ(GlobalVars.Version, L"");
  EXPECT_EQ(GlobalVars.HelpSupportLink, L"");

  const std::wstring Missing = Folder.Path() + L"none\\core.dll";
  ASSERT_FALSE(vnktest::FileExists(Missing));
  // This load runs over a home page link that the load above has filled. The empty text expected
  // below shows that a missing file clears old values and does not just leave them alone.
  LoadGlobalVars(Missing);
  EXPECT_EQ(GlobalVars.HelpHomePageLink, L"");
  EXPECT_EQ(GlobalVars.Version, L"");
}

TEST(CoreIni, ReadsValuesLongerThanAFirstBuffer) {
  // A signing key is several hundred characters long.
  TTempFolder Folder;
  const std::wstring Core = Folder.Path() + L"core.dll";
  // A read that stopped at the end of a fixed buffer would return fewer than these 3000 characters
  // and fail the comparison.
  const std::string Long(3000, 'K');
  WriteCore(Core, "[SYSTEM]\r\nUpdatePublicKey=" + Long + "\r\n");
  EXPECT_EQ(ReadCoreString(L"UpdatePublicKey", Core), std::wstring(Long.begin(), Long.end()));
}

TEST(CoreIni, PathIsBesideTheProgram) {
  wchar_t Module[MAX_PATH];
  GetModuleFileNameW(nullptr, Module, MAX_PATH);
  std::wstring Folder(Module);
  // The + 1 keeps the last backslash, so the file name can be appended directly: C:\b\t.exe has it
  // at index 4, and the first 5 characters, C:\b\, remain.
  Folder.resize(Folder.rfind(L'\\') + 1);
  EXPECT_EQ(GetCoreIniPath(), Folder + L"core.dll");
}

TEST(CoreIni, BuiltFileCarriesTheProductVersionAndLinks) {
  const std::wstring Core = vnktest::EnvPath(L"VNK_BUILD_DIR") + L"\\app\\core.dll";
  // A missing file would read as empty texts, so the test stops here with the real reason before
  // the comparisons below fail one by one.
  ASSERT_TRUE(vnktest::FileExists(Core)) << "the build makes core.dll in the scanner's folder";
  LoadGlobalVars(Core);
  EXPECT_EQ(GlobalVars.Version, VNK_VERSION_TEXT);
  // The about box's version is the program's own.
  const TVersionInfo Program = GetVersionInfo(vnktest::EnvPath(L"VNK_BUILD_DIR") + L"\\app\\Varnokel.exe");
  // The version must agree in three places: the constant compiled into this test, the text in
  // core.dll, and both version fields of the built program.
  ASSERT_TRUE(Program.Gathered);
  EXPECT_EQ(GlobalVars.Version, Program.FileVersion);
  EXPECT_EQ(GlobalVars.Version, Program.ProductVersion);
  EXPECT_FALSE(GlobalVars.CopyRight.empty());
  for (const std::wstring* Link : {&GlobalVars.HelpContectLink, &GlobalVars.HelpHowTosTutorialVideosLink,
                                   &GlobalVars.HelpHomePageLink, &GlobalVars.HelpMoreFreeToolsLink,
                                   &GlobalVars.HelpCheckForUpdatesLink, &GlobalVars.HelpSupportLink,
                                   &GlobalVars.HelpSubmitLink, &GlobalVars.HelpNotListedLink,
                                   &GlobalVars.HelpReportFPLink})
    EXPECT_TRUE(IsWebAddress(*Link)) << *Link;
  // The update address has no field in the list above, so it is read by its key.
  EXPECT_TRUE(IsWebAddress(ReadCoreString(L"UpdateURL", Core)));
}

TEST(Links, OnlyWebAddressesGoToTheShell) {
  struct TCase {
    const wchar_t* Address;
    bool Web;
  };
  const TCase Cases[] = {
      {L"", false},  // the shell would open a folder window
      {L"https://www.example.com/help/", true},
      {L"http://example.com", true},
      {L"HTTPS://EXAMPLE.COM/", true},
      {L"https://", false},
      {L"https:///path", false},
      {L"C:\\Windows\\notepad.exe", false},
      {L"notepad", false},
      {L"file:///C:/Windows/notepad.exe", false},
      {L"mailto:support@example.com", false},
      {L"javascript:alert(1)", false},
      {L" https://example.com", false},
      {L"https://example.com/a b", false},
      {L"https://example.com/\r\ncalc", false},
      {L"t1.html", false},  // an article link without its home page
  };
  for (const TCase& C : Cases) EXPECT_EQ(IsWebAddress(C.Address), C.Web) << C.Address;
}

TEST(Links, NestedWaitsEndWithTheLastStop) {
  ASSERT_EQ(WaitCount(), 0);
  StopWait();  // without a start: nothing happens
  // The count must stop at 0. At -1 the next StartWait would bring it just to 0, and the hourglass
  // would be out of step with the waits.
  EXPECT_EQ(WaitCount(), 0);
  StartWait();
  StartWait();
  // LoadCursorW returns the same shared handle for a system cursor each time, so comparing handles
  // compares cursors.
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  StopWait();
  // Two starts and one stop leave 1, so the outer wait still holds the hourglass.
  EXPECT_EQ(WaitCount(), 1);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  StopWait();
  EXPECT_EQ(WaitCount(), 0);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST(HtmlHelp, IntroductionTopicOpensTheHelpWindow) {
  const std::wstring Help = vnktest::EnvPath(L"VNK_BUILD_DIR") + L"\\app\\help.chm";
  ASSERT_TRUE(vnktest::FileExists(Help)) << "the build compiles help.chm into the scanner's folder";
  SetHelpFile(Help);
  // A help window left open by something else would satisfy the search below, so there must be
  // none before the call.
  ASSERT_EQ(FindWindowW(nullptr, L"Varnokel Help"), nullptr);
  EXPECT_TRUE(ShowHelpTopic(GetDesktopWindow(), kIntroductionTopic, 0 /* HH_DISPLAY_TOPIC */, 0));
  HWND Window = FindWindowW(nullptr, L"Varnokel Help");
  ASSERT_NE(Window, nullptr);
  EXPECT_TRUE(IsWindow(Window));
  wchar_t Title[128] = {};
  GetWindowTextW(Window, Title, 128);
  EXPECT_STREQ(Title, L"Varnokel Help");
  // The window is found by its title, so one left open would disturb a later test that expects
  // none.
  DestroyWindow(Window);
}

TEST(HtmlHelp, MissingHelpFileShowsNothing) {
  TTempFolder Folder;
  // The folder exists but is empty. The path set here replaces the one an earlier test may have
  // set in this process.
  SetHelpFile(Folder.Path() + L"help.chm");
  EXPECT_FALSE(ShowHelpTopic(GetDesktopWindow(), kIntroductionTopic, 0, 0));
}

}  // namespace
