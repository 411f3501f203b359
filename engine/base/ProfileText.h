#pragma once
// An INI file's text as the system's profile functions (GetPrivateProfileStringW) read
// it, so that what this reads is what every other reader of the file reads, and changes
// of one key that keep every other line of the file as it stands.
//
// Reading: the encoding comes from a UTF-8 or UTF-16 byte-order mark, else the ANSI code
// page; a line ends at a CR or an LF; blanks around a line, a name and a value do not
// count; a line "[name]" starts a section (only the first section of a name is read); a
// key is the first line of its name in the section, compared without regard to case,
// and a line without "=" names a key that has no value; a value enclosed in a pair of
// the same quotation marks is read without them.
#include <string>
#include <vector>

#include "base/TextFile.h"

class TProfileText {
public:
  // A file of no bytes is a new one: it is written as UTF-16LE with a byte-order mark.
  void SetBytes(const std::string& Bytes);
  std::string GetBytes() const;
  TTextEncoding Encoding() const { return FEncoding; }

  // False when the key is missing or has no value.
  bool Read(const std::wstring& Section, const std::wstring& Key, std::wstring& Value) const;
  // Makes Value the key's value: its line is changed in place, or a line is added at the
  // end of the section (the section at the end of the file). A value that would read
  // back with other blanks or without its quotation marks is written in quotation marks.
  // An ANSI file that cannot hold the text any more in the ANSI code page becomes
  // UTF-16LE, which every reader of the file reads the same. False, with nothing changed,
  // when no line can hold the key and value so that they read back as given: a line
  // break or a null in either, or a name that is empty, starts with "[" or ";" (a
  // comment to some readers), or holds "=" or blanks at its ends.
  bool Write(const std::wstring& Section, const std::wstring& Key, const std::wstring& Value);
  // Removes every line of the key in the section, so no later line of the same name
  // shows through. False when there was none.
  bool Delete(const std::wstring& Section, const std::wstring& Key);

private:
  struct TLine {
    std::wstring Text;
    std::wstring End;  // "\r\n", "\n", or empty for a last line without one
  };
  // The lines of the first section named Section, after its header: [Begin, End).
  bool FindSection(const std::wstring& Section, size_t& Begin, size_t& End) const;
  // The index of the key's first line in [Begin, End), or End.
  size_t FindKey(const std::wstring& Key, size_t Begin, size_t End) const;

  std::vector<TLine> FLines;
  TTextEncoding FEncoding = TTextEncoding::UTF16LE;
};
