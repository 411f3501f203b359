#pragma once
// A small INI reader and writer for the backup store. Sections keep their file order
// and keys their order in the section; names compare without regard to case. Values
// are kept exactly as given (no trimming, no quote handling), and a line break or
// any other control character inside a value is written as ESC and two hexadecimal
// digits, so no value can ever start a new line, key or section in the file.
// Files are written as UTF-16LE with a byte-order mark, to a temporary file that then
// replaces the old one in one step: a crash leaves the old or the new file, whole.
// A section is found by its name in constant time, so a store of thousands of entries
// is read, looked up and changed in time linear in its size.
#include <windows.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TStrictIni {
public:
  struct TSection {
    std::wstring Name;
    std::vector<std::pair<std::wstring, std::wstring>> Keys;
  };

  enum class TLoad { Loaded, Missing, Failed };
  // Reads the whole file (UTF-16 with byte-order mark, UTF-8, or the ANSI code page).
  // Missing: no file, an empty store. Failed: the file is there but could not be
  // read (Error tells why); the object is then empty.
  TLoad LoadFromFile(const std::wstring& FileName, DWORD& Error);
  bool SaveToFile(const std::wstring& FileName, DWORD& Error) const;

  void SetText(const std::wstring& Text);
  std::wstring GetText() const;

  const std::vector<TSection>& Sections() const { return FSections; }
  bool SectionExists(const std::wstring& Section) const { return Find(Section) != nullptr; }
  // The section of that name, or null.
  const TSection* Section(const std::wstring& Name) const { return Find(Name); }
  bool ReadString(const std::wstring& Section, const std::wstring& Key, std::wstring& Value) const;
  // Creates the section at the end and the key at the end of its section as needed.
  void WriteString(const std::wstring& Section, const std::wstring& Key, const std::wstring& Value);
  void EraseSection(const std::wstring& Section);
  // Erases every section whose name is in Folded (names as FoldCase gives them), in one
  // sweep of the file.
  void EraseSections(const std::unordered_set<std::wstring>& Folded);
  // Moves the section (created empty when missing) to the top of the file.
  void MoveSectionToFront(const std::wstring& Section);

  // A key name this file can hold: not empty, no "=", no control character, no
  // leading "[" or ";", no blank at either end.
  static bool IsValidKeyName(const std::wstring& Key);

private:
  const TSection* Find(const std::wstring& Section) const;
  TSection* Find(const std::wstring& Section);
  void Reindex();
  std::vector<TSection> FSections;
  std::unordered_map<std::wstring, size_t> FIndex;  // folded name -> position in FSections
};
