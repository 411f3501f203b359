// The main window's help, links, about box and database update, in this process under
// Wine's null display driver: the links as a click on them hands them to the shell
// (a recorder stands in for it), the about box as it is shown, F1 with the real HTML
// Help viewer, and whole updates against the local update servers.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <map>

#include "app/AppEntry.h"
#include "app/common/CommandLine.h"
#include "app/common/CoreIni.h"
#include "DbFixtures.h"
#include "app/window/HTMLHelp.h"
#include "app/common/Links.h"
#include "app/window/MainForm.h"
#include "app/results/ResultsController.h"
#include "app/results/ScanControl.h"
#include "TestSupport.h"
#include "UpdateServer.h"
#include "WindowTest.h"
#include "UpdateSet.h"
#include "app/update/WebUpdate.h"
#include "base/Options.h"
#include "db/Database.h"
#include "app/window/resource.h"
#include "scan/ScanManager.h"

using namespace vnktest;

namespace {

// Whether every control of Window lies inside its client area.
bool AllInside(HWND Window) {
  RECT Client;
  GetClientRect(Window, &Client);
  // This walks the direct children, hidden ones included, so a control that is not shown at the
  // moment must fit as well.
  for (HWND Child = GetWindow(Window, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
    RECT R;
    GetWindowRect(Child, &R);
    // GetWindowRect gives screen coordinates. A RECT is laid out as two POINTs, so both corners
    // are mapped in one call.
    MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&R), 2);
    // Right and bottom edges are exclusive: in a client area 362 wide, a control whose right edge
    // is 362 still fits and one at 363 does not.
    if (R.left < 0 || R.top < 0 || R.right > Client.right || R.bottom > Client.bottom) return false;
  }
  return true;
}

// Gives a control's rectangle in the client coordinates of Parent, so that the edges of controls
// on one page can be compared with each other.
RECT RectIn(HWND Control, HWND Parent) {
  RECT R;
  GetWindowRect(Control, &R);
  MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&R), 2);
  return R;
}

const char kLinks[] =
    "[SYSTEM]\r\nVersion=9.8.7.6\r\nCopyright=Holder Ltd\r\n"
    "HelpContectLink=https://h.example/contents\r\nHelpHowTosTutorialVideosLink=https://h.example/howto\r\n"
    "HelpHomePageLink=https://h.example/\r\nHelpMoreFreeToolsLink=https://h.example/tools\r\n"
    "HelpCheckForUpdatesLink=https://h.example/new\r\nHelpSupportLink=https://h.example/support\r\n"
    "HelpSubmitLink=https://h.example/ticket\r\nHelpNotListedLink=https://h.example/notlisted\r\n"
    "HelpReportFPLink=https://h.example/fp\r\n";

// Gives each test a window whose shell calls and message boxes go to recorders, a known file to
// scan, and a folder of its own on the update server. A test writes core.dll and publishes its
// update set first, then calls Open, then clicks and looks at the page, the recorded calls or the
// files.
class MainFormHelpUpdateTest : public TWindowTest {
protected:
  static void SetUpTestSuite() {
    // The server and the trust in its certificate authority are shared by the whole suite. The
    // update addresses are https, so the authority must be trusted before the first transfer.
    ASSERT_NE(UpdateServer().HttpsPort, 0) << "the update_server fixture starts the servers";
    ASSERT_TRUE(TrustTestAuthority());
  }
  static void TearDownTestSuite() { DistrustTestAuthority(); }

  void SetUp() override {
    TWindowTest::SetUp();
    // A failed ASSERT in the base class leaves just that function. Without this check the setup
    // would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    ResetStandIns();
    gAnswer = IDOK;
    // Both hooks are set outside the window object and outlive it, which is why TearDown passes
    // null to them again.
    TVarnokelMainForm::SetMessageBoxFunc(AnswerBox);
    SetShellOpenFunc(RecordShellOpen);
    // This is the file the scan is to find; the test that updates during a scan expects one entry
    // in the results.
    ASSERT_TRUE(CopyFileW((EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\fixtures\\signatures\\vnk-test-trojan.bin").c_str(),
                          (Files.Path() + L"trojan.bin").c_str(), FALSE));
    ScanFilesAlone();

    // The server's root is shared, so each test publishes under a name of its own and cannot see
    // another's update set.
    CaseName = UniqueName();
    SetFolder = UpdateServer().Root + CaseName + L"\\VarnokUpdateDB\\";
    // CreateDirectoryW makes one level at a time, so the outer folder has to come first.
    ASSERT_TRUE(CreateDirectoryW((UpdateServer().Root + CaseName).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(SetFolder.c_str(), nullptr));
  }

  void TearDown() override {
    TWindowTest::TearDown();
    // core.dll lies beside the test program, where every test's window would read it. A file left
    // here would give addresses to a test that counts on having none.
    DeleteFileW(GetCoreIniPath().c_str());
    DeleteTree(UpdateServer().Root + CaseName);
    SetShellOpenFunc(nullptr);
    TVarnokelMainForm::SetMessageBoxFunc(nullptr);
  }

  // core.dll beside this program, read when the window is created.
  static void WriteCore(const std::string& Text) { WriteFileBytes(GetCoreIniPath(), Text); }

  HWND Control(int Page, int Id) const { return Form->PageControl(Page, Id); }

  // The path mirrors SetFolder below the server's root, so a file written there is served under
  // the same name. A name that was never written, such as missing.xml, gives an address whose
  // server answers but whose file does not exist.
  std::wstring HttpsUrl(const std::wstring& Name = L"webupdate.xml") const {
    return L"https://localhost:" + std::to_wstring(UpdateServer().HttpsPort) + L"/" + CaseName + L"/VarnokUpdateDB/" +
           Name;
  }
  // An update set with the archive of a small database that knows 42 threats.
  void PublishArchive(const std::wstring& Version = L"2024-05-01T12:00:00Z") {
    // The archive is built in a temporary folder and passed on as bytes, so the server's folder
    // receives just what WriteUpdateSet puts there.
    TTempFolder Temp;
    WriteArchive(Temp.Path() + L"a.zip", "database.db", PlainDatabaseBytes(SchemaSql("win", 3)), DatabasePassword(),
                 "42");
    TUpdateSetFile File;
    File.LocalFile = kDownloadedUpdateFileName;
    File.Bytes = ReadFileBytes(Temp.Path() + L"a.zip");
    std::wstring Error;
    ASSERT_TRUE(WriteUpdateSet(SetFolder, Version, {File}, nullptr, Error)) << Error;
  }
  // Messages are pumped during the wait, because the window has to handle them on this same thread
  // to follow the update and change its pages.
  bool UpdateEnded() { return PumpUntil([this] { return !Form->WebUpdate().Busy(); }); }

  std::wstring CaseName, SetFolder;
};

// ---- help, links and the about box ----

TEST_F(MainFormHelpUpdateTest, HelpPageLinksOpenTheirAddressesWithTheHourglass) {
  // The addresses are read when the window is created, so the file must be there before Open.
  WriteCore(kLinks);
  Open();
  // Despite its name, this click handler opens the help page.
  Form->LabelOptionsClick();
  ASSERT_EQ(Form->ActivePage(), IDD_HELP);
  struct TCase {
    int Id;
    const wchar_t* Caption;
    const wchar_t* Address;
  };
  // The captions are compared as raw window text. A static control draws "&&" as one "&", since a
  // single one would mark the next letter as a shortcut.
  const TCase Cases[] = {
      {IDC_LABEL4, L"Help Content", L"https://h.example/contents"},
      {IDC_LABEL3, L"How Tos && Tutorial Videos", L"https://h.example/howto"},
      {IDC_LABEL6, L"Home Page", L"https://h.example/"},
      {IDC_LABEL7, L"More Free Tools", L"https://h.example/tools"},
      {IDC_LABEL10, L"Check for Updates", L"https://h.example/new"},
      {IDC_LABEL30, L"Contact Technical Support", L"https://h.example/support"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Narrow(C.Caption));
    HWND Link = Control(IDD_HELP, C.Id);
    EXPECT_EQ(TextOf(Link), C.Caption);
    // Cleared before each click, so that the one call expected below, at index 0, belongs to this
    // link.
    gShellCalls.clear();
    ClickLink(Link);
    ASSERT_EQ(gShellCalls.size(), 1u);
    EXPECT_EQ(gShellCalls[0].Owner, nullptr);
    EXPECT_EQ(gShellCalls[0].Verb, L"Open");
    EXPECT_EQ(gShellCalls[0].File, C.Address);
    EXPECT_EQ(gShellCalls[0].Show, SW_SHOWNORMAL);
    // The recorder notes the wait count from inside the shell call. 1 there and 0 after the click
    // show that the wait is started before the call and ended after it.
    EXPECT_EQ(gShellCalls[0].WaitCount, 1) << "the hourglass shows while the shell works";
    EXPECT_EQ(WaitCount(), 0);
  }
  EXPECT_EQ(TextOf(Control(IDD_HELP, IDC_LABEL32)), L"About");

  // The banner is the home page too.
  gShellCalls.clear();
  // The banner is no control: the click goes to the main window itself, and its position decides.
  // (400, 30) lies on the banner, while (400, 300) is well below it and must add no call.
  SendMessageW(Form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(400, 30));
  ASSERT_EQ(gShellCalls.size(), 1u);
  EXPECT_EQ(gShellCalls[0].File, L"https://h.example/");
  SendMessageW(Form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(400, 300));  // not the banner
  EXPECT_EQ(gShellCalls.size(), 1u);
}

TEST_F(MainFormHelpUpdateTest, GetSupportAndToolsLinksOpenTheirPages) {
  WriteCore(kLinks);
  Open();
  Form->GetSupportLabelClick();
  ASSERT_EQ(Form->ActivePage(), IDD_GETSUPPORT);
  struct TCase {
    int Page, Id;
    const wchar_t* Address;
    bool Hourglass;  // through the actions: no owner, the hourglass; else the window owns it
  };
  // Page -1 stands for a link in the window's left part, which LeftLink finds. The t, p and
  // facebook pages have no key in core.dll; their addresses come from the home page and a file
  // name.
  const TCase Cases[] = {
      {IDD_GETSUPPORT, IDC_HELPFILELABEL, L"https://h.example/contents", true},
      {IDD_GETSUPPORT, IDC_OPENSUPPORTTICKETLABEL, L"https://h.example/ticket", false},
      {IDD_GETSUPPORT, IDC_SUBMITSUPPORTTICKETLABEL, L"https://h.example/ticket", false},
      {IDD_GETSUPPORT, IDC_HOWREGISTERLABEL, L"https://h.example/t1.html", false},
      {IDD_GETSUPPORT, IDC_HOWGETREFUNDLABEL, L"https://h.example/t2.html", false},
      {IDD_GETSUPPORT, IDC_CANTUPDATELABEL, L"https://h.example/t3.html", false},
      {IDD_GETSUPPORT, IDC_LABEL39, L"https://h.example/p1.html", false},
      {IDD_GETSUPPORT, IDC_LABEL40, L"https://h.example/p2.html", false},
      {IDD_GETSUPPORT, IDC_LABEL41, L"https://h.example/p3.html", false},
      {-1, IDC_RUNFACEBOOKLABEL, L"https://h.example/facebook.html", false},
      {IDD_SCAN, IDC_NOTLISTEDLABEL, L"https://h.example/notlisted", false},
      {IDD_SCAN, IDC_REPORTFPLABEL, L"https://h.example/fp", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Narrow(C.Address));
    gShellCalls.clear();
    // The links of the scan page are clicked while the support page is active, which works because
    // the controls of a page exist whether or not it is showing.
    ClickLink(C.Page < 0 ? Form->LeftLink(C.Id) : Control(C.Page, C.Id));
    ASSERT_EQ(gShellCalls.size(), 1u);
    EXPECT_EQ(gShellCalls[0].File, C.Address);
    EXPECT_EQ(gShellCalls[0].Owner, C.Hourglass ? nullptr : Form->Handle());
    EXPECT_EQ(gShellCalls[0].Show, C.Hourglass ? SW_SHOWNORMAL : SW_SHOW);
    EXPECT_EQ(gShellCalls[0].WaitCount, C.Hourglass ? 1 : 0);
  }

  // Each sentence with a gap reads on: its words, the link after them, the rest after
  // the link and on the next line; nothing reaches past the page.
  struct TGap {
    int Page, Line, Link;
    const wchar_t *Head, *Tail;
  };
  // Head is the text before the link and Tail the text after it. Where the lines break depends on
  // the font, so the table gives the whole tail and the loop accepts any break.
  const TGap Gaps[] = {
      {IDD_GETSUPPORT, IDC_HELPFILELINE, IDC_HELPFILELABEL, L"If you have any difficulties with Varnokel, please read",
       L"first."},
      {IDD_GETSUPPORT, IDC_SUPPORTTICKETLINE, IDC_OPENSUPPORTTICKETLABEL,
       L"If you want to contact our Support Team, please", L"in our Online Help Desk."},
      {IDD_GETSUPPORT, IDC_SUBMITLINE, IDC_SUBMITSUPPORTTICKETLABEL,
       L"If you didn't find the answer to your question above, please", L". Our Support Team will be glad to help you."},
      {IDD_UPDATEMAIN, IDC_CLICKTOUPDATELABEL, IDC_STARTINETUPDATELABEL, L"Click", L"to update program's database"},
  };
  for (const TGap& G : Gaps) {
    SCOPED_TRACE(Narrow(G.Head));
    HWND Page = Form->Page(G.Page);
    HWND Line = Control(G.Page, G.Line), Link = Control(G.Page, G.Link);
    // The tail has up to two controls, numbered from the head's id: plus the offset for the part
    // on the link's line, and one more for the part below. Either may be missing, but not both.
    HWND OnLine = Control(G.Page, G.Line + IDC_GAPTAIL_OFFSET);
    HWND NextLine = Control(G.Page, G.Line + IDC_GAPTAIL_OFFSET + 1);
    ASSERT_TRUE(OnLine || NextLine) << "the rest of the sentence is shown";
    EXPECT_EQ(TextOf(Line), G.Head);
    // A break between the two parts swallows the blank there, so it is put back when both exist:
    // "in our Online" and "Help Desk." give "in our Online Help Desk." again. With one part no
    // blank is added.
    const std::wstring Rest = TextOf(OnLine) + (OnLine && NextLine ? L" " : L"") + TextOf(NextLine);
    EXPECT_EQ(Rest, G.Tail);
    RECT Client;
    GetClientRect(Page, &Client);
    const RECT L = RectIn(Line, Page), K = RectIn(Link, Page);
    // The link either follows the head on its line or has moved to the next. On the same line it
    // may start from 1 pixel before the head's right edge to 8 after it: with that edge at 200,
    // from 199 to 208.
    if (K.top == L.top) {
      EXPECT_GE(K.left, L.right - 1);
      EXPECT_LE(K.left, L.right + 8);
    } else {
      EXPECT_EQ(K.left, L.left) << "a link that does not fit starts the next line";
      EXPECT_GT(K.top, L.top);
    }
    EXPECT_LE(K.right, Client.right);
    if (OnLine) {
      const RECT T = RectIn(OnLine, Page);
      // The tail is measured against the link and not the head, since the link may itself have
      // moved down a line.
      EXPECT_EQ(T.top, K.top);
      EXPECT_GE(T.left, K.right - 1);
      EXPECT_LE(T.right, Client.right);
    }
    if (NextLine) {
      const RECT N = RectIn(NextLine, Page);
      EXPECT_GT(N.top, K.top);
      // The continued text starts at the sentence's own left edge, not below the link.
      EXPECT_EQ(N.left, L.left);
      EXPECT_LE(N.right, Client.right);
    }
  }

  Form->LabelToolsClick();
  ASSERT_EQ(Form->ActivePage(), IDD_TOOLS);
  std::vector<std::wstring> Seen;
  // The nine titles and their nine descriptions are reached by counting up from the first id, so
  // each group's ids must stay consecutive in the resource header.
  for (int I = 0; I < 9; ++I) {
    EXPECT_FALSE(TextOf(Control(IDD_TOOLS, IDC_LABELTOOLS1 + I)).empty()) << I;
    EXPECT_FALSE(TextOf(Control(IDD_TOOLS, IDC_TOOLSDESC1 + I)).empty()) << I;
    gShellCalls.clear();
    ClickLink(Control(IDD_TOOLS, IDC_LABELTOOLS1 + I));
    ASSERT_EQ(gShellCalls.size(), 1u) << I;
    EXPECT_TRUE(IsWebAddress(gShellCalls[0].File)) << Narrow(gShellCalls[0].File);
    EXPECT_EQ(gShellCalls[0].Owner, Form->Handle());
    Seen.push_back(gShellCalls[0].File);
  }
  // std::unique notices equal neighbours only, so the addresses are sorted first. It returns the
  // end when there was nothing to drop.
  std::sort(Seen.begin(), Seen.end());
  EXPECT_EQ(std::unique(Seen.begin(), Seen.end()), Seen.end()) << "each tool has its own page";

  // The window tells the controls of its pages apart by their ids alone.
  std::map<int, int> PageOf;
  for (int Page : TVarnokelMainForm::PageTemplates())
    for (HWND Child = GetWindow(Form->Page(Page), GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
      const int Id = GetDlgCtrlID(Child);
      // These may repeat: the heading has the same id on several pages, and static texts without
      // an id of their own read back as -1 or 0xFFFF.
      if (Id == IDC_PAGEHEADING || Id <= 0 || Id == 0xFFFF) continue;
      // emplace leaves an existing entry as it is and returns it, so Known names the page that had
      // the id first. The same id twice on one page passes; on two pages it fails.
      const auto Known = PageOf.emplace(Id, Page);
      EXPECT_TRUE(Known.second || Known.first->second == Page)
          << "id " << Id << " on pages " << Known.first->second << " and " << Page;
    }

  // Whatever size the font gives the controls, they stay on their pages.
  for (int Page : {IDD_HELP, IDD_GETSUPPORT, IDD_TOOLS, IDD_UPDATEMAIN, IDD_UPDATEPROGRESS, IDD_UPDATESUCCESS,
                   IDD_UPDATEFAILED})
    EXPECT_TRUE(AllInside(Form->Page(Page))) << Page;
}

TEST_F(MainFormHelpUpdateTest, EmptyLocalOrMissingAddressesNeverReachTheShell) {
  // One key for each way an address can be unusable: empty, a local path, a file address and a
  // bare program name. Others, such as HelpCheckForUpdatesLink, are left out altogether. The
  // article links build on the home page, so they are no web addresses here either.
  WriteCore(
      "[SYSTEM]\r\nHelpContectLink=\r\nHelpHomePageLink=C:\\windows\\system32\\calc.exe\r\n"
      "HelpSupportLink=file:///C:/windows/system32/calc.exe\r\nHelpSubmitLink=calc\r\n"
      "HelpMoreFreeToolsLink=https://h.example/tools\r\n");
  for (bool Missing : {false, true}) {
    SCOPED_TRACE(Missing ? "core.dll missing" : "core.dll with empty and local addresses");
    if (Missing) {
      // The old window goes first, because the addresses are read at creation and a new window is
      // needed to see that the file is gone.
      Form.reset();
      ASSERT_TRUE(DeleteFileW(GetCoreIniPath().c_str()));
    }
    Open();
    gShellCalls.clear();
    for (int Id : {IDC_LABEL4, IDC_LABEL3, IDC_LABEL6, IDC_LABEL10, IDC_LABEL30}) ClickLink(Control(IDD_HELP, Id));
    for (int Id : {IDC_HELPFILELABEL, IDC_OPENSUPPORTTICKETLABEL, IDC_HOWREGISTERLABEL, IDC_LABEL39})
      ClickLink(Control(IDD_GETSUPPORT, Id));
    EXPECT_TRUE(gShellCalls.empty()) << Narrow(gShellCalls.empty() ? L"" : gShellCalls[0].File);
    EXPECT_EQ(WaitCount(), 0);
    // The one web address still opens, so the clicks above did reach their handlers.
    ClickLink(Control(IDD_HELP, IDC_LABEL7));
    // With the file present the tools link must work, which shows that the silence before it came
    // from the address check and not from clicks that went nowhere. Without the file this link has
    // no address either.
    EXPECT_EQ(gShellCalls.size(), Missing ? 0u : 1u);
  }
}

TEST_F(MainFormHelpUpdateTest, AboutBoxShowsTitleVersionYearAndHomePage) {
  WriteCore(kLinks);
  Open();
  struct TSeen {
    bool Found = false;
    std::wstring Caption, AppName, Version, CopyRight, Web, Ok;
    RECT Box{}, Client{};
    bool OwnerDisabled = false;
    bool Inside = false;
    LONG AppNameWeight = 0;
    bool Icon = false;
    size_t ShellCallsAfterWeb = 0;
  };
  // The timer callback is a plain function pointer and cannot capture anything, so what it needs
  // and what it finds are kept in statics. They are reset below because they would otherwise keep
  // the values of an earlier run of this test.
  static TSeen Seen;
  static HWND Owner;
  Seen = TSeen();
  Owner = Form->Handle();
  // The box is modal: a timer looks at it from inside its loop and closes it.
  const UINT_PTR Timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR Id, DWORD) {
    HWND Box = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND Window, LPARAM Found) {
          wchar_t Class[16] = L"";
          GetClassNameW(Window, Class, 16);
          // #32770 is the window class of standard dialogs. Owner, class and visibility together
          // single out the about box among the thread's windows.
          if (GetWindow(Window, GW_OWNER) != Owner || wcscmp(Class, L"#32770") != 0 || !IsWindowVisible(Window))
            return TRUE;
          *reinterpret_cast<HWND*>(Found) = Window;
          // FALSE ends the enumeration at the first match.
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&Box));
    // The box is not up yet; the timer stays alive and looks again after 50 ms.
    if (!Box) return;
    // Stopped before the box is read and clicked, so that this is done once.
    KillTimer(nullptr, Id);
    Seen.Found = true;
    Seen.Caption = TextOf(Box);
    Seen.AppName = TextOf(GetDlgItem(Box, IDC_ABOUTAPPNAME));
    Seen.Version = TextOf(GetDlgItem(Box, IDC_ABOUTVERSION));
    Seen.CopyRight = TextOf(GetDlgItem(Box, IDC_ABOUTCOPYRIGHT));
    Seen.Web = TextOf(GetDlgItem(Box, IDC_ABOUTWEB));
    Seen.Ok = TextOf(GetDlgItem(Box, IDOK));
    Seen.Icon = SendDlgItemMessageW(Box, IDC_ABOUTICON, STM_GETICON, 0, 0) != 0;
    LOGFONTW Font{};
    // If the control had no font set, the handle would be null and the weight would stay 0, which
    // fails the check for bold.
    GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(Box, IDC_ABOUTAPPNAME, WM_GETFONT, 0, 0)), sizeof(Font),
               &Font);
    Seen.AppNameWeight = Font.lfWeight;
    GetWindowRect(Box, &Seen.Box);
    GetClientRect(Box, &Seen.Client);
    // A modal dialog disables its owner for as long as it is open, so this has to be read before
    // the box closes.
    Seen.OwnerDisabled = !IsWindowEnabled(Owner);
    Seen.Inside = AllInside(Box);
    ClickLink(GetDlgItem(Box, IDC_ABOUTWEB));
    // Counted while the box is still open, which shows that the link works from inside it.
    Seen.ShellCallsAfterWeb = gShellCalls.size();
    // The click on OK ends the modal loop, and with it the ClickLink below that opened the box.
    SendDlgItemMessageW(Box, IDOK, BM_CLICK, 0, 0);
  });
  ASSERT_NE(Timer, 0u);
  Form->LabelOptionsClick();
  ClickLink(Control(IDD_HELP, IDC_LABEL32));  // returns when the box has closed
  ASSERT_TRUE(Seen.Found) << "the about box was shown";
  SYSTEMTIME Today;
  GetLocalTime(&Today);
  EXPECT_EQ(Seen.Caption, L"About Varnokel");
  EXPECT_EQ(Seen.AppName, L"Varnokel");
  EXPECT_GE(Seen.AppNameWeight, FW_BOLD);
  EXPECT_EQ(Seen.Version, L"Version 9.8.7.6");
  EXPECT_EQ(Seen.CopyRight, L"Copyright (c) " + std::to_wstring(Today.wYear) + L" Holder Ltd");
  EXPECT_EQ(Seen.Web, L"https://h.example/");
  EXPECT_EQ(Seen.Ok, L"OK");
  EXPECT_TRUE(Seen.Icon);
  EXPECT_TRUE(Seen.OwnerDisabled) << "modal";
  // A client rectangle starts at 0, so right and bottom are the width and height: the box is held
  // to 362 by 226 pixels.
  EXPECT_EQ(Seen.Client.right, 362);
  EXPECT_EQ(Seen.Client.bottom, 226);
  EXPECT_TRUE(Seen.Inside) << "every control inside the box";
  RECT Main;
  GetWindowRect(Form->Handle(), &Main);
  // The box is centred on the main window: with that at 100 and 800 wide, and a box 368 wide, its
  // left edge is 100 + (800 - 368) / 2 = 316.
  EXPECT_EQ(Seen.Box.left, Main.left + ((Main.right - Main.left) - (Seen.Box.right - Seen.Box.left)) / 2);
  EXPECT_EQ(Seen.Box.top, Main.top + ((Main.bottom - Main.top) - (Seen.Box.bottom - Seen.Box.top)) / 2);
  ASSERT_EQ(Seen.ShellCallsAfterWeb, 1u);
  EXPECT_EQ(gShellCalls[0].File, L"https://h.example/");
  EXPECT_TRUE(IsWindowEnabled(Form->Handle())) << "the window works again once the box is closed";
}

TEST_F(MainFormHelpUpdateTest, F1OpensTheIntroductionOfTheLocalHelpOrSaysWhyNot) {
  const std::wstring Help = EnvPath(L"VNK_BUILD_DIR") + L"\\app\\help.chm";
  ASSERT_TRUE(FileExists(Help));
  SetHelpFile(Help);
  Open();
  ASSERT_EQ(FindWindowW(nullptr, L"Varnokel Help"), nullptr);
  // F1 on a control of a page reaches the window first.
  Form->LabelOptionsClick();
  // Posted and not sent: a sent message would go straight to the control's window procedure and
  // pass by the message loop, where the window gets its chance at F1.
  PostMessageW(Control(IDD_HELP, IDC_LABEL4), WM_KEYDOWN, VK_F1, 0);
  HWND HelpWindow = nullptr;
  // The condition also keeps the handle it found, so the window can be closed below.
  ASSERT_TRUE(PumpUntil([&] { return (HelpWindow = FindWindowW(nullptr, L"Varnokel Help")) != nullptr; }, Form.get()));
  EXPECT_TRUE(gShellCalls.empty()) << "the viewer showed it, not the shell";
  EXPECT_TRUE(gQuestions.empty());
  // Closed here because the second half expects that no help window exists.
  DestroyWindow(HelpWindow);

  // Without the help file nothing can show it: the user is told so, with the file.
  TTempFolder Empty;
  SetHelpFile(Empty.Path() + L"help.chm");
  PostMessageW(Control(IDD_HELP, IDC_LABEL4), WM_KEYDOWN, VK_F1, 0);
  // The recorder had no question before this key press, so the first entry is the message about
  // the missing file.
  ASSERT_TRUE(PumpUntil([&] { return !gQuestions.empty(); }, Form.get(), 5000));
  EXPECT_EQ(gQuestions[0], L"The help cannot be opened: " + Empty.Path() +
                               L"help.chm is missing or no help viewer is installed.");
  EXPECT_EQ(FindWindowW(nullptr, L"Varnokel Help"), nullptr);
  // The help path is shared by the whole process, so the built file is put back for the tests that
  // follow.
  SetHelpFile(Help);
}

// ---- the database update ----

TEST_F(MainFormHelpUpdateTest, UpdateFromCoreDllAddressShowsProgressAndSuccess) {
  // Both must be in place before Open: the set for the server to deliver, and core.dll for the
  // window to take its address from.
  PublishArchive();
  WriteCore("[SYSTEM]\r\nUpdateURL=" + Narrow(HttpsUrl()) + "\r\n");
  Open();
  EXPECT_EQ(Form->WebUpdate().UpdateURL, HttpsUrl());
  EXPECT_EQ(Form->WebUpdate().UpdateDir, Data.Path());

  ClickLink(Form->LeftLink(IDC_UPDATEONLINELABEL));
  ASSERT_EQ(Form->ActivePage(), IDD_UPDATEMAIN);
  EXPECT_EQ(TextOf(Control(IDD_UPDATEMAIN, IDC_PAGEHEADING)), L"Welcome to the Database Update");
  EXPECT_EQ(TextOf(Control(IDD_UPDATEMAIN, IDC_STARTINETUPDATELABEL)), L"Update online now");
  ClickLink(Control(IDD_UPDATEMAIN, IDC_STARTINETUPDATELABEL));
  // The click returns with the update still running. The pages and the log move on while
  // UpdateEnded pumps messages.
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATEPROGRESS);
  EXPECT_TRUE(Form->WebUpdate().Busy());
  ASSERT_TRUE(UpdateEnded());
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATESUCCESS);
  EXPECT_EQ(TextOf(Control(IDD_UPDATESUCCESS, IDC_UPDATEUPTODATELABEL)), L"Your database is up-to-date now.");
  // One log line that followed the progress to its end.
  EXPECT_EQ(TextOf(Control(IDD_UPDATEPROGRESS, IDC_UPDATELOGMEMO)), L"Downloading databases: 100 % completed...");
  EXPECT_EQ(SendMessageW(Control(IDD_UPDATEPROGRESS, IDC_UPDATEPROGRESSBAR), PBM_GETPOS, 0, 0), 100);
  // The download is left in the data folder under the name of a pending update.
  EXPECT_TRUE(FileExists(Data.Path() + kPendingUpdateFileName));
  Form->LabelStatusClick();
  // The count the published archive was made with has reached the welcome page.
  EXPECT_EQ(TextOf(Control(IDD_WELCOME, IDC_DATABASECOUNTLABEL)), L"42");
  EXPECT_NE(TextOf(Control(IDD_WELCOME, IDC_LASTUPDATELABEL)), L"Never");

  // Nothing new: the success page, nothing written; entering the progress page
  // empties its log.
  TOptions().DeleteKey(L"LastUpdate");
  Form->UpdateOnlineLabelClick();
  Form->StartInetUpdateLabelClick();
  // Looked at before any message is pumped, so the empty log and the bar at 0 come from entering
  // the page and not from the new run.
  EXPECT_EQ(TextOf(Control(IDD_UPDATEPROGRESS, IDC_UPDATELOGMEMO)), L"");
  EXPECT_EQ(SendMessageW(Control(IDD_UPDATEPROGRESS, IDC_UPDATEPROGRESSBAR), PBM_GETPOS, 0, 0), 0);
  ASSERT_TRUE(UpdateEnded());
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATESUCCESS);
  // LastUpdate was deleted before this run, so getting the default 0.0 back means that a run with
  // nothing new did not write it.
  EXPECT_EQ(TOptions().GetOption(L"LastUpdate", 0.0), 0.0);
}

TEST_F(MainFormHelpUpdateTest, FailedUpdateShowsTheAdviceAndCancelGoesBack) {
  // Without core.dll there is no address: the update fails at once.
  ASSERT_FALSE(FileExists(GetCoreIniPath()));
  Open();
  EXPECT_EQ(Form->WebUpdate().UpdateURL, L"");
  Form->UpdateOnlineLabelClick();
  Form->StartInetUpdateLabelClick();
  ASSERT_TRUE(UpdateEnded());
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATEFAILED);

  // The address is changed on the live updater, so neither core.dll nor a new window is needed.
  // This one can be asked for, so the progress page shows first and the failure comes with the
  // server's answer.
  Form->WebUpdate().UpdateURL = HttpsUrl(L"missing.xml");
  Form->UpdateOnlineLabelClick();
  Form->StartInetUpdateLabelClick();
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATEPROGRESS);
  ASSERT_TRUE(UpdateEnded());
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATEFAILED);
  EXPECT_EQ(TextOf(Control(IDD_UPDATEFAILED, IDC_PAGEHEADING)), L"An error occured while updating database");
  EXPECT_EQ(TextOf(Control(IDD_UPDATEFAILED, IDC_CHECKCONNECTIONLABEL)), L"1. Check your Internet connection");

  // A transfer that the server holds up: Cancel ends it and goes back to the start.
  WriteFileBytes(SetFolder + L"big.db", std::string(2 * 1024 * 1024, 'x'));
  // The entry is made by hand, because its address must lead through the server's stalling path
  // and not straight to the file.
  TUpdateItem Item;
  Item.Url = L"/stall/" + CaseName + L"/VarnokUpdateDB/big.db";
  Item.LocalFile = L"big.db";
  Item.Version = L"2024-05-01T12:00:00Z";
  Item.Sha256 = std::wstring(64, L'0');
  WriteFileBytes(SetFolder + L"webupdate.xml", UpdateInfoXml({Item}));
  Form->WebUpdate().UpdateURL = HttpsUrl();
  Form->UpdateOnlineLabelClick();
  Form->StartInetUpdateLabelClick();
  HWND Memo = Control(IDD_UPDATEPROGRESS, IDC_UPDATELOGMEMO);
  // Cancel is to hit a transfer under way, so the test waits for the first progress text before it
  // clicks.
  ASSERT_TRUE(PumpUntil([&] { return !TextOf(Memo).empty(); })) << "the download has begun";
  const std::wstring Line = TextOf(Memo);
  // The first 23 characters are the fixed words with the blank after them. The percentage is left
  // open, as it depends on how much has arrived.
  EXPECT_EQ(Line.substr(0, 23), L"Downloading databases: ");
  EXPECT_EQ(Line.find(L'\n'), std::wstring::npos) << "one line";
  SendMessageW(Control(IDD_UPDATEPROGRESS, IDC_UPDATECANCELBUTTON), BM_CLICK, 0, 0);
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATEMAIN);
  // No messages are pumped between the click and this check, so the cancel must have ended the
  // update before its handler returned.
  EXPECT_FALSE(Form->WebUpdate().Busy());
  // A cancelled transfer must leave nothing under the file's final name.
  EXPECT_FALSE(FileExists(Data.Path() + L"big.db"));
}

TEST_F(MainFormHelpUpdateTest, WMUpdateDuringAScanStartsTheUpdateAndTheScanGoesOn) {
  PublishArchive();
  Open();
  Form->WebUpdate().UpdateURL = HttpsUrl();
  Form->ScanLabelClick();
  ASSERT_TRUE(Form->SafeGetScanActive());
  // Kept just to compare addresses. The manager is gone once the scan ends, so this pointer must
  // not be followed.
  TScanManager* Running = gScanManager.get();
  Form->UpdateOnlineLabelClick();  // the link does nothing during a scan
  EXPECT_EQ(Form->ActivePage(), IDD_SCAN);
  // The message takes another way than the link above: it starts the update in spite of the
  // running scan, and without asking the user.
  SendMessageW(Form->Handle(), WM_UPDATE, 0, 0);
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATEPROGRESS);
  EXPECT_TRUE(Form->WebUpdate().Busy());
  EXPECT_EQ(gScanManager.get(), Running) << "the scan goes on";
  EXPECT_TRUE(gQuestions.empty());
  // Either may finish first, so the wait is for both: the scan manager released and the updater
  // idle.
  ASSERT_TRUE(PumpUntil([&] { return !gScanManager && !Form->WebUpdate().Busy(); }));
  EXPECT_EQ(Form->ActivePage(), IDD_UPDATESUCCESS);
  EXPECT_EQ(gResultsController->Tree().Roots().size(), 1u) << "the scan's find stays in the results";
  EXPECT_TRUE(FileExists(Data.Path() + kPendingUpdateFileName));
}

}  // namespace

