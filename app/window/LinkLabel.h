#pragma once
// The link labels of the scanner window: text that changes colour (and underline)
// under the mouse pointer, shows the hand cursor and tells its parent of a click with
// WM_COMMAND / STN_CLICKED, like a static control with SS_NOTIFY. Window class
// "VnkLink", usable in dialog templates. The background comes from the parent's
// WM_CTLCOLORSTATIC brush, aligned to the parent, so a link can lie on a picture.
#include <windows.h>

extern const wchar_t kLinkLabelClass[];  // "VnkLink"

// The three families of hover colours.
enum class TLinkFamily {
  LeftMenu,  // the left strip: white, orange and underlined under the pointer
  Welcome,   // the Welcome page: bold grey, orange bold underlined under the pointer
  InPage,    // every link inside a page: dark red underlined, orange under the pointer
  WebAddress,  // a web address shown as such (the about box): blue underlined, always
};

// Colours as the window's colour integers (lowest byte red).
constexpr COLORREF kLinkHoverColour = RGB(0xF0, 0x91, 0x00);
constexpr COLORREF kLeftMenuColour = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kWelcomeColour = RGB(0x54, 0x54, 0x54);
constexpr COLORREF kInPageColour = RGB(0xCC, 0x00, 0x00);
constexpr COLORREF kWebAddressColour = RGB(0x00, 0x00, 0xFF);

bool RegisterLinkLabelClass(HINSTANCE Instance);
void SetLinkFamily(HWND Link, TLinkFamily Family);
// The colour the link shows now.
COLORREF LinkTextColour(HWND Link);
// The link fonts are made from the window's font: Tahoma 8 point.
HFONT LinkBaseFont();
