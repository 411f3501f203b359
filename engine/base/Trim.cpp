/*
 * Narrows [Begin, End) from both ends; text of blanks alone comes back empty.
 */
#include "base/Trim.h"

std::wstring TrimControls(const std::wstring& Text) {
  size_t Begin = 0, End = Text.size();
  while (Begin < End && Text[Begin] <= L' ') ++Begin;
  while (End > Begin && Text[End - 1] <= L' ') --End;
  return Text.substr(Begin, End - Begin);
}
