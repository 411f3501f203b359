#pragma once
// printf-style formatting with the argument types checked at run time: a format
// that does not fit its arguments throws EFormatError instead of reading garbage.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

class EFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TFormatArg {
  enum TKind { kSigned, kUnsigned, kFloat, kText, kPointer } Kind;
  int64_t I = 0;
  uint64_t U = 0;
  double F = 0;
  std::wstring S;
  const void* P = nullptr;

  TFormatArg(const std::wstring& v) : Kind(kText), S(v) {}
  TFormatArg(const wchar_t* v) : Kind(kText), S(v ? v : L"") {}
  TFormatArg(const void* v) : Kind(kPointer), P(v) {}
  TFormatArg(bool v) : Kind(kSigned), I(v ? 1 : 0) {}
  TFormatArg(double v) : Kind(kFloat), F(v) {}
  TFormatArg(float v) : Kind(kFloat), F(v) {}
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
  TFormatArg(T v, int = 0)
      : Kind(std::is_signed_v<T> ? kSigned : kUnsigned), I(static_cast<int64_t>(v)),
        U(static_cast<uint64_t>(v)) {}
};

std::wstring FormatArgs(const std::wstring& Fmt, const std::vector<TFormatArg>& Args);

// The placeholders of Fmt in order, each as the kind of argument it takes: 'n' a whole
// number (%d %i %u %x %X), 'f' a real number (%f %g %e), 's' a text, 'p' a pointer, and
// '?' for a '%' that starts no placeholder Format accepts; "%%" is none. Two formats
// with the same placeholders take the same arguments.
std::wstring FormatPlaceholders(const std::wstring& Fmt);

template <typename... TArgs>
std::wstring Format(const std::wstring& Fmt, const TArgs&... Args) {
  return FormatArgs(Fmt, std::vector<TFormatArg>{TFormatArg(Args)...});
}
