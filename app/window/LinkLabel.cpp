/*
 * Draws and runs a clickable text control. Each window owns a small state on the heap, held in its
 * user data from WM_NCCREATE to WM_NCDESTROY. Mouse messages change that state and ask for a
 * repaint; painting then derives colour and face from the family and the hover flag, fills the
 * background with the parent's brush and writes the window text. The class has to be registered
 * before a link, or a dialog template that names it, is created.
 */
#include "LinkLabel.h"
#include "WindowText.h"

#include <windowsx.h>

#include <memory>

const wchar_t kLinkLabelClass[] = L"VnkLink";

namespace {

struct TLinkState {
  TLinkFamily Family = TLinkFamily::InPage;
  bool Hot = false;
  // Set by the button going down on this link, so a release counts as a click only if the press
  // began here.
  bool Pressed = false;
};

// Null before WM_NCCREATE and after WM_NCDESTROY. Link must be of this class, since another
// window's user data would be read as a TLinkState.
TLinkState* StateOf(HWND Link) { return reinterpret_cast<TLinkState*>(GetWindowLongPtrW(Link, GWLP_USERDATA)); }

HFONT MakeFont(bool Bold, bool Underline) {
  // A negative height is the character height in pixels: 8 points at 96 dpi are 8 * 96 / 72 =
  // 10.67, rounded to 11.
  return CreateFontW(-11, 0, 0, 0, Bold ? FW_BOLD : FW_NORMAL, FALSE, Underline, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

// The four faces a link can show; made once, they live as long as the process.
HFONT LinkFont(bool Bold, bool Underline) {
  static const HFONT Fonts[4] = {MakeFont(false, false), MakeFont(false, true), MakeFont(true, false),
                                 MakeFont(true, true)};
  // Bold counts 2 and underline 1, in step with the order above: bold underlined is 2 + 1 = 3, the
  // last face.
  return Fonts[(Bold ? 2 : 0) + (Underline ? 1 : 0)];
}

void Colours(const TLinkState& S, COLORREF& Colour, bool& Bold, bool& Underline) {
  Colour = kInPageColour;
  Bold = false;
  Underline = true;
  switch (S.Family) {
    case TLinkFamily::LeftMenu:
      Colour = S.Hot ? kLinkHoverColour : kLeftMenuColour;
      Bold = false;
      Underline = S.Hot;
      break;
    case TLinkFamily::Welcome:
      Colour = S.Hot ? kLinkHoverColour : kWelcomeColour;
      Bold = true;
      Underline = S.Hot;
      break;
    case TLinkFamily::InPage:
      Colour = S.Hot ? kLinkHoverColour : kInPageColour;
      Bold = false;
      Underline = true;
      break;
    case TLinkFamily::WebAddress:
      Colour = kWebAddressColour;
      Bold = false;
      Underline = true;
      break;
  }
}

void Paint(HWND Link) {
  PAINTSTRUCT Ps;
  HDC Dc = BeginPaint(Link, &Ps);
  RECT Client;
  GetClientRect(Link, &Client);
  HWND Parent = GetParent(Link);
  HBRUSH Background = reinterpret_cast<HBRUSH>(SendMessageW(Parent, WM_CTLCOLORSTATIC,
                                                            reinterpret_cast<WPARAM>(Dc), reinterpret_cast<LPARAM>(Link)));
  // A picture brush of the parent lines up with the parent's own picture.
  POINT Origin{0, 0};
  // For a link at (24, 96) Origin becomes (24, 96), and the brush origin (-24, -96) is the
  // parent's corner.
  MapWindowPoints(Link, Parent, &Origin, 1);
  SetBrushOrgEx(Dc, -Origin.x, -Origin.y, nullptr);
  FillRect(Dc, &Client, Background ? Background : GetSysColorBrush(COLOR_WINDOW));

  const TLinkState& S = *StateOf(Link);
  COLORREF Colour;
  bool Bold, Underline;
  Colours(S, Colour, Bold, Underline);
  const std::wstring Text = WindowText(Link);
  const LONG Style = GetWindowLongW(Link, GWL_STYLE);
  UINT Format = DT_WORDBREAK;
  // The alignment is a number in the low style bits, not a flag, so it is masked and compared.
  if ((Style & SS_TYPEMASK) == SS_CENTER) Format |= DT_CENTER;
  if ((Style & SS_TYPEMASK) == SS_RIGHT) Format |= DT_RIGHT;
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, IsWindowEnabled(Link) ? Colour : GetSysColor(COLOR_GRAYTEXT));
  HGDIOBJ OldFont = SelectObject(Dc, LinkFont(Bold, Underline));
  DrawTextW(Dc, Text.c_str(), -1, &Client, Format);
  SelectObject(Dc, OldFont);
  EndPaint(Link, &Ps);
}

void SetHot(HWND Link, bool Hot) {
  TLinkState& S = *StateOf(Link);
  if (S.Hot == Hot) return;
  S.Hot = Hot;
  InvalidateRect(Link, nullptr, FALSE);
}

LRESULT CALLBACK LinkProc(HWND Link, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_NCCREATE:
      // Breaks to DefWindowProcW, whose TRUE lets the creation go on.
      SetWindowLongPtrW(Link, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TLinkState));
      break;
    case WM_NCDESTROY:
      std::unique_ptr<TLinkState>(StateOf(Link)).reset();
      SetWindowLongPtrW(Link, GWLP_USERDATA, 0);
      break;
    case WM_PAINT:
      Paint(Link);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only flicker.
      return 1;
    case WM_SETTEXT: {
      LRESULT R = DefWindowProcW(Link, Msg, W, L);
      InvalidateRect(Link, nullptr, FALSE);
      return R;
    }
    case WM_ENABLE:
      InvalidateRect(Link, nullptr, FALSE);
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    case WM_MOUSEMOVE:
      if (!StateOf(Link)->Hot) {
        // The system sends one WM_MOUSELEAVE per request, so each entry asks anew while Hot is
        // still false.
        TRACKMOUSEEVENT Track{sizeof(Track), TME_LEAVE, Link, 0};
        TrackMouseEvent(&Track);
        SetHot(Link, true);
      }
      return 0;
    case WM_MOUSELEAVE:
      SetHot(Link, false);
      return 0;
    case WM_LBUTTONDOWN:
      StateOf(Link)->Pressed = true;
      // With the capture a release outside the link still arrives here and clears Pressed.
      SetCapture(Link);
      return 0;
    case WM_LBUTTONUP: {
      const bool WasPressed = StateOf(Link)->Pressed;
      StateOf(Link)->Pressed = false;
      ReleaseCapture();
      RECT Client;
      GetClientRect(Link, &Client);
      // These macros keep the sign: a captured release left of or above the link has negative
      // coordinates.
      POINT P{GET_X_LPARAM(L), GET_Y_LPARAM(L)};
      if (WasPressed && PtInRect(&Client, P))
        SendMessageW(GetParent(Link), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Link), STN_CLICKED),
                     reinterpret_cast<LPARAM>(Link));
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_STATIC;
  }
  return DefWindowProcW(Link, Msg, W, L);
}

}  // namespace

bool RegisterLinkLabelClass(HINSTANCE Instance) {
  WNDCLASSEXW Class{sizeof(Class)};
  // Registering the same name twice would fail, so a class already known counts as success.
  if (GetClassInfoExW(Instance, kLinkLabelClass, &Class)) return true;
  Class.lpfnWndProc = LinkProc;
  Class.hInstance = Instance;
  Class.hCursor = LoadCursorW(nullptr, IDC_HAND);
  Class.lpszClassName = kLinkLabelClass;
  return RegisterClassExW(&Class) != 0;
}

void SetLinkFamily(HWND Link, TLinkFamily Family) {
  if (TLinkState* S = StateOf(Link)) {
    S->Family = Family;
    InvalidateRect(Link, nullptr, FALSE);
  }
}

COLORREF LinkTextColour(HWND Link) {
  COLORREF Colour = 0;
  bool Bold = false, Underline = false;
  if (TLinkState* S = StateOf(Link)) Colours(*S, Colour, Bold, Underline);
  return Colour;
}

HFONT LinkBaseFont() { return LinkFont(false, false); }
