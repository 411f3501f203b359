#include "base/ProfileText.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "base/CodePage.h"

namespace {

// What the profile functions take off the ends of lines, names and values: the blank,
// the control characters from tab to CR, and the old end-of-file mark (Ctrl+Z).
bool IsBlank(wchar_t C) { return (C >= 0x09 && C <= 0x0D) || C == 0x1A || C == L' '; }

bool IsLineBreak(wchar_t C) { return C == L'\r' || C == L'\n'; }

// The length of the first line break at the start of End: CR LF, or one CR or LF.
size_t FirstBreak(const std::wstring& End) { return End.compare(0, 2, L"\r\n") == 0 ? 2 : End.empty() ? 0 : 1; }

std::wstring Trim(const std::wstring& Text) {
  size_t Begin = 0, End = Text.size();
  while (Begin < End && IsBlank(Text[Begin])) ++Begin;
  while (End > Begin && IsBlank(Text[End - 1])) --End;
  return Text.substr(Begin, End - Begin);
}

// The readers keep names and values as strings that end at a null.
std::wstring UpToNull(const std::wstring& Text) { return Text.substr(0, Text.find(L'\0')); }

bool SameName(const std::wstring& A, const std::wstring& B) {
  return CompareStringOrdinal(A.data(), static_cast<int>(A.size()), B.data(), static_cast<int>(B.size()), TRUE) ==
         CSTR_EQUAL;
}

// Enclosed in a pair of the same quotation marks, which the readers take off.
bool IsQuoted(const std::wstring& Value) {
  return Value.size() >= 2 && (Value.front() == L'"' || Value.front() == L'\'') && Value.back() == Value.front();
}

// One line as the profile functions see it.
struct TParsed {
  enum TKind { Blank, Section, Key } Kind = Blank;
  std::wstring Name;
  bool HasValue = false;
  std::wstring Value;  // as it stands, quotation marks and all
};

TParsed Parse(const std::wstring& Line) {
  TParsed P;
  const std::wstring Text = Trim(Line);
  if (Text.empty()) return P;
  const size_t Close = Text.rfind(L']');
  if (Text[0] == L'[' && Close != std::wstring::npos) {
    P.Kind = TParsed::Section;
    P.Name = UpToNull(Trim(Text.substr(1, Close - 1)));
    return P;
  }
  P.Kind = TParsed::Key;
  const size_t Equals = Text.find(L'=');
  P.HasValue = Equals != std::wstring::npos;
  P.Name = UpToNull(Trim(Text.substr(0, Equals)));
  if (P.HasValue) P.Value = UpToNull(Trim(Text.substr(Equals + 1)));
  return P;
}

bool HasLineBreakOrNull(const std::wstring& Text) {
  return Text.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
}

bool IsWritableName(const std::wstring& Name) {
  return !Name.empty() && Name[0] != L'[' && Name[0] != L';' && Name.find(L'=') == std::wstring::npos &&
         !HasLineBreakOrNull(Name) && Trim(Name) == Name;
}

// The value as it stands in the line: in quotation marks when a reader would take
// blanks off its ends (any of the system's blanks, for readers that take more) or a
// pair of quotation marks off it.
std::wstring StoredValue(const std::wstring& Value) {
  const auto Blank = [](wchar_t C) { return IsBlank(C) || iswspace(C); };
  if (!Value.empty() && (Blank(Value.front()) || Blank(Value.back()) || IsQuoted(Value))) return L"\"" + Value + L"\"";
  return Value;
}

bool AnsiHolds(const std::wstring& Text) { return FromCodePage(ToCodePage(Text, CP_ACP), CP_ACP) == Text; }

}  // namespace

void TProfileText::SetBytes(const std::string& Bytes) {
  FLines.clear();
  FEncoding = TTextEncoding::UTF16LE;
  if (Bytes.empty()) return;
  std::wstring Text;
  DecodeText(Bytes, TUnmarkedText::Ansi, Text, FEncoding);
  // A line ends at a CR or an LF; the breaks after it, blank lines and all, stay with it.
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Start;
    while (End < Text.size() && !IsLineBreak(Text[End])) ++End;
    size_t Next = End;
    while (Next < Text.size() && IsLineBreak(Text[Next])) ++Next;
    FLines.push_back({Text.substr(Start, End - Start), Text.substr(End, Next - End)});
    Start = Next;
  }
}

std::string TProfileText::GetBytes() const {
  std::wstring Text;
  for (const TLine& Line : FLines) Text += Line.Text + Line.End;
  return EncodeText(Text, FEncoding);
}

bool TProfileText::FindSection(const std::wstring& Section, size_t& Begin, size_t& End) const {
  for (size_t i = 0; i < FLines.size(); ++i) {
    const TParsed P = Parse(FLines[i].Text);
    if (P.Kind != TParsed::Section || !SameName(P.Name, Section)) continue;
    Begin = End = i + 1;
    while (End < FLines.size() && Parse(FLines[End].Text).Kind != TParsed::Section) ++End;
    return true;
  }
  return false;
}

size_t TProfileText::FindKey(const std::wstring& Key, size_t Begin, size_t End) const {
  for (size_t i = Begin; i < End; ++i) {
    const TParsed P = Parse(FLines[i].Text);
    if (P.Kind == TParsed::Key && SameName(P.Name, Key)) return i;
  }
  return End;
}

bool TProfileText::Read(const std::wstring& Section, const std::wstring& Key, std::wstring& Value) const {
  size_t Begin, End;
  if (!FindSection(Section, Begin, End)) return false;
  const size_t Found = FindKey(Key, Begin, End);
  if (Found == End) return false;
  const TParsed P = Parse(FLines[Found].Text);
  if (!P.HasValue) return false;
  Value = P.Value;
  if (IsQuoted(Value)) Value = Value.substr(1, Value.size() - 2);
  return true;
}

bool TProfileText::Write(const std::wstring& Section, const std::wstring& Key, const std::wstring& Value) {
  if (!IsWritableName(Key) || HasLineBreakOrNull(Value)) return false;
  const auto Terminate = [this](size_t Index) {
    if (Index < FLines.size() && FLines[Index].End.empty()) FLines[Index].End = L"\r\n";
  };
  size_t Begin, End;
  if (!FindSection(Section, Begin, End)) {
    if (!FLines.empty()) Terminate(FLines.size() - 1);
    FLines.push_back({L"[" + Section + L"]", L"\r\n"});
    Begin = End = FLines.size();
  }
  const size_t Found = FindKey(Key, Begin, End);
  if (Found < End) {
    // The name keeps its spelling in the file.
    FLines[Found].Text = Parse(FLines[Found].Text).Name + L"=" + StoredValue(Value);
  } else {
    // After the section's last line that is not blank; the blank lines that followed it
    // follow the new one.
    size_t At = End;
    while (At > Begin && Parse(FLines[At - 1].Text).Kind == TParsed::Blank) --At;
    Terminate(At - 1);
    TLine& Before = FLines[At - 1];
    TLine Added{Key + L"=" + StoredValue(Value), Before.End};
    Before.End.resize(FirstBreak(Before.End));
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(At), std::move(Added));
  }
  if (FEncoding == TTextEncoding::ANSI) {
    std::wstring Text;
    for (const TLine& Line : FLines) Text += Line.Text + Line.End;
    if (!AnsiHolds(Text)) FEncoding = TTextEncoding::UTF16LE;
  }
  return true;
}

bool TProfileText::Delete(const std::wstring& Section, const std::wstring& Key) {
  size_t Begin, End;
  if (!FindSection(Section, Begin, End)) return false;
  bool Deleted = false;
  for (size_t Found; (Found = FindKey(Key, Begin, End)) < End; --End, Deleted = true) {
    // The blank lines after it stay, after the line before it.
    const std::wstring& Gone = FLines[Found].End;
    FLines[Found - 1].End += Gone.substr(std::min(FirstBreak(Gone), Gone.size()));
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(Found));
  }
  return Deleted;
}
