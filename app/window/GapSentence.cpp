/*
 * Lays out a sentence around its link by splitting the text at the first run of three blanks. The
 * sentence's own static shrinks to the words before the gap, the link is moved behind it, and up
 * to two more statics take the remaining words. The shortened text no longer has a gap, so a
 * second call returns without changing anything until a new text is set.
 */
#include "GapSentence.h"
#include "WindowText.h"

#include <cwctype>
#include <string>
#include <vector>

#include "LinkLabel.h"
#include "resource.h"

namespace {

RECT RectInParent(HWND Control) {
  RECT R;
  GetWindowRect(Control, &R);
  // Converts both corners from screen to parent coordinates, which SetWindowPos expects for a
  // child window.
  MapWindowPoints(nullptr, GetParent(Control), reinterpret_cast<POINT*>(&R), 2);
  return R;
}

// Holds one device context for its lifetime. Each method selects its font and puts the old one
// back, so no font is still selected when the context is released.
class TMeasure {
public:
  TMeasure(HWND Window, HFONT Font) : FWindow(Window), FDc(GetDC(Window)), FFont(Font) {}
  ~TMeasure() { ReleaseDC(FWindow, FDc); }
  int Width(const std::wstring& Text, HFONT Font = nullptr) const {
    HGDIOBJ Old = SelectObject(FDc, Font ? Font : FFont);
    SIZE Size{};
    GetTextExtentPoint32W(FDc, Text.c_str(), static_cast<int>(Text.size()), &Size);
    SelectObject(FDc, Old);
    return Size.cx;
  }
  int LineHeight() const {
    HGDIOBJ Old = SelectObject(FDc, FFont);
    TEXTMETRICW Metrics{};
    GetTextMetricsW(FDc, &Metrics);
    SelectObject(FDc, Old);
    return Metrics.tmHeight + 2;
  }
  int WrappedHeight(const std::wstring& Text, int BoxWidth) const {
    HGDIOBJ Old = SelectObject(FDc, FFont);
    RECT Box{0, 0, BoxWidth, 0};
    // DT_CALCRECT draws nothing and only extends the box downward. DT_NOPREFIX counts an ampersand
    // as a character, matching the SS_NOPREFIX statics that show the text.
    DrawTextW(FDc, Text.c_str(), -1, &Box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(FDc, Old);
    return Box.bottom + 2;
  }

private:
  HWND FWindow;
  HDC FDc;
  HFONT FFont;
};

// A static of the sentence's parent that holds a part of the sentence.
void PlacePart(HWND Sentence, int Id, const std::wstring& Text, int Left, int Top, int Width, int Height) {
  HWND Parent = GetParent(Sentence);
  // An existing part with this id is reused, so a repeated layout does not stack statics on each
  // other.
  HWND Part = GetDlgItem(Parent, Id);
  if (!Part)
    Part = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, Parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(Parent, GWLP_HINSTANCE)), nullptr);
  SendMessageW(Part, WM_SETFONT, SendMessageW(Sentence, WM_GETFONT, 0, 0), FALSE);
  SetWindowTextW(Part, Text.c_str());
  SetWindowPos(Part, nullptr, Left, Top, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void PlaceLinkInGap(HWND Sentence, HWND Link) {
  const std::wstring Text = WindowText(Sentence);
  const size_t Gap = Text.find(L"   ");
  if (Gap == std::wstring::npos) return;
  // Is npos when only blanks follow the gap; the loop then does not run and Words stays empty.
  const size_t After = Text.find_first_not_of(L' ', Gap);
  const std::wstring Head = Text.substr(0, Gap);
  std::vector<std::wstring> Words;
  for (size_t Pos = After; Pos != std::wstring::npos && Pos < Text.size();) {
    const size_t End = Text.find(L' ', Pos);
    Words.push_back(Text.substr(Pos, End == std::wstring::npos ? std::wstring::npos : End - Pos));
    Pos = End == std::wstring::npos ? End : Text.find_first_not_of(L' ', End);
  }

  // Taken before the sentence is shrunk below, since its original right edge is the limit for all
  // parts.
  const RECT Line = RectInParent(Sentence);
  const int RightEdge = Line.right;
  const TMeasure Measure(Sentence, reinterpret_cast<HFONT>(SendMessageW(Sentence, WM_GETFONT, 0, 0)));
  const int Space = Measure.Width(L" ");
  const int Height = Measure.LineHeight();
  const int HeadWidth = Measure.Width(Head);
  const int LinkWidth = Measure.Width(WindowText(Link), LinkBaseFont()) + 1;
  SetWindowTextW(Sentence, Head.c_str());
  SetWindowPos(Sentence, nullptr, Line.left, Line.top, HeadWidth + 1, Height, SWP_NOZORDER | SWP_NOACTIVATE);

  // Punctuation joins the link; a word is one blank apart.
  const bool Joined = !Words.empty() && !iswalnum(Words[0][0]);
  int X = Line.left + HeadWidth + (Head.empty() ? 0 : Space);
  int Top = Line.top;
  const int FirstWord = Words.empty() ? 0 : (Joined ? 0 : Space) + Measure.Width(Words[0]);
  // Only joined punctuation has to fit together with the link. With the edge at 518, X at 400, a
  // link of 117 and a full stop of 3, 520 is too far and both go down a line; an ordinary word may
  // wrap without the link.
  if (X + LinkWidth + (Joined ? FirstWord : 0) > RightEdge) {
    X = Line.left;
    Top += Height;
  }
  SetWindowPos(Link, nullptr, X, Top, LinkWidth, Height, SWP_NOZORDER | SWP_NOACTIVATE);
  X += LinkWidth;

  // The words that fit after the link, then the rest on the next line.
  std::wstring OnLine, Rest;
  int Used = 0;
  size_t I = 0;
  for (; I < Words.size(); ++I) {
    const int Width = (I == 0 ? (Joined ? 0 : Space) : Space) + Measure.Width(Words[I]);
    // Stops at the first word that does not fit, even if a later one would, to keep the word
    // order.
    if (X + Used + Width > RightEdge) break;
    OnLine += (I == 0 ? L"" : L" ") + Words[I];
    Used += Width;
  }
  for (; I < Words.size(); ++I) Rest += (Rest.empty() ? L"" : L" ") + Words[I];
  const int TailId = GetDlgCtrlID(Sentence) + IDC_GAPTAIL_OFFSET;
  if (!OnLine.empty()) {
    // OnLine carries no leading blank, so the blank counted in Used for an unjoined first word is
    // added to the position here.
    const int Left = X + (Joined ? 0 : Space);
    PlacePart(Sentence, TailId, OnLine, Left, Top, Measure.Width(OnLine) + 1, Height);
  }
  if (!Rest.empty()) {
    const int Width = RightEdge - Line.left;
    PlacePart(Sentence, TailId + 1, Rest, Line.left, Top + Height, Width, Measure.WrappedHeight(Rest, Width));
  }
}
