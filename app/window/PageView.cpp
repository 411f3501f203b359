/*
 * Gives the views shared helpers for captions, positions, fonts and the message about an elevated
 * copy that did not start. Controls are looked up through the host by template and control id, so
 * the pages must exist before a view sets them up.
 */
#include "PageView.h"

#include <algorithm>
#include <climits>

#include "WindowText.h"
#include "app/common/CommandLine.h"
#include "app/passes/ElevatedCopy.h"
#include "resource.h"

void TPageView::TranslateCaptions(const TCaptionRow* Rows, size_t Count) const {
  for (size_t I = 0; I < Count; ++I)
    TranslateCaption(Host.PageControl(Rows[I].Page, Rows[I].Component.Id), kMainWindowClass, Rows[I].Component.Name);
}

void TPageView::PlaceControls(const TPlaceRow* Rows, size_t Count) const {
  for (size_t I = 0; I < Count; ++I) {
    const TPlaceRow& P = Rows[I];
    SetWindowPos(Host.PageControl(P.Page, P.Id), nullptr, P.X, P.Y, P.W, P.H, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Works in two passes: the first finds the leftmost child, the second moves the children by one
// common distance, which keeps their spacing. With the heading at 28 and the leftmost at 20, a
// child at 35 goes to 43.
void TPageView::AlignWithHeading(int Template) const {
  HWND Page = Host.Page(Template);
  HWND Heading = GetDlgItem(Page, IDC_PAGEHEADING);
  const auto PlaceOf = [Page](HWND Control) {
    RECT Rect;
    GetWindowRect(Control, &Rect);
    // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its
    // parent's.
    MapWindowPoints(nullptr, Page, reinterpret_cast<POINT*>(&Rect), 2);
    return Rect;
  };
  int Left = INT_MAX;
  for (HWND Child = GetWindow(Page, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
    if (Child != Heading) Left = std::min<int>(Left, PlaceOf(Child).left);
  const int Shift = PlaceOf(Heading).left - Left;
  // Left is still INT_MAX when the page holds nothing but its heading.
  if (Left == INT_MAX || Shift == 0) return;
  for (HWND Child = GetWindow(Page, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
    if (Child == Heading) continue;
    const RECT Rect = PlaceOf(Child);
    SetWindowPos(Child, nullptr, Rect.left + Shift, Rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TPageView::SetFont(int Template, int Id, HFONT Font) const {
  SendMessageW(Host.PageControl(Template, Id), WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
}

void TPageView::TellWhyNotStarted() const {
  const std::wstring& Why = Host.ElevatedCopy().WhyNotStarted();
  if (!Why.empty()) Host.AskUser(Why, MB_OK | MB_ICONWARNING);
}
