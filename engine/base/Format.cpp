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

// One placeholder: "%", an optional "-", a width, a "." and a precision, and the
// conversion letter; or "%%", a percent sign. A width or precision has at most
// kMaxPlaceholderDigits digits: no text needs more, and a longer one (from a language
// file) would ask for gigabytes of padding.
struct TPlaceholder {
  bool Percent = false;
  bool Left = false;
  int Width = 0;
  int Precision = -1;
  wchar_t Conversion = 0;
};

constexpr int kMaxPlaceholderDigits = 3;

// Reads the digits at Fmt[i] into Number; false when there are more than the most.
bool ReadPlaceholderNumber(const std::wstring& Fmt, size_t& i, int& Number) {
  for (int Digits = 0; i < Fmt.size() && iswdigit(Fmt[i]); ++i) {
    if (++Digits > kMaxPlaceholderDigits) return false;
    Number = Number * 10 + (Fmt[i] - L'0');
  }
  return true;
}

// Reads the placeholder whose '%' is at Fmt[i]; i ends on its conversion letter. False
// when the text ends before one, or its width or precision is too long.
bool ReadPlaceholder(const std::wstring& Fmt, size_t& i, TPlaceholder& P) {
  if (++i >= Fmt.size()) return false;
  if (Fmt[i] == L'%') {
    P.Percent = true;
    return true;
  }
  if (Fmt[i] == L'-') {
    P.Left = true;
    ++i;
  }
  if (!ReadPlaceholderNumber(Fmt, i, P.Width)) return false;
  if (i < Fmt.size() && Fmt[i] == L'.') {
    P.Precision = 0;
    ++i;
    if (!ReadPlaceholderNumber(Fmt, i, P.Precision)) return false;
  }
  if (i >= Fmt.size()) return false;
  P.Conversion = Fmt[i];
  return true;
}

}  // namespace

std::wstring FormatPlaceholders(const std::wstring& Fmt) {
  std::wstring Kinds;
  for (size_t i = 0; i < Fmt.size(); ++i) {
    if (Fmt[i] != L'%') continue;
    TPlaceholder P;
    if (!ReadPlaceholder(Fmt, i, P)) return Kinds + L'?';
    if (P.Percent) continue;
    switch (P.Conversion) {
      case L'd': case L'i': case L'u': case L'x': case L'X': Kinds += L'n'; break;
      case L'f': case L'g': case L'e': Kinds += L'f'; break;
      case L's': Kinds += L's'; break;
      case L'p': Kinds += L'p'; break;
      default: Kinds += L'?';
    }
  }
  return Kinds;
}

std::wstring FormatArgs(const std::wstring& Fmt, const std::vector<TFormatArg>& Args) {
  std::wstring Out;
  size_t Next = 0;
  for (size_t i = 0; i < Fmt.size(); ++i) {
    wchar_t c = Fmt[i];
    if (c != L'%') {
      Out += c;
      continue;
    }
    TPlaceholder Holder;
    if (!ReadPlaceholder(Fmt, i, Holder)) Mismatch(Fmt);
    if (Holder.Percent) {
      Out += L'%';
      continue;
    }
    const int Precision = Holder.Precision;
    if (Next >= Args.size()) Mismatch(Fmt);
    const TFormatArg& A = Args[Next++];
    wchar_t Buf[128];
    std::wstring Piece;
    switch (Holder.Conversion) {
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
    Out += Pad(Piece, Holder.Width, Holder.Left);
  }
  return Out;
}
