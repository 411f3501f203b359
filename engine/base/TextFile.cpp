/*
 * Converts between file bytes and wide text, choosing the encoding by byte-order mark first and by
 * the caller's Unmarked rule only when there is none. ReadTextFile passes the bytes it loads
 * through DecodeText, and WriteTextFile passes EncodeText's result to WriteWholeFile. The Encoding
 * that a read reports can be handed back to a write to keep the file's form.
 */
#include "base/TextFile.h"

#include "base/CodePage.h"

namespace {

// Joins byte pairs by hand, so one loop serves both orders: 41 00 read as little-endian gives
// 0x0041, "A". N / 2 drops an odd last byte.
std::wstring FromUtf16(const char* P, size_t N, bool BigEndian) {
  std::wstring Text(N / 2, L'\0');
  for (size_t i = 0; i < Text.size(); ++i) {
    unsigned char A = static_cast<unsigned char>(P[2 * i]), B = static_cast<unsigned char>(P[2 * i + 1]);
    Text[i] = static_cast<wchar_t>(BigEndian ? (A << 8) | B : (B << 8) | A);
  }
  return Text;
}

}  // namespace

bool DecodeText(const std::string& Bytes, TUnmarkedText Unmarked, std::wstring& Text, TTextEncoding& Encoding) {
  const char* P = Bytes.data();
  const size_t N = Bytes.size();
  Text.clear();
  if (N >= 3 && Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    Encoding = TTextEncoding::UTF8;
    // The result is ignored: once a mark is found, DecodeText returns true.
    TryFromCodePage(P + 3, N - 3, CP_UTF8, 0, Text);
  } else if (N >= 2 && Bytes.compare(0, 2, "\xFF\xFE") == 0) {
    Encoding = TTextEncoding::UTF16LE;
    Text = FromUtf16(P + 2, N - 2, false);
  } else if (N >= 2 && Bytes.compare(0, 2, "\xFE\xFF") == 0) {
    Encoding = TTextEncoding::UTF16BE;
    Text = FromUtf16(P + 2, N - 2, true);
  } else if (Unmarked == TUnmarkedText::Utf8Only) {
    Encoding = TTextEncoding::UTF8;
    if (!TryFromCodePage(P, N, CP_UTF8, MB_ERR_INVALID_CHARS, Text)) {
      Text.clear();
      return false;
    }
  } else {
    Encoding = TTextEncoding::ANSI;
    // Ansi skips the UTF-8 attempt. Otherwise the strict flag makes a lone byte E9 fail as UTF-8,
    // and the ANSI code page reads it.
    if (Unmarked == TUnmarkedText::Ansi || !TryFromCodePage(P, N, CP_UTF8, MB_ERR_INVALID_CHARS, Text))
      TryFromCodePage(P, N, CP_ACP, 0, Text);
  }
  return true;
}

std::string EncodeText(const std::wstring& Text, TTextEncoding Encoding) {
  switch (Encoding) {
    case TTextEncoding::UTF8:
      return "\xEF\xBB\xBF" + ToUtf8(Text);
    case TTextEncoding::UTF16LE:
    case TTextEncoding::UTF16BE: {
      const bool Little = Encoding == TTextEncoding::UTF16LE;
      std::string Bytes(Little ? "\xFF\xFE" : "\xFE\xFF");
      Bytes.reserve(2 + Text.size() * 2);
      for (wchar_t C : Text) {
        const char Lo = static_cast<char>(C & 0xFF), Hi = static_cast<char>((C >> 8) & 0xFF);
        Bytes += Little ? Lo : Hi;
        Bytes += Little ? Hi : Lo;
      }
      return Bytes;
    }
    default:
      // No mark is added, so a later read depends on its Unmarked argument.
      return ToCodePage(Text, CP_ACP);
  }
}

bool ReadTextFile(const std::wstring& Path, TUnmarkedText Unmarked, std::wstring& Text, TTextEncoding& Encoding,
                  DWORD& Error, LONGLONG MaxSize) {
  std::string Bytes;
  Text.clear();
  if (!ReadWholeFile(Path, Bytes, Error, MaxSize)) return false;
  if (DecodeText(Bytes, Unmarked, Text, Encoding)) return true;
  // DecodeText gives no error code of its own, so one is set here.
  Error = ERROR_NO_UNICODE_TRANSLATION;
  return false;
}

bool WriteTextFile(const std::wstring& Path, const std::wstring& Text, TTextEncoding Encoding, DWORD& Error) {
  return WriteWholeFile(Path, EncodeText(Text, Encoding), Error);
}
