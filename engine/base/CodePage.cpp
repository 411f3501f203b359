/*
 * Both directions call the Windows converter twice, first for the length and then to fill a string
 * of exactly that size; a failure leaves the result empty.
 */
#include "base/CodePage.h"

bool TryFromCodePage(const char* Data, size_t Size, UINT CodePage, DWORD Flags, std::wstring& Text) {
  Text.clear();
  // Windows reports a zero length as an error, so an empty input is settled here as success.
  if (Size == 0) return true;
  const int In = static_cast<int>(Size);
  int Len = MultiByteToWideChar(CodePage, Flags, Data, In, nullptr, 0);
  if (Len <= 0) return false;
  Text.resize(static_cast<size_t>(Len));
  if (MultiByteToWideChar(CodePage, Flags, Data, In, &Text[0], Len) == Len) return true;
  Text.clear();
  return false;
}

std::wstring FromCodePage(const std::string& Bytes, UINT CodePage) {
  std::wstring Text;
  // The result can go unchecked, since Text is left empty on failure.
  TryFromCodePage(Bytes.data(), Bytes.size(), CodePage, 0, Text);
  return Text;
}

std::string ToCodePage(const std::wstring& Text, UINT CodePage) {
  std::string Bytes;
  if (Text.empty()) return Bytes;
  const int In = static_cast<int>(Text.size());
  int Len = WideCharToMultiByte(CodePage, 0, Text.data(), In, nullptr, 0, nullptr, nullptr);
  if (Len <= 0) return Bytes;
  Bytes.resize(static_cast<size_t>(Len));
  if (WideCharToMultiByte(CodePage, 0, Text.data(), In, &Bytes[0], Len, nullptr, nullptr) != Len) Bytes.clear();
  return Bytes;
}

std::string ToUtf8(const std::wstring& Text) { return ToCodePage(Text, CP_UTF8); }
std::wstring FromUtf8(const std::string& Text) { return FromCodePage(Text, CP_UTF8); }
