#include "base/TextLines.h"

#include "base/CodePage.h"
#include "win/Handle.h"

namespace {

std::wstring FromUtf16(const char* P, size_t N, bool BigEndian) {
  std::wstring Text(N / 2, L'\0');
  for (size_t i = 0; i < Text.size(); ++i) {
    unsigned char A = static_cast<unsigned char>(P[2 * i]), B = static_cast<unsigned char>(P[2 * i + 1]);
    Text[i] = static_cast<wchar_t>(BigEndian ? (A << 8) | B : (B << 8) | A);
  }
  return Text;
}

}  // namespace

bool TTextLines::SetText(const std::string& Bytes) {
  const char* P = Bytes.data();
  size_t N = Bytes.size();
  std::wstring Text;
  if (N >= 3 && Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    Encoding = UTF8;
    TryFromCodePage(P + 3, N - 3, CP_UTF8, 0, Text);
  } else if (N >= 2 && Bytes.compare(0, 2, "\xFF\xFE") == 0) {
    Encoding = UTF16LE;
    Text = FromUtf16(P + 2, N - 2, false);
  } else if (N >= 2 && Bytes.compare(0, 2, "\xFE\xFF") == 0) {
    Encoding = UTF16BE;
    Text = FromUtf16(P + 2, N - 2, true);
  } else if (Unmarked == UTF8) {
    Encoding = UTF8;
    if (!TryFromCodePage(P, N, CP_UTF8, MB_ERR_INVALID_CHARS, Text)) {
      Lines.clear();
      return false;
    }
  } else {
    Encoding = ANSI;
    TryFromCodePage(P, N, CP_ACP, 0, Text);
  }
  Lines.clear();
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of(L"\r\n", Start);
    if (End == std::wstring::npos) {
      Lines.push_back(Text.substr(Start));
      break;
    }
    Lines.push_back(Text.substr(Start, End - Start));
    Start = End + ((Text[End] == L'\r' && End + 1 < Text.size() && Text[End + 1] == L'\n') ? 2 : 1);
  }
  return true;
}

bool TTextLines::LoadFromFile(const std::wstring& FileName) {
  NWindows::CHandle File(CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File) {
    LastError = GetLastError();
    return false;
  }
  LARGE_INTEGER Size;
  if (!GetFileSizeEx(File, &Size) || Size.QuadPart > 0x7FFFFFFF) {
    LastError = Size.QuadPart > 0x7FFFFFFF ? ERROR_FILE_TOO_LARGE : GetLastError();
    return false;
  }
  std::string Bytes(static_cast<size_t>(Size.QuadPart), '\0');
  size_t Done = 0;
  while (Done < Bytes.size()) {
    DWORD Got = 0;
    if (!ReadFile(File, &Bytes[Done], static_cast<DWORD>(Bytes.size() - Done), &Got, nullptr)) {
      LastError = GetLastError();
      return false;
    }
    if (Got == 0) break;
    Done += Got;
  }
  Bytes.resize(Done);
  LastError = SetText(Bytes) ? ERROR_SUCCESS : ERROR_NO_UNICODE_TRANSLATION;
  return LastError == ERROR_SUCCESS;
}

std::string TTextLines::Encode() const {
  std::wstring Text;
  for (const std::wstring& Line : Lines) {
    Text += Line;
    Text += L"\r\n";
  }
  switch (Encoding) {
    case UTF8:
      return "\xEF\xBB\xBF" + ToUtf8(Text);
    case UTF16LE:
    case UTF16BE: {
      std::string Bytes(Encoding == UTF16LE ? "\xFF\xFE" : "\xFE\xFF");
      for (wchar_t C : Text) {
        char Lo = static_cast<char>(C & 0xFF), Hi = static_cast<char>((C >> 8) & 0xFF);
        Bytes += Encoding == UTF16LE ? Lo : Hi;
        Bytes += Encoding == UTF16LE ? Hi : Lo;
      }
      return Bytes;
    }
    default:
      return ToCodePage(Text, CP_ACP);
  }
}

bool TTextLines::SaveToFile(const std::wstring& FileName) const {
  std::string Bytes = Encode();
  // Written beside the file first and then swapped in, so a failure half way leaves
  // the old file whole. ReplaceFileW keeps the old file's attributes and security; a
  // read-only file is refused.
  const std::wstring Temp = FileName + L".vnk-new";
  {
    NWindows::CHandle File(
        CreateFileW(Temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD Written = 0;
    if (!File || !WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) ||
        Written != Bytes.size() || !FlushFileBuffers(File)) {
      LastError = GetLastError();
      File.Close();
      DeleteFileW(Temp.c_str());
      return false;
    }
  }
  const bool Exists = GetFileAttributesW(FileName.c_str()) != INVALID_FILE_ATTRIBUTES;
  const bool Swapped = Exists ? ReplaceFileW(FileName.c_str(), Temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                             nullptr, nullptr) != FALSE
                              : MoveFileExW(Temp.c_str(), FileName.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!Swapped) {
    LastError = GetLastError();
    DeleteFileW(Temp.c_str());
    return false;
  }
  return true;
}
