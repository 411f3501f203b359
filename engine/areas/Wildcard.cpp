/*
 * The mask is walked once from left to right with j as the place in Str; a star moves j to where
 * the text after it begins.
 */
#include "areas/Wildcard.h"

bool MatchesWildcard(const std::wstring& Str, const std::wstring& Mask) {
  size_t i = 0, j = 0;
  while (i < Mask.size()) {
    wchar_t C = Mask[i];
    if (C == L'*') {
      if (i + 1 == Mask.size()) return true;
      // The run always holds the character after the star, even another star.
      size_t End = Mask.find(L'*', i + 2);
      std::wstring Run = Mask.substr(i + 1, End == std::wstring::npos ? std::wstring::npos : End - (i + 1));
      size_t P = Str.find(Run);
      if (P == std::wstring::npos) return false;
      j = P;
      ++i;
    } else if (C == L'?') {
      ++i;
      ++j;
    } else {
      if (j >= Str.size() || Str[j] != C) return false;
      ++i;
      ++j;
    }
  }
  // "?" can move j past the end, so "a?" matches "a".
  return j >= Str.size();
}
