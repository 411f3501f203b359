/*
 * Passes a list of strings to and from a text file through TTextLines.
 */
#include "items/StringListFile.h"

#include <utility>

#include "base/TextLines.h"

bool SaveStringListFile(const std::wstring& Path, const std::vector<std::wstring>& Lines, DWORD& Error) {
  TTextLines Text;
  Text.Encoding = TTextEncoding::UTF16LE;
  Text.Lines = Lines;
  const bool Saved = Text.SaveToFile(Path);
  Error = Saved ? ERROR_SUCCESS : Text.LastError;
  return Saved;
}

bool LoadStringListFile(const std::wstring& Path, std::vector<std::wstring>& Lines) {
  TTextLines Text;
  const bool Loaded = Text.LoadFromFile(Path);
  // Moved whatever the result was, so what the caller had in Lines is replaced even after a failed
  // load.
  Lines = std::move(Text.Lines);
  return Loaded;
}
