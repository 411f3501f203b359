#include "areas/autoruninf/AutorunInf.h"

#include <windows.h>

#include <string>

#include "base/Logger.h"
#include "base/WholeFile.h"
#include "base/TextLines.h"
#include "base/Trim.h"

const DWORD kMaxAutorunInfBytes = 4u << 20;

namespace {

bool SameName(const std::wstring& A, const wchar_t* B) {
  return CompareStringOrdinal(A.data(), static_cast<int>(A.size()), B, -1, TRUE) == CSTR_EQUAL;
}

// Windows reads the keys of autorun.inf without regard to letter case, so
// "Shell\Open\Command" starts a program as "shell\open\command" does.
bool ContainsWord(const std::wstring& Text, const wchar_t* Word) {
  const size_t N = wcslen(Word);
  for (size_t i = 0; i + N <= Text.size(); ++i)
    if (CompareStringOrdinal(Text.data() + i, static_cast<int>(N), Word, static_cast<int>(N), TRUE) == CSTR_EQUAL)
      return true;
  return false;
}

// A value as the profile functions give it: without blanks around it and without one
// pair of quotes around it.
std::wstring ProfileValue(const std::wstring& Text) {
  std::wstring Value = TrimControls(Text);
  if (Value.size() >= 2 && (Value.front() == L'"' || Value.front() == L'\'') && Value.back() == Value.front())
    Value = Value.substr(1, Value.size() - 2);
  return Value;
}

}  // namespace

bool IsInfectedAutorun(const std::wstring& FileName) {
  std::string Bytes;
  DWORD Error = 0;
  bool Cut = false;
  if (!ReadFileHead(FileName, Bytes, Error, kMaxAutorunInfBytes, Cut)) return true;  // unreadable: no section to be read
  if (Cut)
    Log(L"autorun.inf larger than " + std::to_wstring(kMaxAutorunInfBytes) + L" bytes, judged on its first " +
        std::to_wstring(kMaxAutorunInfBytes) + L": " + FileName);
  std::wstring Decoded;
  TTextEncoding Encoding;
  DecodeText(Bytes, TUnmarkedText::Ansi, Decoded, Encoding);
  TTextLines Text;
  Text.SetText(Decoded);
  // One pass over the lines, read as the profile functions read them: "[name]" starts
  // a section, ";" a comment, a key is the text before the first "=" of a line.
  bool HasSection = false, InAutorun = false;
  for (const std::wstring& Raw : Text.Lines) {
    const std::wstring Line = TrimControls(Raw);
    if (Line.empty() || Line[0] == L';') continue;
    if (Line[0] == L'[') {
      const size_t Close = Line.find(L']');
      if (Close == std::wstring::npos) continue;  // no section line at all
      const std::wstring Name = TrimControls(Line.substr(1, Close - 1));
      if (Name.empty()) continue;
      HasSection = true;
      // Every [autorun] section counts, not only the first.
      InAutorun = SameName(Name, L"autorun");
      continue;
    }
    const size_t Eq = Line.find(L'=');
    if (!InAutorun || Eq == std::wstring::npos) continue;
    const std::wstring Key = TrimControls(Line.substr(0, Eq));
    if (Key.empty()) continue;
    const std::wstring Value = ProfileValue(Line.substr(Eq + 1));
    if ((SameName(Key, L"open") || SameName(Key, L"shellexecute")) && !Value.empty()) return true;
    const std::wstring Entry = Key + L"=" + Value;
    if (ContainsWord(Entry, L"shell") && ContainsWord(Entry, L"command")) return true;
  }
  return !HasSection;
}
