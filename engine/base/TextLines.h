#pragma once
// A text file as a list of lines, read and written the way the hosts file needs:
// the encoding comes from a byte-order mark (UTF-8 or UTF-16) or is the ANSI code
// page, lines end at CR LF, LF or CR, and a save writes the same encoding back (with
// its mark) and ends every line with CR LF (TextFile.h).
#include <windows.h>

#include <string>
#include <vector>

#include "base/TextFile.h"

class TTextLines {
public:
  // False (with the system error in LastError) when the file cannot be read.
  bool LoadFromFile(const std::wstring& FileName);
  bool SaveToFile(const std::wstring& FileName) const;
  // Splits decoded text into Lines, as LoadFromFile does.
  void SetText(const std::wstring& Text);

  std::vector<std::wstring> Lines;
  TTextEncoding Encoding = TTextEncoding::ANSI;
  // How a text without a byte-order mark is read (TextFile.h).
  TUnmarkedText Unmarked = TUnmarkedText::Ansi;
  mutable DWORD LastError = ERROR_SUCCESS;
};
