#pragma once
// A sentence with a gap that its link fills, as "Click              to update program's
// database": the one caption a translator sees, laid out at run time. The sentence
// keeps the words before the gap, the link follows them, and the words after the gap
// go to a second static (id: the sentence's + IDC_GAPTAIL_OFFSET) right after the
// link, or onto the next line when the line has no room for them.
#include <windows.h>

// RightEdge: where text must end, in the parent's coordinates. A sentence without a
// gap (a run of three or more blanks) is left as it is.
void PlaceLinkInGap(HWND Sentence, HWND Link, int RightEdge);
