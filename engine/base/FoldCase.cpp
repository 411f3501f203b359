/*
 * Maps the whole text in one system call, into a buffer of the same length.
 */
#include "base/FoldCase.h"

#include <windows.h>

std::wstring FoldCase(const std::wstring& Text) {
  // LCMapStringEx fails on a source length of zero.
  if (Text.empty()) return Text;
  std::wstring Folded(Text.size(), L'\0');
  const int Len = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, Text.data(), static_cast<int>(Text.size()),
                                &Folded[0], static_cast<int>(Folded.size()), nullptr, nullptr, 0);
  return Len == static_cast<int>(Folded.size()) ? Folded : Text;
}
