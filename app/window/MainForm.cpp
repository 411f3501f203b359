/*
 * Runs the main window: a strip of links on the left, a banner, page dialogs that take turns in
 * the remaining area, and a tray icon with its menu. Create makes the window, FormCreate fills it,
 * and FormShow does the work of the first showing, which a start in the tray puts off until
 * ShowApplication. A page's command goes to the view that owns the page, then to OnCommand here,
 * which serves links and menu items itself and offers the rest to the views. Whether a scan or the
 * elevated copy is running decides which of these act.
 */
#include "MainForm.h"

#include <commctrl.h>
#include <windowsx.h>

#include <exception>

#include "LinkLabel.h"
#include "PageTable.h"
#include "TrayIcon.h"
#include "WindowText.h"
#include "app/common/AppTexts.h"
#include "app/common/AppTitle.h"
#include "app/common/CommandLine.h"
#include "app/common/CoreIni.h"
#include "app/settings/FirstRun.h"
#include "app/settings/PipeClient.h"
#include "app/results/ScanControl.h"
#include "app/settings/Reminder.h"
#include "base/ExceptionText.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/PipeProtocol.h"
#include "resource.h"
#include "scan/ScanManager.h"
#include "scan/ScanPathes.h"
#include "scan/ScanSettings.h"

namespace {

constexpr COLORREF kHeadingColour = RGB(0x20, 0x40, 0x70);
constexpr COLORREF kBannerTextColour = RGB(0x14, 0x2A, 0x5C);

// Null stands for the system's MessageBoxW. A function set here serves every form of the process.
TMessageBoxFunc GMessageBox = nullptr;

// The left strip's links, top to bottom, with their component names: a language file
// gives their captions in the section "TVarnokelMainForm" as "Component.Caption".
struct TLeftLink {
  int Id;
  const wchar_t* Name;
  const wchar_t* Caption;
  int Top;
  int Height;
};

// The first eight links stand 26 pixels apart, from 96, 122, 148 down to 278. The last is 44 high
// instead of 16 because a link label wraps a long caption over several lines.
const TLeftLink kLeftLinks[] = {
    {IDC_LABELSTATUS, L"LabelStatus", L"Status", 96, 16},
    {IDC_SCANLABEL, L"ScanLabel", L"Scan your computer", 122, 16},
    {IDC_CUSTOMIZELABEL, L"CustomizeLabel", L"Customize scan", 148, 16},
    {IDC_RESTORELABEL, L"RestoreLabel", L"Restore changes", 174, 16},
    {IDC_LABELTOOLS, L"LabelTools", L"Tools", 200, 16},
    {IDC_LABELOPTIONS, L"LabelOptions", L"Help", 226, 16},
    {IDC_GETSUPPORTLABEL, L"GetSupportLabel", L"Get support", 252, 16},
    {IDC_UPDATEONLINELABEL, L"UpdateOnlineLabel", L"Update online", 278, 16},
    {IDC_RUNFACEBOOKLABEL, L"RunFacebookLabel", L"Join the Varnokel community for news and spyware alerts", 516, 44},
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
  // Looked up at run time, once, so that the program still loads where user32.dll lacks the
  // function.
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

std::vector<int> TVarnokelMainForm::PageTemplates() {
  std::vector<int> Templates;
  for (const TPageRow& Row : PageTable()) Templates.insert(Templates.end(), Row.Pages.begin(), Row.Pages.end());
  return Templates;
}

// Null for a template that has no page; ShowPage and PreTranslateMessage test for that before they
// use the old or the active page.
HWND TVarnokelMainForm::Page(int Template) const {
  const auto Found = FPages.find(Template);
  return Found == FPages.end() ? nullptr : Found->second;
}

std::unique_ptr<TVarnokelMainForm> TVarnokelMainForm::Create(HINSTANCE Instance, std::vector<std::wstring> Args) {
  INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES |
                                                      ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&Controls);
  LoadLibraryW(L"Msftedit.dll");  // RICHEDIT50W of the details page
  // Like the library above, this must come before the pages: a dialog whose template names an
  // unregistered control class is normally not created at all.
  RegisterLinkLabelClass(Instance);

  std::unique_ptr<TVarnokelMainForm> Form(new TVarnokelMainForm(Instance, std::move(Args)));
  // Shared icons: the window class keeps them past any one window.
  Form->FIcon =
      static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(IDI_VARNOKEL), IMAGE_ICON, 32, 32, LR_SHARED));
  Form->FSmallIcon =
      static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(IDI_VARNOKEL), IMAGE_ICON, 16, 16, LR_SHARED));
  WNDCLASSEXW Class{sizeof(Class)};
  // The class outlives the form, so a second Create in the same process finds it and skips the
  // registration.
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
  // Grows the client size by border and caption, so the client area comes out at kClientWidth by
  // kClientHeight. Left and top turn negative on the way, which is why the size is taken as a
  // difference.
  AdjustWindowRectEx(&Frame, Style, FALSE, 0);
  const int Width = Frame.right - Frame.left, Height = Frame.bottom - Frame.top;
  const int X = (GetSystemMetrics(SM_CXSCREEN) - Width) / 2, Y = (GetSystemMetrics(SM_CYSCREEN) - Height) / 2;
  // The form's address travels in the creation data. WindowProc stores it and sets FHandle during
  // this call, so the result only needs a test for failure.
  if (!CreateWindowExW(0, kMainWindowClass, kApplicationTitle, Style, X, Y, Width, Height, nullptr, nullptr, Instance,
                       Form.get()))
    return nullptr;
  Form->FormCreate();
  // Tested after FormCreate, which clears the flag when a switch asks for a start in the tray.
  if (Form->FApplicationVisible) {
    ShowWindow(Form->FHandle, SW_SHOW);
    UpdateWindow(Form->FHandle);
    Form->FormShow();
  }
  return Form;
}

TVarnokelMainForm::~TVarnokelMainForm() {
  // The views go first: a run of the update ends with them, and its events come to
  // the pages. The pages no longer hand their messages on from here.
  for (const auto& Page : FPages) SetWindowLongPtrW(Page.second, GWLP_USERDATA, 0);
  // These are plain pointers to the views, so they go before the views do; from here ViewOf
  // returns null.
  FPageViews.clear();
  FViews.clear();
  FElevated.reset();
  FTray.reset();
  if (FHandle) {
    // With the user data cleared, the messages that DestroyWindow sends go to DefWindowProcW and
    // not into a half destroyed form. The links and pages are child windows and go with it.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
  if (FTrayMenu) DestroyMenu(FTrayMenu);
  // Deleted last, because the windows used these fonts and brushes until now. The two icons are
  // not listed: they were loaded with LR_SHARED and are not ours to destroy.
  for (HGDIOBJ Object : {static_cast<HGDIOBJ>(FLook.Font), static_cast<HGDIOBJ>(FLook.BoldFont),
                         static_cast<HGDIOBJ>(FHeadingFont), static_cast<HGDIOBJ>(FTitleFont),
                         static_cast<HGDIOBJ>(FStripNameFont), static_cast<HGDIOBJ>(FStrip),
                         static_cast<HGDIOBJ>(FBanner), static_cast<HGDIOBJ>(FStripBrush),
                         static_cast<HGDIOBJ>(FLook.WhiteBrush)})
    if (Object) DeleteObject(Object);
}

// ---- creation ----

void TVarnokelMainForm::FormCreate() {
  for (UINT Message : {WM_SHOW_APP, WM_SCAN_SCHEDULE, WM_UPDATE, WM_RESERVED_6FC})
    ChangeWindowMessageFilterSafe(Message, 1);
  // Must precede ShowPage, which looks up a page and its view in the maps filled here.
  CreateControls();
  ShowPage(IDD_WELCOME);  // which fills the status lines
  LoadGlobalVars();
  if (HasSwitch(FCommandLineParams, L"-scan") || HasSwitch(FCommandLineParams, L"-scan_schedule") ||
      HasSwitch(FCommandLineParams, L"-update"))
    FApplicationVisible = false;
  gAdd2ResultsListStrategy = std::make_unique<TAdd2ResultsListStrategy>();
  FPipeClient = std::make_unique<TPipeClient>(kSchedulePipeName, kScheduleStartEventName);
  FPipeClient->Start();
  // Set once FPipeClient exists, since the callback dereferences it. The :: reaches the free
  // function, which the member of the same name would hide.
  OnScheduleUpdated = [this] { ::NotifyScheduleUpdated(*FPipeClient); };
  // The switches act only now, when pages, global variables and pipe client are in place. They are
  // taken in the order of the command line, without regard to case.
  for (const std::wstring& Arg : FCommandLineParams) {
    if (CompareStringOrdinal(Arg.c_str(), -1, L"-scan_schedule", -1, TRUE) == CSTR_EQUAL)
      WMScheduleScan();
    else if (CompareStringOrdinal(Arg.c_str(), -1, L"-update", -1, TRUE) == CSTR_EQUAL)
      WMUpdate();
  }
}

// The order counts: CreatePages gives the heading font to each page and hangs a callback on
// FElevated, so fonts and elevated copy come before it.
void TVarnokelMainForm::CreateControls() {
  FLook.Font = MakeFont(-11, FW_NORMAL);
  FLook.BoldFont = MakeFont(-11, FW_BOLD);
  FHeadingFont = MakeFont(-17, FW_BOLD);
  FTitleFont = MakeFont(-30, FW_BOLD);
  FStripNameFont = MakeFont(-13, FW_BOLD);
  FStrip = static_cast<HBITMAP>(LoadImageW(FInstance, MAKEINTRESOURCEW(IDB_STRIP), IMAGE_BITMAP, 0, 0, 0));
  FBanner = static_cast<HBITMAP>(LoadImageW(FInstance, MAKEINTRESOURCEW(IDB_BANNER), IMAGE_BITMAP, 0, 0, 0));
  // WM_CTLCOLORSTATIC returns this brush to the left links. They align it to the window's corner,
  // so each shows the piece of the strip that lies behind it.
  FStripBrush = CreatePatternBrush(FStrip);
  FLook.WhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
  FElevated = std::make_unique<TElevatedCopy>(FHandle, WM_VNK_PASS_STARTED, WM_VNK_PASS_ENDED);
  CreateLeftLinks();
  CreatePages();
  CreateTrayMenu();
}

void TVarnokelMainForm::CreateLeftLinks() {
  for (const TLeftLink& Link : kLeftLinks) {
    // Starting at 24 with a width of kStripWidth - 36, a link ends 12 pixels before the strip's
    // right edge. For a child window the menu argument is the control's id, which comes back in
    // WM_COMMAND.
    HWND Label = CreateWindowExW(0, kLinkLabelClass, Link.Caption, WS_CHILD | WS_VISIBLE, 24, Link.Top,
                                 kStripWidth - 36, Link.Height, FHandle,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(Link.Id)), FInstance, nullptr);
    // A new link starts in the InPage family, whose dark red is not meant for the strip.
    SetLinkFamily(Label, TLinkFamily::LeftMenu);
    TranslateCaption(Label, kMainWindowClass, Link.Name);
  }
}

// Returns the first view of the wanted type, or null. CreatePages uses FStatus, FScan, FRestore
// and FElevated's callback without a test, so the page table has to contain a row for each view
// needed there.
template <class TView>
TView* TVarnokelMainForm::FindView() const {
  for (const auto& View : FViews)
    if (auto* Found = dynamic_cast<TView*>(View.get())) return Found;
  return nullptr;
}

void TVarnokelMainForm::CreatePages() {
  for (const TPageRow& Row : PageTable()) {
    // One view serves all pages of its row. FViews owns it; FPageViews keeps only its address,
    // which stays valid when the vector grows because just the owning pointers move.
    FViews.push_back(Row.Make(*this));
    for (int Template : Row.Pages) {
      // PageProc receives this as the parameter of WM_INITDIALOG and keeps it. Messages that reach
      // the page earlier find no form and are left to the dialog's default handling.
      HWND Page = CreateDialogParamW(FInstance, MAKEINTRESOURCEW(Template), FHandle, PageProc,
                                     reinterpret_cast<LPARAM>(this));
      FPages[Template] = Page;
      FPageViews[Page] = FViews.back().get();
      SetWindowLongPtrW(Page, GWLP_ID, Template);
      SetWindowPos(Page, nullptr, kStripWidth, kBannerHeight, kClientWidth - kStripWidth,
                   kClientHeight - kBannerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
      SendDlgItemMessageW(Page, IDC_PAGEHEADING, WM_SETFONT, reinterpret_cast<WPARAM>(FHeadingFont), FALSE);
      SetWindowPos(GetDlgItem(Page, IDC_PAGEHEADING), nullptr, 28, 16, 490, 24, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  FStatus = FindView<TStatusView>();
  FScan = FindView<TScanView>();
  FRestore = FindView<TRestoreView>();
  FSettings = FindView<TSettingsViews>();
  FUpdate = FindView<TUpdateViews>();
  FHelp = FindView<THelpViews>();
  FScan->OnScanFinished = [this] { FStatus->ShowLastScan(); };
  FElevated->OnChanged = [this] {
    EnableScanLinks();
    FScan->EnableElevatedActions();
    FRestore->ElevatedCopyChanged();
  };
  // A second pass on purpose: by now all pages exist and the view pointers and callbacks above are
  // set, so a view's Create may count on them.
  for (const auto& View : FViews) View->Create();
}

void TVarnokelMainForm::CreateTrayMenu() {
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

// ---- painting ----

void TVarnokelMainForm::Paint() {
  PAINTSTRUCT Ps;
  HDC Dc = BeginPaint(FHandle, &Ps);
  HDC Src = CreateCompatibleDC(Dc);
  HGDIOBJ Old = SelectObject(Src, FStrip);
  // WS_CLIPCHILDREN keeps this from painting over the links and pages.
  BitBlt(Dc, 0, 0, kStripWidth, kClientHeight, Src, 0, 0, SRCCOPY);
  SelectObject(Src, FBanner);
  BitBlt(Dc, kStripWidth, 0, kClientWidth - kStripWidth, kBannerHeight, Src, 0, 0, SRCCOPY);
  // Takes our bitmap out of the DC before the DC is deleted; a bitmap can be selected into only
  // one DC at a time.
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
  // From 22 to 54 this is as high as the icon drawn at 22 with 32 pixels, so the centred name
  // lines up with it; the icon ends at 52, 8 pixels to the left.
  RECT Name{60, 22, kStripWidth, 54};
  DrawTextW(Dc, L"Anti-spyware", -1, &Name, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(Dc, OldFont);
  EndPaint(FHandle, &Ps);
}

// ---- messages ----

LRESULT CALLBACK TVarnokelMainForm::WindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  // This message brings the form's address. Messages that come before it find no user data and get
  // the default handling. FHandle is set here because handlers need it before CreateWindowExW
  // returns.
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
    // No exception may leave a window procedure, because its caller is the system's code.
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
      if (W == TScanView::kShowProgressTimer) ShowProgressTimerTimer();
      if (W == TElevatedCopy::kProgressTimer) FElevated->ShowProgress();
      return 0;
    case WM_CLOSE:
      // Not passed on, as DefWindowProcW would destroy the window. CloseApp only ends the message
      // loop, and the destructor destroys the window later.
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
    case WM_VNK_PASS_STARTED:
      FElevated->Started(W);
      return 0;
    case WM_VNK_PASS_ENDED:
      FElevated->Ended(reinterpret_cast<TProcessWatch*>(W));
      return 0;
    case WM_VNK_NOTICE:
      if (!FNotice.empty()) {
        // The member is emptied before the box opens: the box runs its own message loop, and a
        // further WM_VNK_NOTICE handled there would show the same text again.
        const std::wstring Text = std::move(FNotice);
        FNotice.clear();
        AskUser(Text, MB_OK | MB_ICONWARNING);
      }
      return 0;
    case TRestoreView::kBackupsListedMessage:
      FRestore->BackupsListed(W);
      return 0;
  }
  // This number is known only at run time, so it cannot be a case label above.
  if (Msg == TTrayIcon::TaskbarCreatedMessage() && FTray) {
    FTray->Readd();
    return 0;
  }
  return DefWindowProcW(FHandle, Msg, W, L);
}

INT_PTR CALLBACK TVarnokelMainForm::PageProc(HWND Page, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_INITDIALOG) {
    SetWindowLongPtrW(Page, GWLP_USERDATA, L);
    // FALSE keeps the dialog manager from setting the focus to a control of the page.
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

TPageView* TVarnokelMainForm::ViewOf(HWND Page) const {
  const auto Found = FPageViews.find(Page);
  return Found == FPageViews.end() ? nullptr : Found->second;
}

INT_PTR TVarnokelMainForm::HandlePageMessage(HWND Page, UINT Msg, WPARAM W, LPARAM L) {
  TPageView* View = ViewOf(Page);
  switch (Msg) {
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(FLook.WhiteBrush);
    case WM_CTLCOLORSTATIC: {
      HDC Dc = reinterpret_cast<HDC>(W);
      SetBkColor(Dc, RGB(255, 255, 255));
      SetTextColor(Dc, GetDlgCtrlID(reinterpret_cast<HWND>(L)) == IDC_PAGEHEADING ? kHeadingColour
                                                                                   : GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<INT_PTR>(FLook.WhiteBrush);
    }
    case WM_COMMAND:
      // A command the page's view leaves goes on to OnCommand, which may offer it to all views,
      // this one included. A view can therefore be asked twice and should return false without
      // side effects.
      if (!View || !View->OnCommand(LOWORD(W), HIWORD(W))) OnCommand(LOWORD(W), HIWORD(W));
      return TRUE;
    case WM_NOTIFY: {
      LRESULT Result = 0;
      if (View && View->OnNotify(reinterpret_cast<NMHDR*>(L), Result)) {
        // For most messages a dialog procedure's return value only says whether it was handled, so
        // the real answer goes into DWLP_MSGRESULT. The colour messages above are an exception and
        // return their brush directly.
        SetWindowLongPtrW(Page, DWLP_MSGRESULT, Result);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DRAWITEM:
      if (View) View->OnDrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(L));
      return TRUE;
  }
  return FALSE;
}

// True means the message is used up and must not be dispatched again.
bool TVarnokelMainForm::PreTranslateMessage(MSG& Msg) {
  // The window sees F1 before the control that has the focus.
  if (Msg.message == WM_KEYDOWN && Msg.wParam == VK_F1 && (Msg.hwnd == FHandle || IsChild(FHandle, Msg.hwnd))) {
    FormKeyDown(VK_F1);
    return true;
  }
  HWND Shown = Page(FActivePage);
  // Gives the shown page its keyboard handling, such as Tab between controls; hidden pages get
  // none.
  return Shown && IsDialogMessageW(Shown, &Msg);
}

void TVarnokelMainForm::OnCommand(int Id, int Code) {
  // Everything but the settings pages' controls acts on a click alone (a menu command,
  // BN_CLICKED, STN_CLICKED: all 0). A picture also tells a double click, and must not
  // start and then stop a scan for it.
  if (Code == 0) {
    switch (Id) {
      case IDC_LABELSTATUS: LabelStatusClick(); return;
      case IDC_SCANLABEL: ScanLabelClick(); return;
      case IDC_CUSTOMIZELABEL: CustomizeLabelClick(); return;
      case IDC_RESTORELABEL: RestoreLabelClick(); return;
      case IDC_LABELTOOLS: LabelToolsClick(); return;
      case IDC_LABELOPTIONS: LabelOptionsClick(); return;
      case IDC_GETSUPPORTLABEL: GetSupportLabelClick(); return;
      case IDC_UPDATEONLINELABEL: UpdateOnlineLabelClick(); return;
      case IDM_OPEN: OpenMenuItemClick(); return;
      case IDM_STARTSCAN: StartScanMenuItemClick(); return;
      case IDM_OPTIONS: Options1Click(); return;
      case IDM_WEBSITE: Website1Click(); return;
      case IDM_EXIT: Exit1Click(); return;
    }
  }
  // Reached by notifications with another code and by ids without a case above, such as the
  // strip's last link. The first view that returns true ends the search.
  for (const auto& View : FViews)
    if (View->OnCommand(Id, Code)) return;
}

// ---- texts ----

void TVarnokelMainForm::SetCaption(const std::wstring& Caption) {
  SetWindowTextW(FHandle, Caption.c_str());
  // The tray icon is made after the pages, so a caption set while the views are being created
  // finds none yet.
  if (FTray) FTray->SetHint(Caption);
}

void TVarnokelMainForm::SetScanLabel(const std::wstring& Caption) {
  SetWindowTextW(LeftLink(IDC_SCANLABEL), Caption.c_str());
}

std::wstring TVarnokelMainForm::ScanLabel() const { return WindowText(LeftLink(IDC_SCANLABEL)); }

// ---- navigation ----

void TVarnokelMainForm::ShowPage(int Template) {
  // Asking for the page already shown changes nothing, and its view is not told again.
  if (Template == FActivePage) return;
  HWND Old = Page(FActivePage);
  // Stored before PageShown is called, so a view that looks at the active page from there sees the
  // new one.
  FActivePage = Template;
  ShowWindow(Page(Template), SW_SHOW);
  if (Old) ShowWindow(Old, SW_HIDE);
  if (TPageView* View = ViewOf(Page(Template))) View->PageShown(Template);
}

void TVarnokelMainForm::ShowPageBesideScan(int Template) {
  ShowPage(Template);
  // While a scan is active its link serves as the way back from this page, and the caption says
  // so.
  if (SafeGetScanActive()) SetScanLabel(LangText(txtBackToResults));
}

void TVarnokelMainForm::LabelStatusClick() {
  // Unlike its neighbours this returns early, so a click while the page is already open leaves the
  // scan link's caption as it is.
  if (FActivePage == IDD_WELCOME) return;
  ShowPageBesideScan(IDD_WELCOME);
}

void TVarnokelMainForm::LabelToolsClick() { ShowPageBesideScan(IDD_TOOLS); }

void TVarnokelMainForm::LabelOptionsClick() { ShowPageBesideScan(IDD_HELP); }

void TVarnokelMainForm::GetSupportLabelClick() { ShowPageBesideScan(IDD_GETSUPPORT); }

void TVarnokelMainForm::CustomizeLabelClick() {
  if (SafeGetScanActive()) return;
  LoadScanScanSettingsToControls();
  ShowPage(IDD_CUSTOMIZE);
}

void TVarnokelMainForm::RestoreLabelClick() {
  if (SafeGetScanActive()) return;
  FRestore->RestoreLabelClick();
}

void TVarnokelMainForm::UpdateOnlineLabelClick() {
  if (SafeGetScanActive()) return;
  // A scan that is no longer active may still be winding down: the manager exists but has not
  // completed. The update page stays closed until then and the user is told why.
  if (!gScanManager || gScanManager->Completed())
    ShowPage(IDD_UPDATEMAIN);
  else
    AskUser(LangText(txtScanningProcessIsBeingAborted), MB_OK);
}

void TVarnokelMainForm::WMUpdate() {
  // Also while a scan runs: the first step then does nothing, the second starts.
  UpdateOnlineLabelClick();
  StartInetUpdateLabelClick();
}

void TVarnokelMainForm::ScanLabelClick() {
  // What the Customize page shows is what the user's scan covers, saved or not.
  SaveScanScanSettingsFromControls();
  FScan->ScanLabelClick();
}

void TVarnokelMainForm::EnableScanLinks() {
  // No scan starts before the elevated copy's end: meanwhile the user's controls that
  // start one are off (the tray menu's too), and the page with the copy's progress says
  // why.
  const BOOL Enable = !FElevated->Running();
  for (HWND Link :
       {LeftLink(IDC_SCANLABEL), PageControl(IDD_WELCOME, IDC_LABEL2), PageControl(IDD_WELCOME, IDC_SCANPICTURE)})
    EnableWindow(Link, Enable);
}

void TVarnokelMainForm::StartScanMenuItemClick() {
  // Must come first: the first showing runs FormShow, which fills the Customize controls that
  // ScanLabelClick then saves.
  ShowApplication();
  ScanLabelClick();
}

void TVarnokelMainForm::FormKeyDown(WORD Key) {
  if (Key == VK_F1) FHelp->ShowLocalHelp();
}

void TVarnokelMainForm::NotifyScheduleUpdated() {
  if (OnScheduleUpdated) OnScheduleUpdated();
}

void TVarnokelMainForm::CloseApp() {
  if (SafeGetScanActive()) {
    // Both callbacks are detached before the abort, so the ending scan does not report back into a
    // window that is closing.
    gScanManager->SetOnFound(nullptr);
    gScanManager->SetOnCompleted(nullptr);
    gScanManager->Abort();
    // Handed over before the reset, after which gScanManager would have nothing left to pass on.
    KeepUntilShutdown(gScanManager);
    gScanManager.reset();
  }
  AskForRestart();
  PostQuitMessage(0);
}

// ---- showing ----

void TVarnokelMainForm::ShowNotice(std::wstring Text) {
  // There is room for one notice: a newer text replaces one that has not been shown yet. Before
  // the first showing it is only stored, and FormShow posts the message. Posting also lets the
  // caller go on without waiting for the user.
  FNotice = std::move(Text);
  if (FFormShown) PostMessageW(FHandle, WM_VNK_NOTICE, 0, 0);
}

void TVarnokelMainForm::FormShow() {
  // Set before anything else: the question below runs a message loop, and a ShowApplication
  // handled there would otherwise enter FormShow again.
  FFormShown = true;
  if (!FNotice.empty()) PostMessageW(FHandle, WM_VNK_NOTICE, 0, 0);
  // ScanLabelClick saves whatever the Customize controls hold, so they need the stored settings
  // even if that page is never opened.
  LoadScanScanSettingsToControls();
  TOptions Options;
  const TFirstRun First = ReadFirstRun(Options);
  // Settings that cannot be read now are left alone: no defaults over them, and no
  // reminder from a date that could not be read.
  if (First == TFirstRun::Unknown) return;
  if (First == TFirstRun::Yes) {
    TOptionsChanges Changes(Options);
    Options.SetOption(L"FirstRun", false);
    // The reminder period starts with the first run, so the next start does not count from the
    // default 0.0.
    Options.SetOption(L"LastRemind", Now());
    Options.SetOption(L"ScanRegion", static_cast<int>(kRegionWholeComputer));
    RegionPathes(kRegionWholeComputer, {}).Save(Options, L"");
    return;
  }
  const TDateTime Moment = Now();
  if (!ReminderDue(Options.GetOption(L"UpdateRemindPeriod", 2), Moment, Options.GetOption(L"LastRemind", 0.0)))
    return;
  // Stored before the question, so the period starts anew whatever the answer, and also when
  // -update skips the question because FormCreate has already called WMUpdate.
  Options.SetOption(L"LastRemind", Moment);
  if (HasSwitch(FCommandLineParams, L"-update")) return;
  if (AskUser(LangText(txtDatabaseOutOfDate) + L"\n\r" + LangText(txtDoYouWantToUpdate), MB_YESNO | MB_ICONWARNING) ==
      IDYES)
    UpdateOnlineLabelClick();
}

void TVarnokelMainForm::ShowApplication() {
  FApplicationVisible = true;
  // SW_SHOW would leave a minimised window minimised, so that case needs SW_RESTORE.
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
  // Both captions are chosen at each opening, because visibility and scan change in between. The
  // window's real state is asked here, not FApplicationVisible, which can differ after a start in
  // the tray.
  const std::wstring Open = LangText(IsWindowVisible(FHandle) ? txtHideMenuItem : txtShowMenuItem);
  const std::wstring Scan = LangText(SafeGetScanActive() ? txtStop : txtScan);
  ModifyMenuW(FTrayMenu, IDM_OPEN, MF_BYCOMMAND | MF_STRING, IDM_OPEN, Open.c_str());
  // Off while the elevated copy runs, as the scan links are.
  ModifyMenuW(FTrayMenu, IDM_STARTSCAN, MF_BYCOMMAND | MF_STRING | (FElevated->Running() ? MF_GRAYED : 0),
              IDM_STARTSCAN, Scan.c_str());
  // ModifyMenuW puts a new item in place of the old one, so the default mark has to be set again.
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
      // A popup menu of a window that is not in the foreground does not close when the user clicks
      // elsewhere.
      SetForegroundWindow(FHandle);
      // The choice arrives as WM_COMMAND with code 0, so it takes the same way through OnCommand
      // as a click on a link.
      TrackPopupMenu(FTrayMenu, TPM_RIGHTBUTTON, At.x, At.y, 0, FHandle, nullptr);
      // An empty message after the menu forces a task switch back to this window; without it the
      // next opening of the menu may close at once.
      PostMessageW(FHandle, WM_NULL, 0, 0);
      break;
    }
  }
}

void TVarnokelMainForm::Options1Click() {
  // While a scan is active only this has an effect, as CustomizeLabelClick then returns at once.
  ShowApplication();
  CustomizeLabelClick();
}

void TVarnokelMainForm::Website1Click() {
  ShowApplication();
  LabelToolsClick();
}
