/*
 * Splits decoded text into Lines and joins them again for saving. Loading stores the Encoding that
 * saving then uses.
 */
#include "base/TextLines.h"

void TTextLines::SetText(const std::wstring& Text) {
  Lines.clear();
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of(L"\r\n", Start);
    if (End == std::wstring::npos) {
      Lines.push_back(Text.substr(Start));
      break;
    }
    Lines.push_back(Text.substr(Start, End - Start));
    // CR LF counts as one break: "a\r\n\nb" gives "a", "" and "b". A break at the very end adds no
    // empty line.
    Start = End + ((Text[End] == L'\r' && End + 1 < Text.size() && Text[End + 1] == L'\n') ? 2 : 1);
  }
}

bool TTextLines::LoadFromFile(const std::wstring& FileName) {
  std::wstring Text;
  if (!ReadTextFile(FileName, Unmarked, Text, Encoding, LastError)) return false;
  SetText(Text);
  return true;
}

bool TTextLines::SaveToFile(const std::wstring& FileName) const {
  std::wstring Text;
  for (const std::wstring& Line : Lines) {
    Text += Line;
    Text += L"\r\n";
  }
  return WriteTextFile(FileName, Text, Encoding, LastError);
}
