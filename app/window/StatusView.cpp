/*
 * Fills the welcome page and turns clicks on it into the main window's own commands. Create cuts
 * the picture strip into an image list, which OnDrawItem later draws from and the destructor
 * frees. A picture and the link below it lead to the same command, so the page holds no action of
 * its own. The status texts are read from the options each time the page is shown, and
 * ShowLastScan renews the scan line alone.
 */
#include "StatusView.h"

#include "LinkLabel.h"
#include "app/common/AppTexts.h"
#include "base/Options.h"
#include "resource.h"

namespace {

// Used both to cut the strip into pictures and to centre them, so it must equal the picture size
// in the bitmap.
constexpr int kWelcomePictureSize = 48;

const TCaptionRow kCaptions[] = {
    {IDD_WELCOME, {IDC_PAGEHEADING, L"WelcomeLabel"}},
    {IDD_WELCOME, {IDC_LABEL2, L"Label2"}},
    {IDD_WELCOME, {IDC_LABEL11, L"Label11"}},
    {IDD_WELCOME, {IDC_LABEL12, L"Label12"}},
    {IDD_WELCOME, {IDC_LASTSCANCAPTION, L"LastScanCaptionLabel"}},
    {IDD_WELCOME, {IDC_LASTUPDATECAPTION, L"LastUpdateCaptionLabel"}},
    {IDD_WELCOME, {IDC_DATABASECOUNTCAPTION, L"DatabaseCountCaptionLabel"}},
};

// Each row ends in left, top, width and height. The links are centred under their pictures: 34 +
// 100 / 2 and 14 + 140 / 2 are both 84.
const TPlaceRow kPlaces[] = {
    {IDD_WELCOME, IDC_SCANPICTURE, 34, 56, 100, 56},
    {IDD_WELCOME, IDC_CUSTOMIZEPICTURE, 200, 56, 100, 56},
    {IDD_WELCOME, IDC_RESTOREPICTURE, 366, 56, 100, 56},
    {IDD_WELCOME, IDC_LABEL2, 14, 116, 140, 16},
    {IDD_WELCOME, IDC_LABEL11, 180, 116, 140, 16},
    {IDD_WELCOME, IDC_LABEL12, 346, 116, 140, 16},
    {IDD_WELCOME, IDC_LASTSCANCAPTION, 28, 180, 280, 16},
    {IDD_WELCOME, IDC_LASTSCANLABEL, 310, 180, 200, 16},
    {IDD_WELCOME, IDC_LASTUPDATECAPTION, 28, 206, 280, 16},
    {IDD_WELCOME, IDC_LASTUPDATELABEL, 310, 206, 200, 16},
    {IDD_WELCOME, IDC_DATABASECOUNTCAPTION, 28, 232, 280, 16},
    {IDD_WELCOME, IDC_DATABASECOUNTLABEL, 310, 232, 200, 16},
};

}  // namespace

TStatusView::~TStatusView() {
  if (FWelcomeImages) ImageList_Destroy(FWelcomeImages);
}

void TStatusView::Create() {
  HBITMAP Welcome =
      static_cast<HBITMAP>(LoadImageW(Host.Instance(), MAKEINTRESOURCEW(IDB_WELCOME), IMAGE_BITMAP, 0, 0, 0));
  FWelcomeImages = ImageList_Create(kWelcomePictureSize, kWelcomePictureSize, ILC_COLOR24 | ILC_MASK, 3, 0);
  // Magenta pixels become transparent, which needs the ILC_MASK above. The list keeps its own copy
  // of the pixels, so the bitmap can be deleted right after.
  ImageList_AddMasked(FWelcomeImages, Welcome, RGB(255, 0, 255));
  DeleteObject(Welcome);
  PlaceControls(kPlaces);
  for (int Id : {IDC_LABEL2, IDC_LABEL11, IDC_LABEL12})
    SetLinkFamily(Host.PageControl(IDD_WELCOME, Id), TLinkFamily::Welcome);
  TranslateCaptions(kCaptions);
}

bool TStatusView::OnCommand(int Id, int Code) {
  // A plain click has code 0, for buttons and static controls alike; a double click on a label
  // does not.
  if (Code != 0) return false;
  switch (Id) {
    case IDC_LABEL2:
    case IDC_SCANPICTURE: Host.Command(IDC_SCANLABEL); return true;
    case IDC_LABEL11:
    case IDC_CUSTOMIZEPICTURE: Host.Command(IDC_CUSTOMIZELABEL); return true;
    case IDC_LABEL12:
    case IDC_RESTOREPICTURE: Host.Command(IDC_RESTORELABEL); return true;
  }
  return false;
}

void TStatusView::PageShown(int) { ShowStatus(); }

void TStatusView::ShowStatus() {
  TOptions Options;
  Host.SetText(IDD_WELCOME, IDC_LASTSCANLABEL, Options.GetDateTimeStr(L"LastScan", LangText(txtNever)));
  Host.SetText(IDD_WELCOME, IDC_LASTUPDATELABEL, Options.GetDateTimeStr(L"LastUpdate", LangText(txtNever)));
  Host.SetText(IDD_WELCOME, IDC_DATABASECOUNTLABEL, Options.GetOption(L"KnownSpywares", LangText(txtUnknown)));
}

void TStatusView::ShowLastScan() {
  TOptions Options;
  Host.SetText(IDD_WELCOME, IDC_LASTSCANLABEL, Options.GetDateTimeStr(L"LastScan", LangText(txtNever)));
}

bool TStatusView::OnDrawItem(const DRAWITEMSTRUCT& Draw) {
  // The three picture ids must be consecutive and in the order of the strip, since the distance
  // from the first one is the image index.
  if (Draw.CtlID < IDC_SCANPICTURE || Draw.CtlID > IDC_RESTOREPICTURE) return false;
  // The picture is drawn transparently, so the background has to be painted first.
  FillRect(Draw.hDC, &Draw.rcItem, Host.Look().WhiteBrush);
  const int Index = Draw.CtlID - IDC_SCANPICTURE;
  // In an item of 100 by 56 the 48 pixel picture starts 26 from the left and 4 from the top.
  const int X = Draw.rcItem.left + (Draw.rcItem.right - Draw.rcItem.left - kWelcomePictureSize) / 2;
  const int Y = Draw.rcItem.top + (Draw.rcItem.bottom - Draw.rcItem.top - kWelcomePictureSize) / 2;
  ImageList_Draw(FWelcomeImages, Index, Draw.hDC, X, Y, ILD_TRANSPARENT);
  return true;
}
