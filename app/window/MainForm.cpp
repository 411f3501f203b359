#include "MainForm.h"
#include "WindowText.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <exception>

#include "app/common/AppTexts.h"
#include "app/common/AppTitle.h"
#include "app/common/CommandLine.h"
#include "app/common/CoreIni.h"
#include "LinkLabel.h"
#include "app/passes/ProcessWatch.h"
#include "app/settings/Reminder.h"
#include "app/results/ResultsController.h"
#include "TrayIcon.h"
#include "app/update/WebUpdate.h"
#include "app/settings/PipeClient.h"
#include "base/CodePage.h"
#include "base/ExceptionText.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/PipeProtocol.h"
#include "resource.h"
#include "scan/ScanManager.h"
#include "scan/ScanPathes.h"
#include "system/Drives.h"

std::shared_ptr<TScanManager> gScanManager;
std::unique_ptr<TAdd2ResultsListStrategy> gAdd2ResultsListStrategy;

namespace {

constexpr int kWelcomePictureSize = 48;
constexpr COLORREF kHeadingColour = RGB(0x20, 0x40, 0x70);
constexpr COLORREF kBannerTextColour = RGB(0x14, 0x2A, 0x5C);

TMessageBoxFunc GMessageBox = nullptr;

struct TLeftLink {
  int Id;
  const wchar_t* Caption;
  int Top;
  int Height;
};

// The left strip's links, top to bottom.
const TLeftLink kLeftLinks[] = {
    {IDC_LABELSTATUS, L"Status", 96, 16},
    {IDC_SCANLABEL, L"Scan your computer", 122, 16},
    {IDC_CUSTOMIZELABEL, L"Customize scan", 148, 16},
    {IDC_RESTORELABEL, L"Restore changes", 174, 16},
    {IDC_LABELTOOLS, L"Tools", 200, 16},
    {IDC_LABELOPTIONS, L"Help", 226, 16},
    {IDC_GETSUPPORTLABEL, L"Get support", 252, 16},
    {IDC_UPDATEONLINELABEL, L"Update online", 278, 16},
    {IDC_RUNFACEBOOKLABEL, L"Join the Varnokel community for news and spyware alerts", 516, 44},
};

// The window's controls by component name: a language file gives their captions in
// the section "TVarnokelMainForm" as "Component.Caption". Page -1 is the window itself.
struct TComponent {
  int Page;
  int Id;
  const wchar_t* Name;
};

const TComponent kComponents[] = {
    {-1, IDC_LABELSTATUS, L"LabelStatus"},
    {-1, IDC_SCANLABEL, L"ScanLabel"},
    {-1, IDC_CUSTOMIZELABEL, L"CustomizeLabel"},
    {-1, IDC_RESTORELABEL, L"RestoreLabel"},
    {-1, IDC_LABELTOOLS, L"LabelTools"},
    {-1, IDC_LABELOPTIONS, L"LabelOptions"},
    {-1, IDC_GETSUPPORTLABEL, L"GetSupportLabel"},
    {-1, IDC_UPDATEONLINELABEL, L"UpdateOnlineLabel"},
    {-1, IDC_RUNFACEBOOKLABEL, L"RunFacebookLabel"},
    {kPageWelcome, IDC_PAGEHEADING, L"WelcomeLabel"},
    {kPageWelcome, IDC_LABEL2, L"Label2"},
    {kPageWelcome, IDC_LABEL11, L"Label11"},
    {kPageWelcome, IDC_LABEL12, L"Label12"},
    {kPageWelcome, IDC_LASTSCANCAPTION, L"LastScanCaptionLabel"},
    {kPageWelcome, IDC_LASTUPDATECAPTION, L"LastUpdateCaptionLabel"},
    {kPageWelcome, IDC_DATABASECOUNTCAPTION, L"DatabaseCountCaptionLabel"},
    {kPageScan, IDC_PAGEHEADING, L"ScanStatusLabel"},
    {kPageScan, IDC_SCANDESCLABEL, L"ScanDescLabel"},
    {kPageScan, IDC_CHECKALLLABEL, L"CheckAllLabel"},
    {kPageScan, IDC_UNCHECKALLLABEL, L"UncheckAllLabel"},
    {kPageScan, IDC_SOLVELABEL, L"SolveLabel"},
    {kPageScan, IDC_EXPORTRESULTSLABEL, L"ExportResultsLabel"},
    {kPageScan, IDC_NOTLISTEDLABEL, L"NotListedLabel"},
    {kPageScan, IDC_REPORTFPLABEL, L"ReportFPLabel"},
    {kPageCustomize, IDC_PAGEHEADING, L"CustomizeTitleLabel"},
    {kPageRestore, IDC_PAGEHEADING, L"RestoreTitleLabel"},
    {kPageRestore, IDC_RESTOREDESCLABEL, L"RestoreDescLabel"},
    {kPageRestore, IDC_UNDOBUTTON, L"UndoButton"},
    {kPageRestore, IDC_DELETEBUTTON, L"DeleteButton"},
    {kPageUpdateMain, IDC_PAGEHEADING, L"UpdateMainTitleLabel"},
    {kPageUpdateMain, IDC_UPDATEWIZARDLABEL, L"UpdateWizardLabel"},
    {kPageUpdateMain, IDC_CLICKTOUPDATELABEL, L"ClickToUpdateLabel"},
    {kPageUpdateMain, IDC_STARTINETUPDATELABEL, L"StartInetUpdateLabel"},
    {kPageUpdateMain, IDC_CHANGEUPDATESETTINGSLABEL, L"ChangeUpdateSettingsLabel"},
    {kPageUpdateProgress, IDC_PAGEHEADING, L"UpdateProgressTitleLabel"},
    {kPageUpdateProgress, IDC_UPDATEWELCOMELABEL, L"UpdateWelcomeLabel"},
    {kPageUpdateProgress, IDC_UPDATECANCELBUTTON, L"UpdateCancelButton"},
    {kPageUpdateSuccess, IDC_PAGEHEADING, L"UpdateSuccessTitleLabel"},
    {kPageUpdateSuccess, IDC_UPDATEUPTODATELABEL, L"UpdateUpToDateLabel"},
    {kPageUpdateFailed, IDC_PAGEHEADING, L"UpdateFailedTitleLabel"},
    {kPageUpdateFailed, IDC_UPDATEADVICELABEL, L"UpdateAdviceLabel"},
    {kPageUpdateFailed, IDC_BEFORECONTACTINGLABEL, L"BeforeContactingLabel"},
    {kPageUpdateFailed, IDC_CHECKCONNECTIONLABEL, L"CheckConnectionLabel"},
    {kPageUpdateFailed, IDC_CHECKFIREWALLLABEL, L"CheckFirewallLabel"},
    {kPageTools, IDC_PAGEHEADING, L"ToolsTitleLabel"},
    {kPageTools, IDC_LABELTOOLS1, L"LabelTools1"},
    {kPageTools, IDC_LABELTOOLS1 + 1, L"LabelTools2"},
    {kPageTools, IDC_LABELTOOLS1 + 2, L"LabelTools3"},
    {kPageTools, IDC_LABELTOOLS1 + 3, L"LabelTools4"},
    {kPageTools, IDC_LABELTOOLS1 + 4, L"LabelTools5"},
    {kPageTools, IDC_LABELTOOLS1 + 5, L"LabelTools6"},
    {kPageTools, IDC_LABELTOOLS1 + 6, L"LabelTools7"},
    {kPageTools, IDC_LABELTOOLS1 + 7, L"LabelTools8"},
    {kPageTools, IDC_LABELTOOLS1 + 8, L"LabelTools9"},
    {kPageTools, IDC_TOOLSDESC1, L"LabelToolsDesc1"},
    {kPageTools, IDC_TOOLSDESC1 + 1, L"LabelToolsDesc2"},
    {kPageTools, IDC_TOOLSDESC1 + 2, L"LabelToolsDesc3"},
    {kPageTools, IDC_TOOLSDESC1 + 3, L"LabelToolsDesc4"},
    {kPageTools, IDC_TOOLSDESC1 + 4, L"LabelToolsDesc5"},
    {kPageTools, IDC_TOOLSDESC1 + 5, L"LabelToolsDesc6"},
    {kPageTools, IDC_TOOLSDESC1 + 6, L"LabelToolsDesc7"},
    {kPageTools, IDC_TOOLSDESC1 + 7, L"LabelToolsDesc8"},
    {kPageTools, IDC_TOOLSDESC1 + 8, L"LabelToolsDesc9"},
    {kPageGetSupport, IDC_PAGEHEADING, L"GetSupportTitleLabel"},
    {kPageGetSupport, IDC_SUPPORTINTROLABEL, L"SupportIntroLabel"},
    {kPageGetSupport, IDC_HELPFILELINE, L"HelpFileLineLabel"},
    {kPageGetSupport, IDC_HELPFILELABEL, L"HelpFileLabel"},
    {kPageGetSupport, IDC_SUPPORTTICKETLINE, L"SupportTicketLineLabel"},
    {kPageGetSupport, IDC_OPENSUPPORTTICKETLABEL, L"OpenSupportTicketLabel"},
    {kPageGetSupport, IDC_TIPSHEADING, L"TipsHeadingLabel"},
    {kPageGetSupport, IDC_HOWREGISTERLABEL, L"HowRegisterLabel"},
    {kPageGetSupport, IDC_HOWGETREFUNDLABEL, L"HowGetRefundLabel"},
    {kPageGetSupport, IDC_CANTUPDATELABEL, L"CantUpdateLabel"},
    {kPageGetSupport, IDC_FEATURESHEADING, L"FeaturesHeadingLabel"},
    {kPageGetSupport, IDC_LABEL39, L"Label39"},
    {kPageGetSupport, IDC_LABEL40, L"Label40"},
    {kPageGetSupport, IDC_LABEL41, L"Label41"},
    {kPageGetSupport, IDC_SUBMITLINE, L"SubmitLineLabel"},
    {kPageGetSupport, IDC_SUBMITSUPPORTTICKETLABEL, L"SubmitSupportTicketLabel"},
    {kPageDetectionDetails, IDC_PAGEHEADING, L"DetectionDetailsLabel"},
    {kPageDetectionDetails, IDC_THREATNAMECAPTION, L"ThreatNameCaptionLabel"},
    {kPageDetectionDetails, IDC_THREATTYPECAPTION, L"ThreatTypeCaptionLabel"},
    {kPageDetectionDetails, IDC_SEVERITYCAPTION, L"SeverityCaptionLabel"},
    {kPageDetectionDetails, IDC_DESCRIPTIONCAPTION, L"DescriptionCaptionLabel"},
    {kPageDetectionDetails, IDC_RECOMMENDATIONSCAPTION, L"RecommendationsCaptionLabel"},
    {kPageDetectionDetails, IDC_SCANNINGINPROGRESSLABEL, L"ScanningInProgressLabel"},
    {kPageDetectionDetails, IDC_BACKTORESULTSLABEL, L"BackToResultsLabel"},
    {kPageScanSchedule, IDC_PAGEHEADING, L"ScanScheduleTitleLabel"},
    {kPageUpdateSettings, IDC_PAGEHEADING, L"UpdateSettingsTitleLabel"},
    {kPageHelp, IDC_PAGEHEADING, L"HelpTitleLabel"},
    {kPageHelp, IDC_LABEL4, L"Label4"},
    {kPageHelp, IDC_LABEL3, L"Label3"},
    {kPageHelp, IDC_LABEL6, L"Label6"},
    {kPageHelp, IDC_LABEL7, L"Label7"},
    {kPageHelp, IDC_LABEL10, L"Label10"},
    {kPageHelp, IDC_LABEL30, L"Label30"},
    {kPageHelp, IDC_LABEL32, L"Label32"},
};

// Where the controls of the built pages stand, in pixels of the page (541 x 507): the
// dialog units of the templates grow and shrink with the font, the results tree and
// the backups list have sizes of their own.
struct TPlace {
  int Page;
  int Id;
  int X, Y, W, H;
};

const TPlace kPlaces[] = {
    {kPageWelcome, IDC_SCANPICTURE, 34, 56, 100, 56},
    {kPageWelcome, IDC_CUSTOMIZEPICTURE, 200, 56, 100, 56},
    {kPageWelcome, IDC_RESTOREPICTURE, 366, 56, 100, 56},
    {kPageWelcome, IDC_LABEL2, 14, 116, 140, 16},
    {kPageWelcome, IDC_LABEL11, 180, 116, 140, 16},
    {kPageWelcome, IDC_LABEL12, 346, 116, 140, 16},
    {kPageWelcome, IDC_LASTSCANCAPTION, 28, 180, 280, 16},
    {kPageWelcome, IDC_LASTSCANLABEL, 310, 180, 200, 16},
    {kPageWelcome, IDC_LASTUPDATECAPTION, 28, 206, 280, 16},
    {kPageWelcome, IDC_LASTUPDATELABEL, 310, 206, 200, 16},
    {kPageWelcome, IDC_DATABASECOUNTCAPTION, 28, 232, 280, 16},
    {kPageWelcome, IDC_DATABASECOUNTLABEL, 310, 232, 200, 16},
    {kPageScan, IDC_SCANDESCLABEL, 28, 42, 490, 16},
    {kPageScan, IDC_RESULTSTREEVIEW, 28, 64, 482, 265},
    {kPageScan, IDC_PROGRESSBAR, 28, 340, 482, 16},
    {kPageScan, IDC_CURRENTITEMLABEL, 28, 362, 482, 16},
    {kPageScan, IDC_SCANNINGTIMELABEL, 28, 384, 482, 16},
    {kPageScan, IDC_CHECKALLLABEL, 28, 340, 70, 16},
    {kPageScan, IDC_UNCHECKALLLABEL, 104, 340, 80, 16},
    {kPageScan, IDC_FOUNDITEMSLABEL, 250, 340, 260, 16},
    {kPageScan, IDC_SOLVELABEL, 28, 366, 200, 16},
    {kPageScan, IDC_EXPORTRESULTSLABEL, 28, 392, 220, 16},
    {kPageScan, IDC_DONESCANTIMELABEL, 250, 392, 260, 16},
    {kPageScan, IDC_NOTLISTEDLABEL, 28, 418, 300, 16},
    {kPageScan, IDC_REPORTFPLABEL, 330, 418, 180, 16},
    {kPageRestore, IDC_RESTOREDESCLABEL, 28, 42, 482, 30},
    {kPageRestore, IDC_BACKUPSLISTBOX, 28, 78, 472, 292},
    {kPageRestore, IDC_UNDOBUTTON, 28, 380, 90, 26},
    {kPageRestore, IDC_DELETEBUTTON, 410, 380, 90, 26},
    {kPageDetectionDetails, IDC_THREATNAMECAPTION, 28, 50, 110, 16},
    {kPageDetectionDetails, IDC_THREATNAMELABEL, 140, 50, 370, 16},
    {kPageDetectionDetails, IDC_THREATTYPECAPTION, 28, 72, 110, 16},
    {kPageDetectionDetails, IDC_THREATTYPELABEL, 140, 72, 370, 16},
    {kPageDetectionDetails, IDC_SEVERITYCAPTION, 28, 94, 110, 16},
    {kPageDetectionDetails, IDC_SEVERITYIMAGE, 140, 94, 16, 16},
    {kPageDetectionDetails, IDC_SEVERITYDESCLABEL, 162, 94, 200, 16},
    {kPageDetectionDetails, IDC_DESCRIPTIONCAPTION, 28, 118, 110, 16},
    {kPageDetectionDetails, IDC_DESCRIPTIONLABEL, 140, 118, 370, 48},
    {kPageDetectionDetails, IDC_RECOMMENDATIONSCAPTION, 28, 170, 110, 16},
    {kPageDetectionDetails, IDC_RECOMMENDATIONSLABEL, 140, 170, 370, 48},
    {kPageDetectionDetails, IDC_DETAILSRICHEDIT, 28, 224, 482, 220},
    {kPageDetectionDetails, IDC_SCANNINGINPROGRESSLABEL, 28, 450, 482, 16},
    {kPageDetectionDetails, IDC_BACKTORESULTSLABEL, 28, 474, 120, 16},
    {kPageHelp, IDC_HELPPICTURE1 + 0, 28, 60, 24, 24},
    {kPageHelp, IDC_HELPPICTURE1 + 1, 28, 100, 24, 24},
    {kPageHelp, IDC_HELPPICTURE1 + 2, 28, 140, 24, 24},
    {kPageHelp, IDC_HELPPICTURE1 + 3, 28, 180, 24, 24},
    {kPageHelp, IDC_HELPPICTURE1 + 4, 28, 220, 24, 24},
    {kPageHelp, IDC_HELPPICTURE1 + 5, 28, 260, 24, 24},
    {kPageHelp, IDC_HELPPICTURE1 + 6, 28, 300, 24, 24},
    {kPageHelp, IDC_LABEL4, 64, 64, 260, 16},
    {kPageHelp, IDC_LABEL3, 64, 104, 260, 16},
    {kPageHelp, IDC_LABEL6, 64, 144, 260, 16},
    {kPageHelp, IDC_LABEL7, 64, 184, 260, 16},
    {kPageHelp, IDC_LABEL10, 64, 224, 260, 16},
    {kPageHelp, IDC_LABEL30, 64, 264, 260, 16},
    {kPageHelp, IDC_LABEL32, 64, 304, 260, 16},
    {kPageTools, IDC_LABELTOOLS1 + 0, 28, 56, 190, 16},
    {kPageTools, IDC_TOOLSDESC1 + 0, 224, 56, 290, 34},
    {kPageTools, IDC_LABELTOOLS1 + 1, 28, 96, 190, 16},
    {kPageTools, IDC_TOOLSDESC1 + 1, 224, 96, 290, 34},
    {kPageTools, IDC_LABELTOOLS1 + 2, 28, 136, 190, 16},
    {kPageTools, IDC_TOOLSDESC1 + 2, 224, 136, 290, 34},
    {kPageTools, IDC_LABELTOOLS1 + 3, 28, 176, 190, 16},
    {kPageTools, IDC_TOOLSDESC1 + 3, 224, 176, 290, 34},
    {kPageTools, IDC_LABELTOOLS1 + 4, 28, 216, 190, 16},
    {kPageTools, IDC_TOOLSDESC1 + 4, 224, 216, 290, 34},
    {kPageTools, IDC_LABELTOOLS1 + 5, 28, 256, 190, 16},
    {kPageTools, IDC_TOOLSDESC1 + 5, 224, 256, 290, 34},
    {kPageTools, IDC_LABELTOOLS1 + 6, 28, 296, 190, 16},
    {kPageTools, IDC_TOOLSDESC1 + 6, 224, 296, 290, 34},
    {kPageTools, IDC_LABELTOOLS1 + 7, 28, 336, 190, 16},
    {kPageTools, IDC_TOOLSDESC1 + 7, 224, 336, 290, 34},
    {kPageTools, IDC_LABELTOOLS1 + 8, 28, 376, 190, 16},
    {kPageTools, IDC_TOOLSDESC1 + 8, 224, 376, 290, 34},
    {kPageGetSupport, IDC_SUPPORTINTROLABEL, 28, 52, 490, 16},
    {kPageGetSupport, IDC_HELPFILELINE, 28, 84, 490, 16},
    {kPageGetSupport, IDC_SUPPORTTICKETLINE, 28, 108, 490, 16},
    {kPageGetSupport, IDC_TIPSHEADING, 28, 150, 490, 16},
    {kPageGetSupport, IDC_HOWREGISTERLABEL, 44, 176, 300, 16},
    {kPageGetSupport, IDC_HOWGETREFUNDLABEL, 44, 200, 300, 16},
    {kPageGetSupport, IDC_CANTUPDATELABEL, 44, 224, 300, 16},
    {kPageGetSupport, IDC_FEATURESHEADING, 28, 262, 490, 16},
    {kPageGetSupport, IDC_LABEL39, 44, 288, 300, 16},
    {kPageGetSupport, IDC_LABEL40, 44, 312, 300, 16},
    {kPageGetSupport, IDC_LABEL41, 44, 336, 300, 16},
    {kPageGetSupport, IDC_SUBMITLINE, 28, 376, 490, 16},
    {kPageUpdateMain, IDC_UPDATEWIZARDLABEL, 28, 52, 490, 16},
    {kPageUpdateMain, IDC_CLICKTOUPDATELABEL, 28, 88, 490, 16},
    {kPageUpdateMain, IDC_CHANGEUPDATESETTINGSLABEL, 28, 124, 200, 16},
    {kPageUpdateProgress, IDC_UPDATEWELCOMELABEL, 28, 52, 490, 16},
    {kPageUpdateProgress, IDC_UPDATEPROGRESSBAR, 28, 80, 482, 16},
    {kPageUpdateProgress, IDC_UPDATELOGMEMO, 28, 106, 482, 300},
    {kPageUpdateProgress, IDC_UPDATECANCELBUTTON, 420, 416, 90, 26},
    {kPageUpdateSuccess, IDC_UPDATEUPTODATELABEL, 28, 52, 490, 16},
    {kPageUpdateFailed, IDC_UPDATEADVICELABEL, 28, 52, 490, 32},
    {kPageUpdateFailed, IDC_BEFORECONTACTINGLABEL, 28, 100, 490, 16},
    {kPageUpdateFailed, IDC_CHECKCONNECTIONLABEL, 44, 124, 466, 16},
    {kPageUpdateFailed, IDC_CHECKFIREWALLLABEL, 44, 148, 466, 48},
};

struct TMenuComponent {
  int Id;
  const wchar_t* Name;
  const wchar_t* Caption;
};

// The tray menu, in order; 0 is a separator.
const TMenuComponent kTrayMenu[] = {
    {IDM_OPEN, L"OpenMenuItem", L"&Open"},     {0, nullptr, nullptr},
    {IDM_STARTSCAN, L"StartScanMenuItem", L"&Scan"}, {IDM_OPTIONS, L"Options1", L"O&ptions..."},
    {IDM_WEBSITE, L"Website1", L"&Tools"},     {0, nullptr, nullptr},
    {IDM_EXIT, L"Exit1", L"&Exit"},
};

// The messages another copy of the scanner sends: admitted through the message filter
// so that a copy with fewer rights than this window can still deliver them. Where the
// system has no filter, nothing needs admitting.
bool ChangeWindowMessageFilterSafe(UINT Message, DWORD Flag) {
  using TFilter = BOOL(WINAPI*)(UINT, DWORD);
  static const TFilter Filter = reinterpret_cast<TFilter>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilter")));
  return Filter && Filter(Message, Flag);
}

HFONT MakeFont(int Height, int Weight) {
  return CreateFontW(Height, 0, 0, 0, Weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

}  // namespace

void TVarnokelMainForm::SetMessageBoxFunc(TMessageBoxFunc Func) { GMessageBox = Func; }

int TVarnokelMainForm::AskUser(const std::wstring& Text, UINT Flags) {
  const wchar_t* Caption = (Flags & MB_ICONWARNING) ? L"Warning" : kApplicationTitle;
  return (GMessageBox ? GMessageBox : ::MessageBoxW)(FHandle, Text.c_str(), Caption, Flags);
}

TVarnokelMainForm::TVarnokelMainForm(HINSTANCE Instance, std::vector<std::wstring> Args)
    : FInstance(Instance), FCommandLineParams(std::move(Args)) {}

std::unique_ptr<TVarnokelMainForm> TVarnokelMainForm::Create(HINSTANCE Instance, std::vector<std::wstring> Args) {
  INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES |
                                                      ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&Controls);
  LoadLibraryW(L"Msftedit.dll");  // RICHEDIT50W of the details page
  RegisterLinkLabelClass(Instance);

  std::unique_ptr<TVarnokelMainForm> Form(new TVarnokelMainForm(Instance, std::move(Args)));
  // Shared icons: the window class keeps them past any one window.
  Form->FIcon =
      static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(IDI_VARNOKEL), IMAGE_ICON, 32, 32, LR_SHARED));
  Form->FSmallIcon =
      static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(IDI_VARNOKEL), IMAGE_ICON, 16, 16, LR_SHARED));
  WNDCLASSEXW Class{sizeof(Class)};
  if (!GetClassInfoExW(Instance, kMainWindowClass, &Class)) {
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = Instance;
    Class.hIcon = Form->FIcon;
    Class.hIconSm = Form->FSmallIcon;
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    Class.lpszClassName = kMainWindowClass;
    if (!RegisterClassExW(&Class)) return nullptr;
  }
  // A fixed border with the system menu and the minimise button only.
  const DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT Frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&Frame, Style, FALSE, 0);
  const int Width = Frame.right - Frame.left, Height = Frame.bottom - Frame.top;
  const int X = (GetSystemMetrics(SM_CXSCREEN) - Width) / 2, Y = (GetSystemMetrics(SM_CYSCREEN) - Height) / 2;
  if (!CreateWindowExW(0, kMainWindowClass, kApplicationTitle, Style, X, Y, Width, Height, nullptr, nullptr, Instance,
                       Form.get()))
    return nullptr;
  Form->FormCreate();
  if (Form->FApplicationVisible) {
    ShowWindow(Form->FHandle, SW_SHOW);
    UpdateWindow(Form->FHandle);
    Form->FormShow();
  }
  return Form;
}

TVarnokelMainForm::~TVarnokelMainForm() {
  // A run of the update ends first: its events come to this window.
  clWebUpdate.reset();
  FElevated.reset();
  FTray.reset();
  if (FHandle) {
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
  if (FTrayMenu) DestroyMenu(FTrayMenu);
  if (FWelcomeImages) ImageList_Destroy(FWelcomeImages);
  if (FHelpImages) ImageList_Destroy(FHelpImages);
  for (HGDIOBJ Object : {static_cast<HGDIOBJ>(FFont), static_cast<HGDIOBJ>(FBoldFont),
                         static_cast<HGDIOBJ>(FHeadingFont), static_cast<HGDIOBJ>(FTitleFont),
                         static_cast<HGDIOBJ>(FStripNameFont), static_cast<HGDIOBJ>(FStrip),
                         static_cast<HGDIOBJ>(FBanner), static_cast<HGDIOBJ>(FStripBrush),
                         static_cast<HGDIOBJ>(FWhiteBrush)})
    if (Object) DeleteObject(Object);
}

// ---- creation ----

void TVarnokelMainForm::FormCreate() {
  for (UINT Message : {WM_SHOW_APP, WM_SCAN_SCHEDULE, WM_UPDATE, WM_RESERVED_6FC})
    ChangeWindowMessageFilterSafe(Message, 1);
  CreateControls();
  ShowPage(kPageWelcome);
  NoteBookPageChanged();  // the status lines are filled at start-up in any case
  CreateWebUpdate();
  LoadGlobalVars();
  if (HasSwitch(FCommandLineParams, L"-scan") || HasSwitch(FCommandLineParams, L"-scan_schedule") ||
      HasSwitch(FCommandLineParams, L"-update"))
    FApplicationVisible = false;
  gAdd2ResultsListStrategy = std::make_unique<TAdd2ResultsListStrategy>();
  FPipeClient = std::make_unique<TPipeClient>(kSchedulePipeName, kScheduleStartEventName);
  FPipeClient->Start();
  OnScheduleUpdated = [this] { ::NotifyScheduleUpdated(*FPipeClient); };
  for (const std::wstring& Arg : FCommandLineParams) {
    if (CompareStringOrdinal(Arg.c_str(), -1, L"-scan_schedule", -1, TRUE) == CSTR_EQUAL)
      WMScheduleScan();
    else if (CompareStringOrdinal(Arg.c_str(), -1, L"-update", -1, TRUE) == CSTR_EQUAL)
      WMUpdate();
  }
}

void TVarnokelMainForm::CreateControls() {
  FFont = MakeFont(-11, FW_NORMAL);
  FBoldFont = MakeFont(-11, FW_BOLD);
  FHeadingFont = MakeFont(-17, FW_BOLD);
  FTitleFont = MakeFont(-30, FW_BOLD);
  FStripNameFont = MakeFont(-13, FW_BOLD);
  FStrip = static_cast<HBITMAP>(LoadImageW(FInstance, MAKEINTRESOURCEW(IDB_STRIP), IMAGE_BITMAP, 0, 0, 0));
  FBanner = static_cast<HBITMAP>(LoadImageW(FInstance, MAKEINTRESOURCEW(IDB_BANNER), IMAGE_BITMAP, 0, 0, 0));
  FStripBrush = CreatePatternBrush(FStrip);
  FWhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
  HBITMAP Welcome = static_cast<HBITMAP>(LoadImageW(FInstance, MAKEINTRESOURCEW(IDB_WELCOME), IMAGE_BITMAP, 0, 0, 0));
  FWelcomeImages = ImageList_Create(kWelcomePictureSize, kWelcomePictureSize, ILC_COLOR24 | ILC_MASK, 3, 0);
  ImageList_AddMasked(FWelcomeImages, Welcome, RGB(255, 0, 255));
  DeleteObject(Welcome);

  CreateLeftLinks();
  for (int I = 0; I < kPageCount; ++I) {
    HWND Page = CreateDialogParamW(FInstance, MAKEINTRESOURCEW(IDD_PAGE_FIRST + I), FHandle, PageProc,
                                   reinterpret_cast<LPARAM>(this));
    FPages[I] = Page;
    SetWindowLongPtrW(Page, GWLP_ID, IDC_PAGE_FIRST + I);
    SetWindowPos(Page, nullptr, kStripWidth, kBannerHeight, kClientWidth - kStripWidth,
                 kClientHeight - kBannerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    SendDlgItemMessageW(Page, IDC_PAGEHEADING, WM_SETFONT, reinterpret_cast<WPARAM>(FHeadingFont), FALSE);
    SetWindowPos(GetDlgItem(Page, IDC_PAGEHEADING), nullptr, 28, 16, 490, 24, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (const TPlace& P : kPlaces)
    SetWindowPos(PageControl(P.Page, P.Id), nullptr, P.X, P.Y, P.W, P.H, SWP_NOZORDER | SWP_NOACTIVATE);
  for (int Id : {IDC_LABEL2, IDC_LABEL11, IDC_LABEL12})
    SetLinkFamily(PageControl(kPageWelcome, Id), TLinkFamily::Welcome);

  // Scan page: the results tree, the progress bar, the result actions.
  FResultsView.Attach(PageControl(kPageScan, IDC_RESULTSTREEVIEW), gResultsController->Tree(), FInstance);
  const std::wstring Captions[4] = {LangText(txtLocation), LangText(txtSeverity), LangText(txtType), LangText(txtDetails)};
  FResultsView.SetColumnCaptions(Captions);
  FResultsView.OnChecked = [this] { UpdateCheckedCountLabel(); };
  FResultsView.OnLinkClick = [this](TSpyware* Spyware) { ShowDetailsPage(Spyware); };
  SendDlgItemMessageW(FPages[kPageScan], IDC_PROGRESSBAR, PBM_SETRANGE32, 0, 100);
  SendDlgItemMessageW(FPages[kPageScan], IDC_SOLVELABEL, WM_SETFONT, reinterpret_cast<WPARAM>(FBoldFont), FALSE);
  LocalizeCaptions();
  CreateSettingsPages();
  CreateHelpPages();
  CreateUpdatePages();
  FScanDescText = WindowText(PageControl(kPageScan, IDC_SCANDESCLABEL));
  ShowScanNotebookPage(0);

  // Restore page: a list with check boxes.
  HWND Backups = PageControl(kPageRestore, IDC_BACKUPSLISTBOX);
  // A kept entry's row ends in the reason, often past the list's edge: the tip shows it whole.
  ListView_SetExtendedListViewStyle(Backups, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  LVCOLUMNW Column{};
  Column.mask = LVCF_WIDTH;
  Column.cx = 472 - GetSystemMetrics(SM_CXVSCROLL) - 4;
  ListView_InsertColumn(Backups, 0, &Column);

  // Details page: the box writes in the window's font.
  HWND Details = PageControl(kPageDetectionDetails, IDC_DETAILSRICHEDIT);
  SendMessageW(Details, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  for (int Id : {IDC_THREATNAMELABEL, IDC_THREATTYPELABEL})
    SendDlgItemMessageW(FPages[kPageDetectionDetails], Id, WM_SETFONT, reinterpret_cast<WPARAM>(FBoldFont), FALSE);

  FTray = std::make_unique<TTrayIcon>(FHandle, WM_VNK_TRAY, FSmallIcon, kApplicationTitle);
  FTrayMenu = CreatePopupMenu();
  for (const TMenuComponent& Item : kTrayMenu) {
    if (!Item.Id) {
      AppendMenuW(FTrayMenu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const std::wstring Caption = LangCaption(kMainWindowClass, Item.Name + std::wstring(L".Caption"), Item.Caption);
    AppendMenuW(FTrayMenu, MF_STRING, Item.Id, Caption.c_str());
  }
  SetMenuDefaultItem(FTrayMenu, IDM_OPEN, FALSE);
}

void TVarnokelMainForm::LocalizeCaptions() {
  for (const TComponent& C : kComponents) {
    TranslateCaption(C.Page < 0 ? LeftLink(C.Id) : PageControl(C.Page, C.Id), kMainWindowClass, C.Name);
  }
}

void TVarnokelMainForm::CreateLeftLinks() {
  for (const TLeftLink& Link : kLeftLinks) {
    HWND Label = CreateWindowExW(0, kLinkLabelClass, Link.Caption, WS_CHILD | WS_VISIBLE, 24, Link.Top,
                                 kStripWidth - 36, Link.Height, FHandle,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(Link.Id)), FInstance, nullptr);
    SetLinkFamily(Label, TLinkFamily::LeftMenu);
  }
}

// ---- painting ----

void TVarnokelMainForm::Paint() {
  PAINTSTRUCT Ps;
  HDC Dc = BeginPaint(FHandle, &Ps);
  HDC Src = CreateCompatibleDC(Dc);
  HGDIOBJ Old = SelectObject(Src, FStrip);
  BitBlt(Dc, 0, 0, kStripWidth, kClientHeight, Src, 0, 0, SRCCOPY);
  SelectObject(Src, FBanner);
  BitBlt(Dc, kStripWidth, 0, kClientWidth - kStripWidth, kBannerHeight, Src, 0, 0, SRCCOPY);
  SelectObject(Src, Old);
  DeleteDC(Src);
  // The product name over the banner and at the top of the strip.
  HGDIOBJ OldFont = SelectObject(Dc, FTitleFont);
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, kBannerTextColour);
  RECT Banner{kStripWidth + 24, 0, kClientWidth, kBannerHeight - 3};
  DrawTextW(Dc, kApplicationTitle, -1, &Banner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  DrawIconEx(Dc, 20, 22, FIcon, 32, 32, 0, nullptr, DI_NORMAL);
  SelectObject(Dc, FStripNameFont);
  SetTextColor(Dc, RGB(255, 255, 255));
  RECT Name{60, 22, kStripWidth, 54};
  DrawTextW(Dc, L"Anti-spyware", -1, &Name, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(Dc, OldFont);
  EndPaint(FHandle, &Ps);
}

void TVarnokelMainForm::DrawWelcomePicture(const DRAWITEMSTRUCT& Draw) {
  FillRect(Draw.hDC, &Draw.rcItem, FWhiteBrush);
  const int Index = Draw.CtlID - IDC_SCANPICTURE;
  const int X = Draw.rcItem.left + (Draw.rcItem.right - Draw.rcItem.left - kWelcomePictureSize) / 2;
  const int Y = Draw.rcItem.top + (Draw.rcItem.bottom - Draw.rcItem.top - kWelcomePictureSize) / 2;
  ImageList_Draw(FWelcomeImages, Index, Draw.hDC, X, Y, ILD_TRANSPARENT);
}

// ---- messages ----

LRESULT CALLBACK TVarnokelMainForm::WindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_NCCREATE) {
    auto* Self = static_cast<TVarnokelMainForm*>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
    Self->FHandle = Wnd;
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
  }
  auto* Self = reinterpret_cast<TVarnokelMainForm*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
  if (!Self) return DefWindowProcW(Wnd, Msg, W, L);
  // Nothing that goes wrong in a handler reaches the user: it is logged and the
  // program goes on.
  try {
    return Self->HandleMessage(Msg, W, L);
  } catch (...) {
    Log(L"Exception in the main window: " + CurrentExceptionText());
    return 0;
  }
}

LRESULT TVarnokelMainForm::HandleMessage(UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(FStripBrush);  // the left links lie on the strip
    case WM_COMMAND:
      OnCommand(LOWORD(W), HIWORD(W));
      return 0;
    case WM_TIMER:
      if (W == kShowProgressTimer) ShowProgressTimerTimer();
      return 0;
    case WM_CLOSE:
      CloseApp();
      return 0;
    case WM_LBUTTONUP:
      // The banner opens the home page.
      if (GET_X_LPARAM(L) >= kStripWidth && GET_Y_LPARAM(L) < kBannerHeight) ActionHomePageExecute();
      return 0;
    case WM_SHOW_APP:
      ShowApplication();
      return 0;
    case WM_UPDATE:
      WMUpdate();
      return 0;
    case WM_SCAN_SCHEDULE:
      WMScheduleScan();
      return 0;
    case WM_VNK_TRAY:
      OnTrayMessage(L);
      return 0;
    case WM_VNK_PASS_ENDED:
      OnPassEnded(reinterpret_cast<TProcessWatch*>(W));
      return 0;
  }
  if (Msg == TTrayIcon::TaskbarCreatedMessage() && FTray) {
    FTray->Readd();
    return 0;
  }
  return DefWindowProcW(FHandle, Msg, W, L);
}

INT_PTR CALLBACK TVarnokelMainForm::PageProc(HWND Page, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_INITDIALOG) {
    SetWindowLongPtrW(Page, GWLP_USERDATA, L);
    return FALSE;
  }
  auto* Self = reinterpret_cast<TVarnokelMainForm*>(GetWindowLongPtrW(Page, GWLP_USERDATA));
  if (!Self) return FALSE;
  try {
    return Self->HandlePageMessage(Page, Msg, W, L);
  } catch (...) {
    Log(L"Exception in a page of the main window: " + CurrentExceptionText());
    return FALSE;
  }
}

INT_PTR TVarnokelMainForm::HandlePageMessage(HWND Page, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(FWhiteBrush);
    case WM_CTLCOLORSTATIC: {
      HDC Dc = reinterpret_cast<HDC>(W);
      SetBkColor(Dc, RGB(255, 255, 255));
      SetTextColor(Dc, GetDlgCtrlID(reinterpret_cast<HWND>(L)) == IDC_PAGEHEADING ? kHeadingColour
                                                                                   : GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<INT_PTR>(FWhiteBrush);
    }
    case WM_COMMAND:
      OnCommand(LOWORD(W), HIWORD(W));
      return TRUE;
    case WM_NOTIFY: {
      LRESULT Result = 0;
      if (FResultsView.OnNotify(reinterpret_cast<NMHDR*>(L), Result)) {
        SetWindowLongPtrW(Page, DWLP_MSGRESULT, Result);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DRAWITEM: {
      const auto& Draw = *reinterpret_cast<DRAWITEMSTRUCT*>(L);
      if (Draw.CtlID >= IDC_SCANPICTURE && Draw.CtlID <= IDC_RESTOREPICTURE)
        DrawWelcomePicture(Draw);
      else if (Draw.CtlID == IDC_SEVERITYIMAGE)
        DrawSeverityImage(Draw);
      else if (Draw.CtlID >= IDC_HELPPICTURE1 && Draw.CtlID < IDC_HELPPICTURE1 + 7)
        DrawHelpPicture(Draw);
      return TRUE;
    }
  }
  return FALSE;
}

bool TVarnokelMainForm::PreTranslateMessage(MSG& Msg) {
  // The window sees F1 before the control that has the focus.
  if (Msg.message == WM_KEYDOWN && Msg.wParam == VK_F1 && (Msg.hwnd == FHandle || IsChild(FHandle, Msg.hwnd))) {
    FormKeyDown(VK_F1);
    return true;
  }
  return FActivePage >= 0 && IsDialogMessageW(FPages[FActivePage], &Msg);
}

void TVarnokelMainForm::OnCommand(int Id, int Code) {
  // The settings pages' controls tell their changes by other codes; everything else
  // acts on a click alone (a menu command, BN_CLICKED, STN_CLICKED: all 0). A picture
  // also tells a double click, and must not start and then stop a scan for it.
  if (Code != 0) {
    OnSettingsCommand(Id, Code);
    return;
  }
  switch (Id) {
    case IDC_LABELSTATUS: LabelStatusClick(); break;
    case IDC_SCANLABEL:
    case IDC_LABEL2:
    case IDC_SCANPICTURE: ScanLabelClick(); break;
    case IDC_CUSTOMIZELABEL:
    case IDC_LABEL11:
    case IDC_CUSTOMIZEPICTURE: CustomizeLabelClick(); break;
    case IDC_RESTORELABEL:
    case IDC_LABEL12:
    case IDC_RESTOREPICTURE: RestoreLabelClick(); break;
    case IDC_LABELTOOLS: LabelToolsClick(); break;
    case IDC_LABELOPTIONS: LabelOptionsClick(); break;
    case IDC_GETSUPPORTLABEL: GetSupportLabelClick(); break;
    case IDC_UPDATEONLINELABEL: UpdateOnlineLabelClick(); break;
    case IDC_CHECKALLLABEL: CheckAll(); break;
    case IDC_UNCHECKALLLABEL: UncheckAll(); break;
    case IDC_SOLVELABEL: SolveLabelClick(); break;
    case IDC_EXPORTRESULTSLABEL: ExportResults(); break;
    case IDC_BACKTORESULTSLABEL: BackToResultsLabelClick(); break;
    case IDC_UNDOBUTTON: UndoButtonClick(); break;
    case IDC_DELETEBUTTON: DeleteButtonClick(); break;
    case IDM_OPEN: OpenMenuItemClick(); break;
    case IDM_STARTSCAN: StartScanMenuItemClick(); break;
    case IDM_OPTIONS: Options1Click(); break;
    case IDM_WEBSITE: Website1Click(); break;
    case IDM_EXIT: Exit1Click(); break;
    default:
      if (!OnHelpCommand(Id) && !OnUpdateCommand(Id)) OnSettingsCommand(Id, Code);
      break;
  }
}

// ---- texts ----

void TVarnokelMainForm::SetCaption(const std::wstring& Caption) {
  SetWindowTextW(FHandle, Caption.c_str());
  if (FTray) FTray->SetHint(Caption);
}

void TVarnokelMainForm::SetText(int PageIndex, int Id, const std::wstring& Text) {
  SetDlgItemTextW(FPages[PageIndex], Id, Text.c_str());
}

void TVarnokelMainForm::SetScanLabel(const std::wstring& Caption) {
  SetWindowTextW(LeftLink(IDC_SCANLABEL), Caption.c_str());
}

// ---- navigation ----

void TVarnokelMainForm::ShowPage(int Index) {
  if (Index == FActivePage) return;
  const int Old = FActivePage;
  FActivePage = Index;
  ShowWindow(FPages[Index], SW_SHOW);
  if (Old >= 0) ShowWindow(FPages[Old], SW_HIDE);
  NoteBookPageChanged();
}

void TVarnokelMainForm::NoteBookPageChanged() {
  if (FActivePage == kPageUpdateProgress) ClearUpdateProgress();
  if (FActivePage != kPageWelcome) return;
  TOptions Options;
  SetText(kPageWelcome, IDC_LASTSCANLABEL, Options.GetDateTimeStr(L"LastScan", LangText(txtNever)));
  SetText(kPageWelcome, IDC_LASTUPDATELABEL, Options.GetDateTimeStr(L"LastUpdate", LangText(txtNever)));
  SetText(kPageWelcome, IDC_DATABASECOUNTLABEL, Options.GetOption(L"KnownSpywares", LangText(txtUnknown)));
}

void TVarnokelMainForm::LabelStatusClick() {
  if (FActivePage == kPageWelcome) return;
  ShowPage(kPageWelcome);
  if (SafeGetScanActive()) SetScanLabel(LangText(txtBackToResults));
}

void TVarnokelMainForm::LabelToolsClick() {
  ShowPage(kPageTools);
  if (SafeGetScanActive()) SetScanLabel(LangText(txtBackToResults));
}

void TVarnokelMainForm::LabelOptionsClick() {
  ShowPage(kPageHelp);
  if (SafeGetScanActive()) SetScanLabel(LangText(txtBackToResults));
}

void TVarnokelMainForm::GetSupportLabelClick() {
  ShowPage(kPageGetSupport);
  if (SafeGetScanActive()) SetScanLabel(LangText(txtBackToResults));
}

void TVarnokelMainForm::CustomizeLabelClick() {
  if (SafeGetScanActive()) return;
  LoadScanScanSettingsToControls();
  ShowPage(kPageCustomize);
}

void TVarnokelMainForm::UpdateOnlineLabelClick() {
  if (SafeGetScanActive()) return;
  if (!gScanManager || gScanManager->Completed())
    ShowPage(kPageUpdateMain);
  else
    AskUser(LangText(txtScanningProcessIsBeingAborted), MB_OK);
}

void TVarnokelMainForm::WMUpdate() {
  // Also while a scan runs: the first step then does nothing, the second starts.
  UpdateOnlineLabelClick();
  StartInetUpdateLabelClick();
}

// ---- showing ----

void TVarnokelMainForm::FormShow() {
  FFormShown = true;
  LoadScanScanSettingsToControls();
  TOptions Options;
  if (Options.GetOption(L"FirstRun", true)) {
    Options.SetOption(L"FirstRun", false);
    Options.SetOption(L"LastRemind", Now());
    Options.SetOption(L"ScanRegion", 1);
    std::vector<std::wstring> Drives;
    GetDrivesList(Drives);
    TScanPathes Pathes;
    Pathes.AddPathes(Drives);
    Pathes.Save(Options, L"");
    return;
  }
  const TDateTime Moment = Now();
  if (!ReminderDue(Options.GetOption(L"UpdateRemindPeriod", 2), Moment, Options.GetOption(L"LastRemind", 0.0)))
    return;
  Options.SetOption(L"LastRemind", Moment);
  if (HasSwitch(FCommandLineParams, L"-update")) return;
  if (AskUser(LangText(txtDatabaseOutOfDate) + L"\n\r" + LangText(txtDoYouWantToUpdate), MB_YESNO | MB_ICONWARNING) ==
      IDYES)
    UpdateOnlineLabelClick();
}

void TVarnokelMainForm::ShowApplication() {
  FApplicationVisible = true;
  if (IsIconic(FHandle))
    ShowWindow(FHandle, SW_RESTORE);
  else
    ShowWindow(FHandle, SW_SHOW);
  SetForegroundWindow(FHandle);
  if (!FFormShown) FormShow();
}

void TVarnokelMainForm::HideApplication() {
  FApplicationVisible = false;
  ShowWindow(FHandle, SW_HIDE);
}

void TVarnokelMainForm::TrayIconMouseDown() {
  // After a start in the tray the window was never shown, though the application
  // counts as visible: bring the two in line first, so this click shows the window.
  if (FApplicationVisible && !IsWindowVisible(FHandle)) HideApplication();
  if (FApplicationVisible)
    HideApplication();
  else
    ShowApplication();
}

void TVarnokelMainForm::TrayPopupMenuPopup() {
  const std::wstring Open = LangText(IsWindowVisible(FHandle) ? txtHideMenuItem : txtShowMenuItem);
  const std::wstring Scan = LangText(SafeGetScanActive() ? txtStop : txtScan);
  ModifyMenuW(FTrayMenu, IDM_OPEN, MF_BYCOMMAND | MF_STRING, IDM_OPEN, Open.c_str());
  ModifyMenuW(FTrayMenu, IDM_STARTSCAN, MF_BYCOMMAND | MF_STRING, IDM_STARTSCAN, Scan.c_str());
  SetMenuDefaultItem(FTrayMenu, IDM_OPEN, FALSE);
}

void TVarnokelMainForm::OnTrayMessage(LPARAM L) {
  switch (LOWORD(L)) {
    case WM_LBUTTONDOWN:
      TrayIconMouseDown();
      break;
    case WM_RBUTTONUP: {
      TrayPopupMenuPopup();
      POINT At;
      GetCursorPos(&At);
      SetForegroundWindow(FHandle);
      TrackPopupMenu(FTrayMenu, TPM_RIGHTBUTTON, At.x, At.y, 0, FHandle, nullptr);
      PostMessageW(FHandle, WM_NULL, 0, 0);
      break;
    }
  }
}

void TVarnokelMainForm::Options1Click() {
  ShowApplication();
  CustomizeLabelClick();
}

void TVarnokelMainForm::Website1Click() {
  ShowApplication();
  LabelToolsClick();
}
