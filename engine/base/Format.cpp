#include "base/Format.h"

#include <cwchar>

#include "base/CodePage.h"

namespace {

std::wstring Pad(std::wstring Text, int Width, bool Left) {
  if (Width > 0 && static_cast<int>(Text.size()) < Width) {
    std::wstring Fill(Width - Text.size(), L' ');
    Text = Left ? Text + Fill : Fill + Text;
  }
  return Text;
}

// The bits %u and %x show: a negative 32-bit number as its 32 bits, as a DWORD
// that passed through an int would be.
uint64_t UnsignedBits(const TFormatArg& A) {
  if (A.Kind == TFormatArg::kSigned && A.I < 0 && A.I >= INT32_MIN) return static_cast<uint32_t>(A.I);
  return A.U;
}

[[noreturn]] void Mismatch(const std::wstring& Fmt) {
  throw EFormatError("Format '" + ToUtf8(Fmt) + "' invalid or incompatible with argument");
}

}  // namespace

std::wstring FormatArgs(const std::wstring& Fmt, const std::vector<TFormatArg>& Args) {
  std::wstring Out;
  size_t Next = 0;
  for (size_t i = 0; i < Fmt.size(); ++i) {
    wchar_t c = Fmt[i];
    if (c != L'%') {
      Out += c;
      continue;
    }
    if (++i >= Fmt.size()) Mismatch(Fmt);
    if (Fmt[i] == L'%') {
      Out += L'%';
      continue;
    }
    bool Left = false;
    if (Fmt[i] == L'-') {
      Left = true;
      ++i;
    }
    int Width = 0, Precision = -1;
    while (i < Fmt.size() && iswdigit(Fmt[i])) Width = Width * 10 + (Fmt[i++] - L'0');
    if (i < Fmt.size() && Fmt[i] == L'.') {
      Precision = 0;
      ++i;
      while (i < Fmt.size() && iswdigit(Fmt[i])) Precision = Precision * 10 + (Fmt[i++] - L'0');
    }
    if (i >= Fmt.size() || Next >= Args.size()) Mismatch(Fmt);
    const TFormatArg& A = Args[Next++];
    wchar_t Buf[128];
    std::wstring Piece;
    switch (Fmt[i]) {
      case L'd':
      case L'i':
        if (A.Kind == TFormatArg::kSigned) swprintf(Buf, 128, L"%lld", static_cast<long long>(A.I));
        else if (A.Kind == TFormatArg::kUnsigned) swprintf(Buf, 128, L"%llu", static_cast<unsigned long long>(A.U));
        else Mismatch(Fmt);
        Piece = Buf;
        if (Precision > 0 && static_cast<int>(Piece.size()) < Precision)
          Piece.insert(Piece[0] == L'-' ? 1 : 0, Precision - Piece.size() + (Piece[0] == L'-' ? 1 : 0), L'0');
        break;
      case L'u':
        if (A.Kind != TFormatArg::kSigned && A.Kind != TFormatArg::kUnsigned) Mismatch(Fmt);
        swprintf(Buf, 128, L"%llu", static_cast<unsigned long long>(UnsignedBits(A)));
        Piece = Buf;
        break;
      case L'x':
      case L'X': {
        if (A.Kind != TFormatArg::kSigned && A.Kind != TFormatArg::kUnsigned) Mismatch(Fmt);
        swprintf(Buf, 128, Fmt[i] == L'x' ? L"%llx" : L"%llX", static_cast<unsigned long long>(UnsignedBits(A)));
        Piece = Buf;
        if (Precision > 0 && static_cast<int>(Piece.size()) < Precision)
          Piece.insert(0, Precision - Piece.size(), L'0');
        break;
      }
      case L'p':
        if (A.Kind != TFormatArg::kPointer && A.Kind != TFormatArg::kUnsigned && A.Kind != TFormatArg::kSigned)
          Mismatch(Fmt);
        swprintf(Buf, 128, L"%016llX",
                 static_cast<unsigned long long>(A.Kind == TFormatArg::kPointer ? reinterpret_cast<uintptr_t>(A.P) : A.U));
        Piece = Buf;
        break;
      case L'f':
      case L'g':
      case L'e': {
        if (A.Kind != TFormatArg::kFloat) Mismatch(Fmt);
        wchar_t Spec[8] = {L'%', L'.', L'*', Fmt[i], 0};
        swprintf(Buf, 128, Spec, Precision < 0 ? (Fmt[i] == L'g' ? 15 : 2) : Precision, A.F);
        Piece = Buf;
        break;
      }
      case L's':
        if (A.Kind != TFormatArg::kText) Mismatch(Fmt);
        Piece = Precision >= 0 ? A.S.substr(0, Precision) : A.S;
        break;
      default:
        Mismatch(Fmt);
    }
    Out += Pad(Piece, Width, Left);
  }
  return Out;
}
