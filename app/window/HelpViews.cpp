// The Help, Tools and Get support pages, the strip's community link and F1.
#include "HelpViews.h"

#include "AboutForm.h"
#include "GapSentence.h"
#include "HTMLHelp.h"
#include "app/common/AppTexts.h"
#include "app/common/CoreIni.h"
#include "app/common/Links.h"
#include "base/Format.h"
#include "resource.h"

namespace {

constexpr int kHelpPictureSize = 24;
// Has to match the addresses below and the run of control ids from IDC_LABELTOOLS1 to
// IDC_LABELTOOLS1 + 8, because OnCommand uses the distance from the first id as the array index.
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
  // The control whose click opens the page; OnCommand takes the first row with a matching id, so
  // an id should appear once.
  int Id;
  // Appended to HelpHomePageLink without a separator, so that address has to bring its own
  // trailing slash.
  const wchar_t* File;
};
const TArticle kArticles[] = {
    {IDC_HOWREGISTERLABEL, L"t1.html"}, {IDC_HOWGETREFUNDLABEL, L"t2.html"}, {IDC_CANTUPDATELABEL, L"t3.html"},
    {IDC_LABEL39, L"p1.html"},          {IDC_LABEL40, L"p2.html"},           {IDC_LABEL41, L"p3.html"},
    {IDC_RUNFACEBOOKLABEL, L"facebook.html"},
};

// Pairs a control of a page with the component name under which its caption is translated. The
// page is part of the key because IDC_PAGEHEADING occurs on all three pages. Component names count
// from 1 and id offsets from 0, so LabelTools9 belongs to IDC_LABELTOOLS1 + 8.
const TCaptionRow kCaptions[] = {
    {IDD_TOOLS, {IDC_PAGEHEADING, L"ToolsTitleLabel"}},
    {IDD_TOOLS, {IDC_LABELTOOLS1, L"LabelTools1"}},
    {IDD_TOOLS, {IDC_LABELTOOLS1 + 1, L"LabelTools2"}},
    {IDD_TOOLS, {IDC_LABELTOOLS1 + 2, L"LabelTools3"}},
    {IDD_TOOLS, {IDC_LABELTOOLS1 + 3, L"LabelTools4"}},
    {IDD_TOOLS, {IDC_LABELTOOLS1 + 4, L"LabelTools5"}},
    {IDD_TOOLS, {IDC_LABELTOOLS1 + 5, L"LabelTools6"}},
    {IDD_TOOLS, {IDC_LABELTOOLS1 + 6, L"LabelTools7"}},
    {IDD_TOOLS, {IDC_LABELTOOLS1 + 7, L"LabelTools8"}},
    {IDD_TOOLS, {IDC_LABELTOOLS1 + 8, L"LabelTools9"}},
    {IDD_TOOLS, {IDC_TOOLSDESC1, L"LabelToolsDesc1"}},
    {IDD_TOOLS, {IDC_TOOLSDESC1 + 1, L"LabelToolsDesc2"}},
    {IDD_TOOLS, {IDC_TOOLSDESC1 + 2, L"LabelToolsDesc3"}},
    {IDD_TOOLS, {IDC_TOOLSDESC1 + 3, L"LabelToolsDesc4"}},
    {IDD_TOOLS, {IDC_TOOLSDESC1 + 4, L"LabelToolsDesc5"}},
    {IDD_TOOLS, {IDC_TOOLSDESC1 + 5, L"LabelToolsDesc6"}},
    {IDD_TOOLS, {IDC_TOOLSDESC1 + 6, L"LabelToolsDesc7"}},
    {IDD_TOOLS, {IDC_TOOLSDESC1 + 7, L"LabelToolsDesc8"}},
    {IDD_TOOLS, {IDC_TOOLSDESC1 + 8, L"LabelToolsDesc9"}},
    {IDD_GETSUPPORT, {IDC_PAGEHEADING, L"GetSupportTitleLabel"}},
    {IDD_GETSUPPORT, {IDC_SUPPORTINTROLABEL, L"SupportIntroLabel"}},
    {IDD_GETSUPPORT, {IDC_HELPFILELINE, L"HelpFileLineLabel"}},
    {IDD_GETSUPPORT, {IDC_HELPFILELABEL, L"HelpFileLabel"}},
    {IDD_GETSUPPORT, {IDC_SUPPORTTICKETLINE, L"SupportTicketLineLabel"}},
    {IDD_GETSUPPORT, {IDC_OPENSUPPORTTICKETLABEL, L"OpenSupportTicketLabel"}},
    {IDD_GETSUPPORT, {IDC_TIPSHEADING, L"TipsHeadingLabel"}},
    {IDD_GETSUPPORT, {IDC_HOWREGISTERLABEL, L"HowRegisterLabel"}},
    {IDD_GETSUPPORT, {IDC_HOWGETREFUNDLABEL, L"HowGetRefundLabel"}},
    {IDD_GETSUPPORT, {IDC_CANTUPDATELABEL, L"CantUpdateLabel"}},
    {IDD_GETSUPPORT, {IDC_FEATURESHEADING, L"FeaturesHeadingLabel"}},
    {IDD_GETSUPPORT, {IDC_LABEL39, L"Label39"}},
    {IDD_GETSUPPORT, {IDC_LABEL40, L"Label40"}},
    {IDD_GETSUPPORT, {IDC_LABEL41, L"Label41"}},
    {IDD_GETSUPPORT, {IDC_SUBMITLINE, L"SubmitLineLabel"}},
    {IDD_GETSUPPORT, {IDC_SUBMITSUPPORTTICKETLABEL, L"SubmitSupportTicketLabel"}},
    {IDD_HELP, {IDC_PAGEHEADING, L"HelpTitleLabel"}},
    {IDD_HELP, {IDC_LABEL4, L"Label4"}},
    {IDD_HELP, {IDC_LABEL3, L"Label3"}},
    {IDD_HELP, {IDC_LABEL6, L"Label6"}},
    {IDD_HELP, {IDC_LABEL7, L"Label7"}},
    {IDD_HELP, {IDC_LABEL10, L"Label10"}},
    {IDD_HELP, {IDC_LABEL30, L"Label30"}},
    {IDD_HELP, {IDC_LABEL32, L"Label32"}},
};

const TPlaceRow kPlaces[] = {
    {IDD_HELP, IDC_HELPPICTURE1 + 0, 28, 60, 24, 24},
    {IDD_HELP, IDC_HELPPICTURE1 + 1, 28, 100, 24, 24},
    {IDD_HELP, IDC_HELPPICTURE1 + 2, 28, 140, 24, 24},
    {IDD_HELP, IDC_HELPPICTURE1 + 3, 28, 180, 24, 24},
    {IDD_HELP, IDC_HELPPICTURE1 + 4, 28, 220, 24, 24},
    {IDD_HELP, IDC_HELPPICTURE1 + 5, 28, 260, 24, 24},
    {IDD_HELP, IDC_HELPPICTURE1 + 6, 28, 300, 24, 24},
    {IDD_HELP, IDC_LABEL4, 64, 64, 260, 16},
    {IDD_HELP, IDC_LABEL3, 64, 104, 260, 16},
    {IDD_HELP, IDC_LABEL6, 64, 144, 260, 16},
    {IDD_HELP, IDC_LABEL7, 64, 184, 260, 16},
    {IDD_HELP, IDC_LABEL10, 64, 224, 260, 16},
    {IDD_HELP, IDC_LABEL30, 64, 264, 260, 16},
    {IDD_HELP, IDC_LABEL32, 64, 304, 260, 16},
    {IDD_TOOLS, IDC_LABELTOOLS1 + 0, 28, 56, 190, 16},
    {IDD_TOOLS, IDC_TOOLSDESC1 + 0, 224, 56, 290, 34},
    {IDD_TOOLS, IDC_LABELTOOLS1 + 1, 28, 96, 190, 16},
    {IDD_TOOLS, IDC_TOOLSDESC1 + 1, 224, 96, 290, 34},
    {IDD_TOOLS, IDC_LABELTOOLS1 + 2, 28, 136, 190, 16},
    {IDD_TOOLS, IDC_TOOLSDESC1 + 2, 224, 136, 290, 34},
    {IDD_TOOLS, IDC_LABELTOOLS1 + 3, 28, 176, 190, 16},
    {IDD_TOOLS, IDC_TOOLSDESC1 + 3, 224, 176, 290, 34},
    {IDD_TOOLS, IDC_LABELTOOLS1 + 4, 28, 216, 190, 16},
    {IDD_TOOLS, IDC_TOOLSDESC1 + 4, 224, 216, 290, 34},
    {IDD_TOOLS, IDC_LABELTOOLS1 + 5, 28, 256, 190, 16},
    {IDD_TOOLS, IDC_TOOLSDESC1 + 5, 224, 256, 290, 34},
    {IDD_TOOLS, IDC_LABELTOOLS1 + 6, 28, 296, 190, 16},
    {IDD_TOOLS, IDC_TOOLSDESC1 + 6, 224, 296, 290, 34},
    {IDD_TOOLS, IDC_LABELTOOLS1 + 7, 28, 336, 190, 16},
    {IDD_TOOLS, IDC_TOOLSDESC1 + 7, 224, 336, 290, 34},
    {IDD_TOOLS, IDC_LABELTOOLS1 + 8, 28, 376, 190, 16},
    {IDD_TOOLS, IDC_TOOLSDESC1 + 8, 224, 376, 290, 34},
    {IDD_GETSUPPORT, IDC_SUPPORTINTROLABEL, 28, 52, 490, 16},
    {IDD_GETSUPPORT, IDC_HELPFILELINE, 28, 84, 490, 16},
    {IDD_GETSUPPORT, IDC_SUPPORTTICKETLINE, 28, 108, 490, 16},
    {IDD_GETSUPPORT, IDC_TIPSHEADING, 28, 150, 490, 16},
    {IDD_GETSUPPORT, IDC_HOWREGISTERLABEL, 44, 176, 300, 16},
    {IDD_GETSUPPORT, IDC_HOWGETREFUNDLABEL, 44, 200, 300, 16},
    {IDD_GETSUPPORT, IDC_CANTUPDATELABEL, 44, 224, 300, 16},
    {IDD_GETSUPPORT, IDC_FEATURESHEADING, 28, 262, 490, 16},
    {IDD_GETSUPPORT, IDC_LABEL39, 44, 288, 300, 16},
    {IDD_GETSUPPORT, IDC_LABEL40, 44, 312, 300, 16},
    {IDD_GETSUPPORT, IDC_LABEL41, 44, 336, 300, 16},
    {IDD_GETSUPPORT, IDC_SUBMITLINE, 28, 376, 490, 16},
};

}  // namespace

THelpViews::~THelpViews() {
  // The image list is owned by this object; the check covers a view that holds no list.
  if (FHelpImages) ImageList_Destroy(FHelpImages);
}

void THelpViews::Create() {
  // Positions and translations come first, because PlaceLinkInGap below reads the sentence's final
  // text, font and right edge. Translating afterwards would bring the gap back into a sentence
  // already shrunk to its first words.
  PlaceControls(kPlaces);
  TranslateCaptions(kCaptions);
  // Zero for width and height, without LR_DEFAULTSIZE, loads the bitmap in its own size, so the
  // strip is not scaled.
  HBITMAP Pictures =
      static_cast<HBITMAP>(LoadImageW(Host.Instance(), MAKEINTRESOURCEW(IDB_HELP), IMAGE_BITMAP, 0, 0, 0));
  // Made for seven pictures of 24 by 24, one for each row of the Help page. ILC_MASK gives the
  // list the mask that ImageList_AddMasked fills in.
  FHelpImages = ImageList_Create(kHelpPictureSize, kHelpPictureSize, ILC_COLOR24 | ILC_MASK, 7, 0);
  // Cuts the bitmap into pictures by its width: 168 pixels give seven of 24. Pixels in exactly
  // this magenta become transparent, so the artwork cannot use that colour visibly.
  ImageList_AddMasked(FHelpImages, Pictures, RGB(255, 0, 255));
  // The image list keeps its own copy of the pixels, so the bitmap is no longer needed.
  DeleteObject(Pictures);

  PlaceLinkInGap(Host.PageControl(IDD_GETSUPPORT, IDC_HELPFILELINE), Host.PageControl(IDD_GETSUPPORT, IDC_HELPFILELABEL));
  PlaceLinkInGap(Host.PageControl(IDD_GETSUPPORT, IDC_SUPPORTTICKETLINE),
                 Host.PageControl(IDD_GETSUPPORT, IDC_OPENSUPPORTTICKETLABEL));
  PlaceLinkInGap(Host.PageControl(IDD_GETSUPPORT, IDC_SUBMITLINE),
                 Host.PageControl(IDD_GETSUPPORT, IDC_SUBMITSUPPORTTICKETLABEL));
  // These two headings are not gap sentences, so the wider bold text does not affect the layout
  // done above.
  for (int Id : {IDC_TIPSHEADING, IDC_FEATURESHEADING}) SetFont(IDD_GETSUPPORT, Id, Host.Look().BoldFont);
}

bool THelpViews::OnDrawItem(const DRAWITEMSTRUCT& Draw) {
  // The seven picture ids have to be consecutive, since their offset selects the picture. False
  // tells the caller that the control is not one of them and nothing was drawn.
  if (Draw.CtlID < IDC_HELPPICTURE1 || Draw.CtlID >= IDC_HELPPICTURE1 + 7) return false;
  FillRect(Draw.hDC, &Draw.rcItem, Host.Look().WhiteBrush);
  // IDC_HELPPICTURE1 + 2 draws picture 2, the third of the strip. The white fill before it shows
  // through the transparent pixels.
  ImageList_Draw(FHelpImages, Draw.CtlID - IDC_HELPPICTURE1, Draw.hDC, Draw.rcItem.left, Draw.rcItem.top,
                 ILD_TRANSPARENT);
  return true;
}

bool THelpViews::OnCommand(int Id, int Code) {
  // A click on a static or a button arrives with code 0 (STN_CLICKED, BN_CLICKED). Other
  // notifications are turned away, so the STN_DBLCLK of a double click does not open a page a
  // second time.
  if (Code != 0) return false;
  switch (Id) {
    // A picture and the caption beside it run the same action, so the order of the pictures in the
    // strip has to follow these cases. The help file link on the support page shares the first
    // action, which opens a web address; the local help file is shown by ShowLocalHelp instead.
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
    case IDC_SUBMITSUPPORTTICKETLABEL: OpenLink(Host.Handle(), GlobalVars.HelpSubmitLink); return true;
  }
  // Reached only by ids without a case above. IDC_LABEL40, for example, finds p2.html and opens it
  // under the home page address.
  for (const TArticle& Article : kArticles) {
    if (Article.Id != Id) continue;
    OpenLink(Host.Handle(), GlobalVars.HelpHomePageLink + Article.File);
    return true;
  }
  // The range check keeps the index within kToolAddresses: IDC_LABELTOOLS1 + 4 opens entry 4, the
  // browser guard page, and + 9 is already refused.
  if (Id >= IDC_LABELTOOLS1 && Id < IDC_LABELTOOLS1 + kToolCount) {
    OpenLink(Host.Handle(), kToolAddresses[Id - IDC_LABELTOOLS1]);
    return true;
  }
  return false;
}

// This and the next five actions read their address from GlobalVars at the moment of the click, so
// a changed value counts from the next click on.
void THelpViews::ActionHelpContentExecute() { OpenURL(GlobalVars.HelpContectLink); }
void THelpViews::ActionHowTosTutorialVideosExecute() { OpenURL(GlobalVars.HelpHowTosTutorialVideosLink); }
void THelpViews::ActionHomePageExecute() { OpenURL(GlobalVars.HelpHomePageLink); }
void THelpViews::ActionMoreFreeToolsExecute() { OpenURL(GlobalVars.HelpMoreFreeToolsLink); }
void THelpViews::ActionCheckforUpdatesExecute() { OpenURL(GlobalVars.HelpCheckForUpdatesLink); }
void THelpViews::ActionContactTechnicalSupportExecute() { OpenURL(GlobalVars.HelpSupportLink); }
// Returns only when the box has been closed, because Execute runs it modally with the host window
// as owner.
void THelpViews::ActionAboutExecute() { TAboutForm::Execute(Host.Instance(), Host.Handle()); }

// ShowHelpTopic first tries the help viewer and then opens the file through the shell. The
// message, which names the help file's path, appears only when both have failed.
void THelpViews::ShowLocalHelp() {
  // F1 opens the local help, which works without a connection; a key that seems to do
  // nothing would leave the user guessing.
  if (!ShowHelpTopic(Host.Handle(), kIntroductionTopic, 0 /* HH_DISPLAY_TOPIC */, 0))
    Host.AskUser(Format(LangText(txtHelpCannotBeOpened), HelpFileName()), MB_OK | MB_ICONWARNING);
}
