#pragma once
// A text file as a list of lines, read and written the way the hosts file needs:
// the encoding comes from a byte-order mark (UTF-8 or UTF-16) or is the ANSI code
// page, lines end at CR LF, LF or CR, and a save writes the same encoding back (with
// its mark) and ends every line with CR LF.
#include <windows.h>

#include <string>
#include <vector>

class TTextLines {
public:
  enum TEncoding { ANSI, UTF8, UTF16LE, UTF16BE };

  // False (with the system error in LastError) when the file cannot be read.
  bool LoadFromFile(const std::wstring& FileName);
  bool SaveToFile(const std::wstring& FileName) const;
  // Decodes Bytes as LoadFromFile does; false when Unmarked is UTF8 and Bytes without a
  // mark are no UTF-8 (Lines then empty).
  bool SetText(const std::string& Bytes);

  std::vector<std::wstring> Lines;
  TEncoding Encoding = ANSI;
  // How a text without a byte-order mark is read: ANSI, or UTF8 for files of our own
  // format, read strictly, since a text that is no valid UTF-8 was saved in some other
  // encoding and would be read wrong.
  TEncoding Unmarked = ANSI;
  mutable DWORD LastError = ERROR_SUCCESS;

private:
  std::string Encode() const;
};
