#include <gtest/gtest.h>

#include "base/Format.h"

TEST(Format, Placeholders) {
  EXPECT_EQ(Format(L"%d files", 5), L"5 files");
  EXPECT_EQ(Format(L"%s=%d%%", L"a", -3), L"a=-3%");
  EXPECT_EQ(Format(L"%.8X|%x", 0x1abu, 255), L"000001AB|ff");
  EXPECT_EQ(Format(L"[%5s][%-3d]", L"ab", 7), L"[   ab][7  ]");
  EXPECT_EQ(Format(L"%u", 4000000000u), L"4000000000");
  // A negative int shows its 32 bits, in decimal as in hexadecimal.
  EXPECT_EQ(Format(L"%u|%X", -2, -2), L"4294967294|FFFFFFFE");
  EXPECT_EQ(Format(L"%.2f", 1.255), L"1.25");
  // Widths and precisions of up to three digits.
  EXPECT_EQ(Format(L"%999d", 7), std::wstring(998, L' ') + L"7");
  EXPECT_EQ(Format(L"%.999d", 7).size(), 999u);
}

TEST(Format, MismatchThrows) {
  EXPECT_THROW(Format(L"%d", L"x"), EFormatError);
  EXPECT_THROW(Format(L"%s", 1), EFormatError);
  EXPECT_THROW(Format(L"%d %d", 1), EFormatError);
  EXPECT_THROW(Format(L"%q", 1), EFormatError);
  EXPECT_THROW(Format(L"trailing %"), EFormatError);
  // A longer width or precision is no placeholder: no text needs that much padding.
  EXPECT_THROW(Format(L"%1000d", 1), EFormatError);
  EXPECT_THROW(Format(L"%.1000s", L"x"), EFormatError);
  EXPECT_THROW(Format(L"%99999999999999999999d", 1), EFormatError);
  // The message names the format whole, also beyond ASCII, for the exception log.
  try {
    Format(L"Gr\u00F6\u00DFe %d", L"x");
    ADD_FAILURE() << "no error";
  } catch (const EFormatError& E) {
    EXPECT_STREQ(E.what(), "Format 'Gr\xC3\xB6\xC3\x9F" "e %d' invalid or incompatible with argument");
  }
}

TEST(Format, PlaceholderKindsInOrder) {
  struct TCase {
    const wchar_t* Fmt;
    const wchar_t* Kinds;
  };
  const TCase Cases[] = {
      {L"no placeholder", L""},      {L"100%%", L""},           {L"%d of %d", L"nn"},
      {L"%-5i|%u|%.8X|%x", L"nnnn"}, {L"%s: %.2f", L"sf"},      {L"%g %e %p", L"ffp"},
      {L"%s von %s", L"ss"},         {L"%q", L"?"},             {L"trailing %", L"?"},
      {L"%5", L"?"},                 {L"%-%", L"?"},            {L"%d %% %s", L"ns"},
      {L"%-999s|%.999d", L"sn"},     {L"%1000d", L"?"},         {L"%s %.0001d", L"s?"},
      {L"%99999999999999999999d of %d", L"?"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(FormatPlaceholders(C.Fmt), C.Kinds) << testing::PrintToString(std::wstring(C.Fmt));
  // "%-%" is no percent sign, as Format says too.
  EXPECT_THROW(Format(L"%-%", 1), EFormatError);
}
