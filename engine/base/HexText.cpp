/*
 * Looks up each byte's two halves in a digit table.
 */
#include "base/HexText.h"

std::wstring HexText(const std::string& Bytes) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring Text;
  // Unsigned, so B >> 4 is never negative.
  for (unsigned char B : Bytes) {
    Text += kDigits[B >> 4];
    Text += kDigits[B & 15];
  }
  return Text;
}
