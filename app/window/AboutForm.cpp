/*
 * Runs the about box as a modal dialog that is filled before it appears. Execute keeps a
 * TAboutForm on its stack and passes the address as the dialog's creation parameter; DialogProc
 * stores it in the window's user data and sends later commands to it. FormCreate sizes the window,
 * places the controls and turns the texts into final captions. The texts of the dialog resource
 * double as fallback formats, so each one has to be read before its control is overwritten.
 */
#include "AboutForm.h"
#include "WindowText.h"

#include "app/common/AppTitle.h"
#include "app/common/CoreIni.h"
#include "LinkLabel.h"
#include "app/common/Links.h"
#include "base/Format.h"
#include "base/LangTable.h"
#include "base/Logger.h"
#include "resource.h"

const wchar_t TAboutForm::kFormName[] = L"TAboutForm";

namespace {

// The layout below depends on this size: the warning spans 16 to 346 (16 + 330), which leaves 16
// at the right, and the OK button ends at the same 346 (270 + 76).
const int kClientWidth = 362;
const int kClientHeight = 226;

// The box's controls in pixels of its fixed client area, so no font's dialog units
// can push one out of it.
struct TPlace {
  int Id, Left, Top, Width, Height;
};
const TPlace kPlaces[] = {
    {IDC_ABOUTICON, 16, 16, 32, 32},       {IDC_ABOUTAPPNAME, 64, 16, 282, 16},
    {IDC_ABOUTVERSION, 64, 36, 282, 16},   {IDC_ABOUTCOPYRIGHT, 64, 56, 282, 16},
    {IDC_ABOUTWARNING, 16, 84, 330, 84},   {IDC_ABOUTWEB, 16, 176, 220, 16},
    {IDOK, 270, 188, 76, 24},
};

// A translated format that does not fit its arguments falls back to the built-in one.
template <typename... TArgs>
std::wstring FormatCaption(const std::wstring& Translated, const std::wstring& BuiltIn, const TArgs&... Args) {
  // Only the translated format is guarded. The built-in text has to fit the arguments, because an
  // EFormatError from the second Format call leaves this function and FormCreate with it.
  try {
    return Format(Translated, Args...);
  } catch (const EFormatError&) {
    Log(L"Caption format does not fit: " + Translated);
    return Format(BuiltIn, Args...);
  }
}

}  // namespace

// A box larger than its owner gives a negative half: for an owner from 100 to 400 and a width of
// 401, (300 - 401) / 2 is -50, so the box starts at 50.
POINT TAboutForm::CentredOn(const RECT& Owner, int Width, int Height) {
  // Integer division truncates toward zero, as the halves must.
  return POINT{Owner.left + ((Owner.right - Owner.left) - Width) / 2,
               Owner.top + ((Owner.bottom - Owner.top) - Height) / 2};
}

void TAboutForm::Execute(HINSTANCE Instance, HWND Owner) {
  // DialogBoxParamW returns only after the dialog has ended, so this stack object outlives every
  // message that reaches it through the stored pointer.
  TAboutForm Form(Owner);
  if (DialogBoxParamW(Instance, MAKEINTRESOURCEW(IDD_ABOUT), Owner, DialogProc, reinterpret_cast<LPARAM>(&Form)) ==
      -1)
    LogFmt(L"About box failed %s", FormatErrorCode(GetLastError()));
  // The icon was loaded without LR_SHARED and so belongs to the form. It is destroyed only now,
  // when the control that showed it is gone.
  if (Form.FIcon) DestroyIcon(Form.FIcon);
}

INT_PTR CALLBACK TAboutForm::DialogProc(HWND Dialog, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_INITDIALOG) {
    auto* Self = reinterpret_cast<TAboutForm*>(L);
    // The pointer is stored before FormCreate runs, because the calls in there send messages that
    // come back to this procedure.
    SetWindowLongPtrW(Dialog, GWLP_USERDATA, L);
    Self->FHandle = Dialog;
    Self->FormCreate();
    return TRUE;
  }
  auto* Self = reinterpret_cast<TAboutForm*>(GetWindowLongPtrW(Dialog, GWLP_USERDATA));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while the user data is still zero;
  // they are left to the default handling.
  if (!Self) return FALSE;
  if (Msg == WM_COMMAND) {
    switch (LOWORD(W)) {
      case IDOK:
      case IDCANCEL:  // Esc and the close box
        Self->ButtonOKClick();
        return TRUE;
      case IDC_ABOUTWEB:
        Self->LabelWebClick();
        return TRUE;
    }
  }
  return FALSE;
}

std::wstring TAboutForm::Caption(int Id, const wchar_t* Component) const {
  // Id 0 stands for the dialog itself, whose title is looked up with an empty component name.
  return TranslatedCaption(Id ? GetDlgItem(FHandle, Id) : FHandle, kFormName, Id ? Component : L"");
}

void TAboutForm::FormCreate() {
  // The client area has its fixed size whatever the dialog units come to.
  const DWORD Style = static_cast<DWORD>(GetWindowLongW(FHandle, GWL_STYLE));
  const DWORD ExStyle = static_cast<DWORD>(GetWindowLongW(FHandle, GWL_EXSTYLE));
  RECT Frame{0, 0, kClientWidth, kClientHeight};
  // The frame grows outward from the client rectangle, so left and top usually turn negative; only
  // the differences give the outer size.
  AdjustWindowRectEx(&Frame, Style, FALSE, ExStyle);
  const int Width = Frame.right - Frame.left, Height = Frame.bottom - Frame.top;
  RECT Owner;
  GetWindowRect(FOwner, &Owner);
  const POINT At = CentredOn(Owner, Width, Height);
  SetWindowPos(FHandle, nullptr, At.x, At.y, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
  for (const TPlace& P : kPlaces)
    SetWindowPos(GetDlgItem(FHandle, P.Id), nullptr, P.Left, P.Top, P.Width, P.Height, SWP_NOZORDER | SWP_NOACTIVATE);

  // The captions are the formats; the built-in ones stand in for a translation that
  // does not fit.
  const std::wstring BuiltInCaption = WindowText(FHandle);
  SetWindowTextW(FHandle, FormatCaption(Caption(0, nullptr), BuiltInCaption, kApplicationTitle).c_str());
  FIcon = static_cast<HICON>(LoadImageW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(FOwner, GWLP_HINSTANCE)),
                                        MAKEINTRESOURCEW(IDI_VARNOKEL), IMAGE_ICON, 32, 32, 0));
  SendDlgItemMessageW(FHandle, IDC_ABOUTICON, STM_SETICON, reinterpret_cast<WPARAM>(FIcon), 0);
  SetDlgItemTextW(FHandle, IDC_ABOUTAPPNAME, kApplicationTitle);
  SetDlgItemTextW(FHandle, IDC_ABOUTWEB, GlobalVars.HelpHomePageLink.c_str());
  const std::wstring Version = WindowText(GetDlgItem(FHandle, IDC_ABOUTVERSION));
  SetDlgItemTextW(FHandle, IDC_ABOUTVERSION,
                  FormatCaption(Caption(IDC_ABOUTVERSION, L"LabelVersion"), Version, GlobalVars.Version).c_str());
  SYSTEMTIME Today;
  GetLocalTime(&Today);
  const std::wstring CopyRight = WindowText(GetDlgItem(FHandle, IDC_ABOUTCOPYRIGHT));
  SetDlgItemTextW(FHandle, IDC_ABOUTCOPYRIGHT,
                  FormatCaption(Caption(IDC_ABOUTCOPYRIGHT, L"LabelCopyRight"), CopyRight,
                                static_cast<int>(Today.wYear), GlobalVars.CopyRight)
                      .c_str());
  SetDlgItemTextW(FHandle, IDC_ABOUTWARNING, Caption(IDC_ABOUTWARNING, L"LabelWarning").c_str());
  SetDlgItemTextW(FHandle, IDOK, Caption(IDOK, L"ButtonOK").c_str());

  // The application name in bold; the web line blue and underlined.
  HFONT Font = reinterpret_cast<HFONT>(SendMessageW(FHandle, WM_GETFONT, 0, 0));
  // Copies the dialog font's description and changes only the weight, so the bold name keeps the
  // face and size of the other texts.
  LOGFONTW Bold{};
  GetObjectW(Font, sizeof(Bold), &Bold);
  Bold.lfWeight = FW_BOLD;
  // The initialiser runs on the first opening only, so opening the box repeatedly creates no
  // further fonts. WM_SETFONT does not hand the font over to the control.
  static const HFONT BoldFont = CreateFontIndirectW(&Bold);  // kept for the life of the process
  SendDlgItemMessageW(FHandle, IDC_ABOUTAPPNAME, WM_SETFONT, reinterpret_cast<WPARAM>(BoldFont), FALSE);
  SetLinkFamily(GetDlgItem(FHandle, IDC_ABOUTWEB), TLinkFamily::WebAddress);
}

void TAboutForm::ButtonOKClick() { EndDialog(FHandle, IDOK); }

void TAboutForm::LabelWebClick() { OpenURL(GlobalVars.HelpHomePageLink); }
