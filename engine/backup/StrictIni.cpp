/*
 * Keeps INI text as a list of sections in file order, with an index from case-folded name to
 * position, and writes it back in that order. Loading empties the object, then splits the text
 * into lines and decodes the values; saving encodes them again. Comments and stray lines are not
 * kept, so a rewrite drops them. The index holds positions, so whatever moves or removes sections
 * has to rebuild it.
 */
#include "backup/StrictIni.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/FoldCase.h"
#include "base/TextFile.h"

namespace {

const wchar_t kEscape = L'\x1B';
// backups.ini holds a few lines per backup; anything this big is not ours to load.
const LONGLONG kMaxFileSize = 64ll * 1024 * 1024;

bool SameName(const std::wstring& A, const std::wstring& B) {
  return CompareStringOrdinal(A.data(), static_cast<int>(A.size()), B.data(), static_cast<int>(B.size()),
                              TRUE) == CSTR_EQUAL;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring Trim(const std::wstring& S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B])) ++B;
  while (E > B && IsBlank(S[E - 1])) --E;
  // For a string of blanks only, B and E both end at its size, and the result is empty.
  return S.substr(B, E - B);
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// The value as it stands in the file, and back.
std::wstring EncodeIniValue(const std::wstring& Value) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring Out;
  Out.reserve(Value.size());
  for (wchar_t c : Value) {
    // A line break left as it is would end the line when the file is read. A line feed (0x0A)
    // becomes the escape character and "0A". The escape character is below 0x20 as well, so it is
    // escaped itself and a value holding one comes back unchanged.
    if (c < 0x20) {
      Out += kEscape;
      Out += kHex[c >> 4];
      Out += kHex[c & 15];
    } else {
      Out += c;
    }
  }
  return Out;
}

std::wstring DecodeIniValue(const std::wstring& Stored) {
  std::wstring Out;
  Out.reserve(Stored.size());
  for (size_t i = 0; i < Stored.size(); ++i) {
    // Only what EncodeIniValue could have written is decoded. An escape character followed by "41"
    // gives 0x41, not below 0x20, and stays as it stands, as does one with fewer than two
    // characters after it.
    if (Stored[i] == kEscape && i + 2 < Stored.size()) {
      int Hi = HexDigit(Stored[i + 1]), Lo = HexDigit(Stored[i + 2]);
      if (Hi >= 0 && Lo >= 0 && Hi * 16 + Lo < 0x20) {
        Out += static_cast<wchar_t>(Hi * 16 + Lo);
        i += 2;
        continue;
      }
    }
    Out += Stored[i];
  }
  return Out;
}

}  // namespace

// Accepts the names that SetText would read back unchanged: it trims names, cuts at the first "=",
// skips those starting with ";" and can take a line starting with "[" for a section head.
// WriteString does not ask, so its caller must.
bool TStrictIni::IsValidKeyName(const std::wstring& Key) {
  if (Key.empty() || Key.front() == L'[' || Key.front() == L';') return false;
  if (IsBlank(Key.front()) || IsBlank(Key.back())) return false;
  for (wchar_t c : Key)
    if (c < 0x20 || c == L'=') return false;
  return true;
}

void TStrictIni::SetText(const std::wstring& Text) {
  FSections.clear();
  FIndex.clear();
  // Names already seen, so a file of many sections or keys reads in time linear in
  // its size.
  std::vector<std::unordered_set<std::wstring>> KeysSeen;
  TSection* Current = nullptr;
  std::unordered_set<std::wstring>* CurrentKeys = nullptr;
  size_t Pos = 0;
  while (Pos <= Text.size()) {
    size_t End = Text.find_first_of(L"\r\n", Pos);
    if (End == std::wstring::npos) End = Text.size();
    std::wstring Line = Text.substr(Pos, End - Pos);
    Pos = End + 1;
    // A CR LF pair is one line end; a CR or LF alone is one too.
    if (End < Text.size() && Text[End] == L'\r' && Pos < Text.size() && Text[Pos] == L'\n') ++Pos;

    std::wstring Trimmed = Trim(Line);
    if (Trimmed.size() >= 2 && Trimmed.front() == L'[' && Trimmed.back() == L']') {
      std::wstring Name = Trim(Trimmed.substr(1, Trimmed.size() - 2));
      // A repeated section adds to the first one; names are case-blind, as key names.
      auto Seen = FIndex.emplace(FoldCase(Name), FSections.size());
      // FSections and KeysSeen grow together, so one position serves both.
      if (Seen.second) {
        FSections.push_back({Name, {}});
        KeysSeen.emplace_back();
      }
      // Both pointers are taken anew at each section head, because the additions above may have
      // moved the elements of either vector.
      Current = &FSections[Seen.first->second];
      CurrentKeys = &KeysSeen[Seen.first->second];
      continue;
    }
    // Searches Line, not Trimmed, so blanks in the value survive: "a = b " gives the key "a" and
    // the value " b ".
    size_t Eq = Line.find(L'=');
    // Keys before the first section head have no section to go to and are dropped.
    if (!Current || Eq == std::wstring::npos) continue;  // blank lines, comments, stray text
    std::wstring Key = Trim(Line.substr(0, Eq));
    if (Key.empty() || Key.front() == L';') continue;
    // The first of repeated keys counts.
    if (CurrentKeys->insert(FoldCase(Key)).second)
      Current->Keys.emplace_back(Key, DecodeIniValue(Line.substr(Eq + 1)));
  }
}

std::wstring TStrictIni::GetText() const {
  std::wstring Text;
  for (size_t i = 0; i < FSections.size(); ++i) {
    if (i > 0) Text += L"\r\n";
    Text += L"[" + FSections[i].Name + L"]\r\n";
    for (auto& KV : FSections[i].Keys) Text += KV.first + L"=" + EncodeIniValue(KV.second) + L"\r\n";
  }
  return Text;
}

// The pointer is good only until a section is added, moved or erased.
const TStrictIni::TSection* TStrictIni::Find(const std::wstring& Section) const {
  const auto Found = FIndex.find(FoldCase(Section));
  return Found == FIndex.end() ? nullptr : &FSections[Found->second];
}

// Needed after each change of positions. Of equal names emplace keeps the first, as SetText does.
void TStrictIni::Reindex() {
  FIndex.clear();
  for (size_t i = 0; i < FSections.size(); ++i) FIndex.emplace(FoldCase(FSections[i].Name), i);
}

TStrictIni::TSection* TStrictIni::Find(const std::wstring& Section) {
  return const_cast<TSection*>(static_cast<const TStrictIni*>(this)->Find(Section));
}

// Value is left as it was when False is returned, so a caller can set a default first.
bool TStrictIni::ReadString(const std::wstring& Section, const std::wstring& Key, std::wstring& Value) const {
  if (const TSection* S = Find(Section)) {
    for (auto& KV : S->Keys) {
      if (SameName(KV.first, Key)) {
        Value = KV.second;
        return true;
      }
    }
  }
  return false;
}

void TStrictIni::WriteString(const std::wstring& Section, const std::wstring& Key, const std::wstring& Value) {
  TSection* S = Find(Section);
  if (!S) {
    // The size before the push_back is the new section's position.
    FIndex.emplace(FoldCase(Section), FSections.size());
    FSections.push_back({Section, {}});
    S = &FSections.back();
  }
  for (auto& KV : S->Keys) {
    if (SameName(KV.first, Key)) {
      // The key keeps its place and the spelling it was first written with.
      KV.second = Value;
      return;
    }
  }
  S->Keys.emplace_back(Key, Value);
}

void TStrictIni::EraseSection(const std::wstring& Section) { EraseSections({FoldCase(Section)}); }

// The names must have gone through FoldCase already, or they match nothing. One pass closes the
// gaps however many sections go: erasing B from A, B, C moves C from 2 to 1 and cuts the list to
// 2.
void TStrictIni::EraseSections(const std::unordered_set<std::wstring>& Folded) {
  if (Folded.empty()) return;
  size_t Kept = 0;
  for (size_t i = 0; i < FSections.size(); ++i) {
    if (Folded.count(FoldCase(FSections[i].Name))) continue;
    // Skipped while nothing has been erased yet, since moving a section onto itself could empty
    // it.
    if (Kept != i) FSections[Kept] = std::move(FSections[i]);
    ++Kept;
  }
  FSections.resize(Kept);
  Reindex();
}

// A section that does not exist is added at the front, without keys.
void TStrictIni::MoveSectionToFront(const std::wstring& Section) {
  TSection Moved{Section, {}};
  if (const TSection* S = Find(Section)) {
    // The position has to be worked out before the erase, which makes S invalid.
    const size_t At = static_cast<size_t>(S - FSections.data());
    if (At == 0) return;
    Moved = std::move(FSections[At]);
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(At));
  }
  FSections.insert(FSections.begin(), std::move(Moved));
  Reindex();
}

TStrictIni::TLoad TStrictIni::LoadFromFile(const std::wstring& FileName, DWORD& Error) {
  FSections.clear();
  FIndex.clear();
  std::wstring Text;
  TTextEncoding Encoding;
  if (!ReadTextFile(FileName, TUnmarkedText::Utf8OrAnsi, Text, Encoding, Error, kMaxFileSize))
    return Error == ERROR_FILE_NOT_FOUND ? TLoad::Missing : TLoad::Failed;
  SetText(Text);
  return TLoad::Loaded;
}

bool TStrictIni::SaveToFile(const std::wstring& FileName, DWORD& Error) const {
  // The encoding found on loading is not kept: an ANSI or UTF-8 file becomes UTF-16 with its first
  // save.
  return WriteTextFile(FileName, GetText(), TTextEncoding::UTF16LE, Error);
}
