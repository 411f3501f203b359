#pragma once
// A sentence with a gap that its link fills, as "Click              to update program's
// database": the one caption a translator sees, laid out at run time. The sentence
// keeps the words before the gap and the link follows them; the words after the gap
// follow the link on its line as far as they fit (id: the sentence's +
// IDC_GAPTAIL_OFFSET), the rest goes onto the next line (id: one more). When not even
// the first word after the gap fits, the link starts the next line. The sentence's
// right edge, as placed, is where text must end. A sentence without a gap (three or
// more blanks) stays as it is.
#include <windows.h>

void PlaceLinkInGap(HWND Sentence, HWND Link);
