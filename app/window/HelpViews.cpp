// The main window's help and links: the web links of core.dll, the Help, Get support
// and Tools pages, the banner, the about box and F1.
#include <windows.h>
#include <commctrl.h>

#include "AboutForm.h"
#include "app/common/AppTexts.h"
#include "app/common/CoreIni.h"
#include "GapSentence.h"
#include "HTMLHelp.h"
#include "app/common/Links.h"
#include "MainForm.h"
#include "base/Format.h"
#include "resource.h"

namespace {

constexpr int kHelpPictureSize = 24;
constexpr int kToolCount = 9;

// The maker's other tools, as the Tools page lists them (IDC_LABELTOOLS1 + n).
const wchar_t* const kToolAddresses[kToolCount] = {
    L"https://www.varnokel.example/tools/startup-manager.html",
    L"https://www.varnokel.example/tools/registry-cleaner.html",
    L"https://www.varnokel.example/tools/disk-cleaner.html",
    L"https://www.varnokel.example/tools/privacy-eraser.html",
    L"https://www.varnokel.example/tools/browser-guard.html",
    L"https://www.varnokel.example/tools/file-shredder.html",
    L"https://www.varnokel.example/tools/process-viewer.html",
    L"https://www.varnokel.example/tools/uninstaller.html",
    L"https://www.varnokel.example/tools/duplicate-finder.html",
};

// Article and promotional pages: the home page's address followed directly by a file.
struct TArticle {
  int Id;
  const wchar_t* File;
};
const TArticle kArticles[] = {
    {IDC_HOWREGISTERLABEL, L"t1.html"}, {IDC_HOWGETREFUNDLABEL, L"t2.html"}, {IDC_CANTUPDATELABEL, L"t3.html"},
    {IDC_LABEL39, L"p1.html"},          {IDC_LABEL40, L"p2.html"},           {IDC_LABEL41, L"p3.html"},
    {IDC_RUNFACEBOOKLABEL, L"facebook.html"},
};

// The Help page's links, in the order of their pictures.
const int kHelpLinks[] = {IDC_LABEL4, IDC_LABEL3, IDC_LABEL6, IDC_LABEL7, IDC_LABEL10, IDC_LABEL30, IDC_LABEL32};

}  // namespace

void TVarnokelMainForm::CreateHelpPages() {
  HBITMAP Pictures = static_cast<HBITMAP>(LoadImageW(FInstance, MAKEINTRESOURCEW(IDB_HELP), IMAGE_BITMAP, 0, 0, 0));
  FHelpImages = ImageList_Create(kHelpPictureSize, kHelpPictureSize, ILC_COLOR24 | ILC_MASK, 7, 0);
  ImageList_AddMasked(FHelpImages, Pictures, RGB(255, 0, 255));
  DeleteObject(Pictures);

  PlaceLinkInGap(PageControl(kPageGetSupport, IDC_HELPFILELINE), PageControl(kPageGetSupport, IDC_HELPFILELABEL));
  PlaceLinkInGap(PageControl(kPageGetSupport, IDC_SUPPORTTICKETLINE),
                 PageControl(kPageGetSupport, IDC_OPENSUPPORTTICKETLABEL));
  PlaceLinkInGap(PageControl(kPageGetSupport, IDC_SUBMITLINE),
                 PageControl(kPageGetSupport, IDC_SUBMITSUPPORTTICKETLABEL));
  for (int Id : {IDC_TIPSHEADING, IDC_FEATURESHEADING})
    SendDlgItemMessageW(FPages[kPageGetSupport], Id, WM_SETFONT, reinterpret_cast<WPARAM>(FBoldFont), FALSE);
}

void TVarnokelMainForm::DrawHelpPicture(const DRAWITEMSTRUCT& Draw) {
  FillRect(Draw.hDC, &Draw.rcItem, FWhiteBrush);
  ImageList_Draw(FHelpImages, Draw.CtlID - IDC_HELPPICTURE1, Draw.hDC, Draw.rcItem.left, Draw.rcItem.top,
                 ILD_TRANSPARENT);
}

bool TVarnokelMainForm::OnHelpCommand(int Id) {
  switch (Id) {
    case IDC_LABEL4:
    case IDC_HELPPICTURE1:
    case IDC_HELPFILELABEL: ActionHelpContentExecute(); return true;
    case IDC_LABEL3:
    case IDC_HELPPICTURE1 + 1: ActionHowTosTutorialVideosExecute(); return true;
    case IDC_LABEL6:
    case IDC_HELPPICTURE1 + 2: ActionHomePageExecute(); return true;
    case IDC_LABEL7:
    case IDC_HELPPICTURE1 + 3: ActionMoreFreeToolsExecute(); return true;
    case IDC_LABEL10:
    case IDC_HELPPICTURE1 + 4: ActionCheckforUpdatesExecute(); return true;
    case IDC_LABEL30:
    case IDC_HELPPICTURE1 + 5: ActionContactTechnicalSupportExecute(); return true;
    case IDC_LABEL32:
    case IDC_HELPPICTURE1 + 6: ActionAboutExecute(); return true;
    case IDC_OPENSUPPORTTICKETLABEL:
    case IDC_SUBMITSUPPORTTICKETLABEL: OpenLink(FHandle, GlobalVars.HelpSubmitLink); return true;
    case IDC_NOTLISTEDLABEL: OpenLink(FHandle, GlobalVars.HelpNotListedLink); return true;
    case IDC_REPORTFPLABEL: OpenLink(FHandle, GlobalVars.HelpReportFPLink); return true;
  }
  for (const TArticle& Article : kArticles) {
    if (Article.Id != Id) continue;
    OpenLink(FHandle, GlobalVars.HelpHomePageLink + Article.File);
    return true;
  }
  if (Id >= IDC_LABELTOOLS1 && Id < IDC_LABELTOOLS1 + kToolCount) {
    OpenLink(FHandle, kToolAddresses[Id - IDC_LABELTOOLS1]);
    return true;
  }
  return false;
}

void TVarnokelMainForm::ActionHelpContentExecute() { OpenURL(GlobalVars.HelpContectLink); }
void TVarnokelMainForm::ActionHowTosTutorialVideosExecute() { OpenURL(GlobalVars.HelpHowTosTutorialVideosLink); }
void TVarnokelMainForm::ActionHomePageExecute() { OpenURL(GlobalVars.HelpHomePageLink); }
void TVarnokelMainForm::ActionMoreFreeToolsExecute() { OpenURL(GlobalVars.HelpMoreFreeToolsLink); }
void TVarnokelMainForm::ActionCheckforUpdatesExecute() { OpenURL(GlobalVars.HelpCheckForUpdatesLink); }
void TVarnokelMainForm::ActionContactTechnicalSupportExecute() { OpenURL(GlobalVars.HelpSupportLink); }
void TVarnokelMainForm::ActionAboutExecute() { TAboutForm::Execute(FInstance, FHandle); }

void TVarnokelMainForm::FormKeyDown(WORD Key) {
  // F1 opens the local help, which works without a connection; a key that seems to do
  // nothing would leave the user guessing.
  if (Key != VK_F1) return;
  if (!ShowHelpTopic(FHandle, kIntroductionTopic, 0 /* HH_DISPLAY_TOPIC */, 0))
    AskUser(Format(LangText(txtHelpCannotBeOpened), HelpFileName()), MB_OK | MB_ICONWARNING);
}
