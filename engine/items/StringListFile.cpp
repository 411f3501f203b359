#include "items/StringListFile.h"

#include <utility>

#include "base/TextLines.h"

bool SaveStringListFile(const std::wstring& Path, const std::vector<std::wstring>& Lines) {
  TTextLines Text;
  Text.Encoding = TTextLines::UTF16LE;
  Text.Lines = Lines;
  return Text.SaveToFile(Path);
}

bool LoadStringListFile(const std::wstring& Path, std::vector<std::wstring>& Lines) {
  TTextLines Text;
  const bool Loaded = Text.LoadFromFile(Path);
  Lines = std::move(Text.Lines);
  return Loaded;
}
