/*
 * Splits a sentence at its gap, measures the words before it, the link and the words after it,
 * then sets the three controls side by side. The measuring is done before the sentence's text is
 * cut down to its head. After that the control no longer holds the gap, so laying it out again
 * needs the full sentence put back first. The control for the tail is made on the first call that
 * needs it and found by its id later.
 */
#include "GapLine.h"

#include <cwctype>
#include <string>

#include "LinkLabel.h"
#include "resource.h"

namespace {

// One character more is reserved for the closing zero that GetWindowTextW writes; resize then cuts
// the string to the count actually copied.
std::wstring TextOf(HWND Window) {
  std::wstring Text(GetWindowTextLengthW(Window) + 1, L'\0');
  Text.resize(GetWindowTextW(Window, &Text[0], static_cast<int>(Text.size())));
  return Text;
}

// The old font goes back into the DC before it is released. If measuring fails, Size stays zeroed
// and the width is 0.
int TextWidth(HDC Dc, HFONT Font, const std::wstring& Text) {
  HGDIOBJ Old = SelectObject(Dc, Font);
  SIZE Size{};
  GetTextExtentPoint32W(Dc, Text.c_str(), static_cast<int>(Text.size()), &Size);
  SelectObject(Dc, Old);
  return Size.cx;
}

}  // namespace

void PlaceLinkInGap(HWND Sentence, HWND Link, int RightEdge) {
  const std::wstring Text = TextOf(Sentence);
  // Three blanks mark the gap, so single or double blanks between words do not count. With no gap
  // the function returns before it has touched a control.
  const size_t Gap = Text.find(L"   ");
  if (Gap == std::wstring::npos) return;
  // Skips the whole run of blanks: "Click    to update" with four blanks has Gap 5 and After 9,
  // giving "Click" and "to update". A sentence that ends in its gap has no tail.
  const size_t After = Text.find_first_not_of(L' ', Gap);
  const std::wstring Head = Text.substr(0, Gap);
  const std::wstring Tail = After == std::wstring::npos ? std::wstring() : Text.substr(After);

  HWND Parent = GetParent(Sentence);
  RECT Line;
  GetWindowRect(Sentence, &Line);
  // SetWindowPos places a child in its parent's client coordinates, while GetWindowRect gives
  // screen ones.
  MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&Line), 2);
  HFONT Font = reinterpret_cast<HFONT>(SendMessageW(Sentence, WM_GETFONT, 0, 0));
  HDC Dc = GetDC(Sentence);
  const int Space = TextWidth(Dc, Font, L" ");
  const int HeadWidth = TextWidth(Dc, Font, Head);
  const int LinkWidth = TextWidth(Dc, LinkBaseFont(), TextOf(Link));
  const int TailWidth = TextWidth(Dc, Font, Tail);
  TEXTMETRICW Metrics{};
  HGDIOBJ Old = SelectObject(Dc, Font);
  GetTextMetricsW(Dc, &Metrics);
  SelectObject(Dc, Old);
  const int Height = Metrics.tmHeight + 2;

  SetWindowTextW(Sentence, Head.c_str());
  SetWindowPos(Sentence, nullptr, Line.left, Line.top, HeadWidth + 1, Height, SWP_NOZORDER | SWP_NOACTIVATE);
  // With no words before the gap the link starts at the sentence's left edge, without a blank.
  const int LinkLeft = Line.left + HeadWidth + (Head.empty() ? 0 : Space);
  SetWindowPos(Link, nullptr, LinkLeft, Line.top, LinkWidth + 1, Height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (Tail.empty()) {
    ReleaseDC(Sentence, Dc);
    return;
  }

  // Punctuation joins the link; a word is one blank apart.
  int TailLeft = LinkLeft + LinkWidth + 1 + (iswalnum(Tail[0]) ? Space : 0);
  int TailTop = Line.top;
  int TailBoxWidth = TailWidth + 1;
  int TailHeight = Height;
  // With RightEdge 300, a tail of width 130 starting at 180 would end at 310, so it moves below
  // the sentence and may use the full width there.
  if (TailLeft + TailWidth > RightEdge) {
    TailLeft = Line.left;
    TailTop = Line.top + Height;
    TailBoxWidth = RightEdge - Line.left;
    RECT Wrapped{0, 0, TailBoxWidth, 0};
    Old = SelectObject(Dc, Font);
    // DT_CALCRECT draws nothing and only sets the height the broken lines need. DT_NOPREFIX
    // matches the control's SS_NOPREFIX, so an & is measured as it is shown.
    DrawTextW(Dc, Tail.c_str(), -1, &Wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(Dc, Old);
    TailHeight = Wrapped.bottom + 2;
  }
  ReleaseDC(Sentence, Dc);
  const int TailId = GetDlgCtrlID(Sentence) + IDC_GAPTAIL_OFFSET;
  HWND TailControl = GetDlgItem(Parent, TailId);
  if (!TailControl)
    TailControl = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, Parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(TailId)),
                                  reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(Parent, GWLP_HINSTANCE)), nullptr);
  SendMessageW(TailControl, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  SetWindowTextW(TailControl, Tail.c_str());
  SetWindowPos(TailControl, nullptr, TailLeft, TailTop, TailBoxWidth, TailHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}
