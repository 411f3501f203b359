/*
 * Converts a list of wide strings to bytes on disk and back. Saving joins the lines into one text,
 * converts it as a whole and writes it in a single call. Loading gathers the bytes first, picks
 * the encoding from the leading ones and only then splits the text into lines.
 */
#include "detect/StringListFile.h"

#include <windows.h>

#include "win/Handle.h"

namespace {

std::wstring Decode(const std::string& Bytes, UINT CodePage) {
  // MultiByteToWideChar fails on a length of zero, so empty input never reaches it.
  if (Bytes.empty()) return std::wstring();
  // Called without a buffer, this returns the length needed; the second call fills exactly that
  // many characters. No terminating null is counted, because the byte length is passed explicitly.
  int Len = MultiByteToWideChar(CodePage, 0, Bytes.data(), static_cast<int>(Bytes.size()), nullptr, 0);
  std::wstring Text(Len, L'\0');
  MultiByteToWideChar(CodePage, 0, Bytes.data(), static_cast<int>(Bytes.size()), &Text[0], Len);
  return Text;
}

}  // namespace

bool SaveStringListFile(const std::wstring& Path, const std::vector<std::wstring>& Lines) {
  std::wstring Text;
  for (const auto& Line : Lines) Text += Line + L"\r\n";
  std::string Bytes = "\xEF\xBB\xBF";
  if (!Text.empty()) {
    int Len = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
    std::string Utf8(Len, '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), &Utf8[0], Len, nullptr, nullptr);
    Bytes += Utf8;
  }
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File) return false;
  DWORD Written = 0;
  // Close comes last, so it is tested only after a full write, and its failure also makes the save
  // fail.
  return WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) &&
         Written == Bytes.size() && File.Close();
}

bool LoadStringListFile(const std::wstring& Path, std::vector<std::wstring>& Lines) {
  Lines.clear();
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!File) return false;
  std::string Bytes;
  char Buf[16384];
  DWORD Read = 0;
  for (;;) {
    if (!ReadFile(File, Buf, sizeof(Buf), &Read, nullptr)) return false;
    if (Read == 0) break;
    Bytes.append(Buf, Read);
  }
  std::wstring Text;
  if (Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    Text = Decode(Bytes.substr(3), CP_UTF8);
  } else if (Bytes.size() >= 2 && Bytes[0] == '\xFF' && Bytes[1] == '\xFE') {
    // Skips the two mark bytes; the division drops an odd last byte, so 7 bytes give (7 - 2) / 2 =
    // 2 characters.
    Text.assign(reinterpret_cast<const wchar_t*>(Bytes.data() + 2), (Bytes.size() - 2) / sizeof(wchar_t));
  } else {
    Text = Decode(Bytes, CP_ACP);
  }
  // CR LF, CR and LF each end a line; a break at the very end opens no further line.
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of(L"\r\n", Start);
    if (End == std::wstring::npos) {
      Lines.push_back(Text.substr(Start));
      break;
    }
    Lines.push_back(Text.substr(Start, End - Start));
    // For "a\r\n\r\nb" the first break is at 1 and Start becomes 3; the break at 3 adds an empty
    // line, and Start becomes 5 for "b".
    Start = End + ((Text[End] == L'\r' && End + 1 < Text.size() && Text[End + 1] == L'\n') ? 2 : 1);
  }
  return true;
}
