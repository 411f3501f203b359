#pragma once
// Run-time layout of the pages where dialog units alone do not do: a page's controls
// kept inside the page whatever size its font gives them, and sentences with a gap
// that a link fills.
#include <windows.h>

// The right margin a page keeps free.
constexpr int kPageMargin = 20;

// Controls that reach past the page's right margin are narrowed to it; push buttons
// keep their size and move left instead.
void FitControlsToPage(HWND Page);

// A sentence with a gap that its link fills, as "Click              to update program's
// database": the one caption a translator sees, laid out here. The sentence keeps the
// words before the gap and the link follows them; the words after the gap follow the
// link on its line as far as they fit (id: the sentence's + IDC_GAPTAIL_OFFSET), the
// rest goes onto the next line (id: one more). When not even the first word after the
// gap fits, the link starts the next line. RightEdge: where text must end, in the
// parent's coordinates. A sentence without a gap (three or more blanks) stays as it is.
void PlaceLinkInGap(HWND Sentence, HWND Link, int RightEdge);
