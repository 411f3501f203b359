#include "backup/EntryFiles.h"

#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/HexText.h"
#include "win/CngAlgorithm.h"
#include "win/CngHash.h"
#include "win/FindFile.h"
#include "win/Handle.h"

namespace {

// Each file's reads go through a buffer of this size, made anew per file: it stays below
// the size the heap hands out as fresh pages, which cost far more to make than a small
// file takes to hash (a 1 MB buffer: about 7 ms under Wine, a 64 KB one: 10 us).
const size_t kHashBlock = 1 << 16;

bool IsHex64(const std::wstring& Text) {
  return Text.size() == 64 && Text.find_first_not_of(L"0123456789abcdef") == std::wstring::npos;
}

// A relative path a line may hold: no drive, no leading slash, no "." or ".." part.
bool IsRelativePath(const std::wstring& Path) {
  if (Path.empty() || Path.find_first_of(L":/") != std::wstring::npos || Path[0] == L'\\') return false;
  for (size_t Start = 0; Start <= Path.size();) {
    size_t End = Path.find(L'\\', Start);
    if (End == std::wstring::npos) End = Path.size();
    const std::wstring Part = Path.substr(Start, End - Start);
    if (Part.empty() || Part == L"." || Part == L"..") return false;
    Start = End + 1;
  }
  return true;
}

bool DescribeTree(const std::wstring& Folder, const std::wstring& Prefix, TEntryFiles& Files, DWORD& Error) {
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(Folder + L"\\*", Data)) {
    Error = GetLastError();
    return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_NO_MORE_FILES;
  }
  do {
    if (NWindows::CFindFile::IsDots(Data.cFileName)) continue;
    const std::wstring Rel = Prefix + Data.cFileName, Path = Folder + L"\\" + Data.cFileName;
    if (NWindows::CFindFile::IsLink(Data)) {
      Files.push_back({L'L', Rel});
    } else if (NWindows::CFindFile::IsFolder(Data)) {
      Files.push_back({L'D', Rel});
      if (!DescribeTree(Path, Rel + L"\\", Files, Error)) return false;
    } else {
      TEntryFile File;
      if (!DescribeFile(Path, Rel, File, Error)) return false;
      Files.push_back(File);
    }
  } while (Find.FindNext(Data));
  return true;
}

}  // namespace

std::vector<std::wstring> EntryFileLines(const TEntryFiles& Files) {
  std::vector<std::wstring> Lines;
  for (const TEntryFile& F : Files)
    Lines.push_back(F.Kind == L'F' ? L"F " + F.Sha256 + L" " + std::to_wstring(F.Size) + L" " + F.Path
                                   : std::wstring(1, F.Kind) + L" " + F.Path);
  return Lines;
}

bool ParseEntryFileLines(const std::vector<std::wstring>& Lines, TEntryFiles& Files) {
  Files.clear();
  for (const std::wstring& Line : Lines) {
    if (Line.size() < 3 || Line[1] != L' ') return false;
    TEntryFile F;
    F.Kind = Line[0];
    std::wstring Rest = Line.substr(2);
    if (F.Kind == L'F') {
      const size_t Blank = Rest.find(L' ', 65);
      if (Rest.size() < 67 || Rest[64] != L' ' || Blank == std::wstring::npos) return false;
      F.Sha256 = Rest.substr(0, 64);
      const std::wstring Size = Rest.substr(65, Blank - 65);
      if (!IsHex64(F.Sha256) || Size.empty() || Size.size() > 19 ||
          Size.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
      F.Size = std::stoull(Size);
      Rest = Rest.substr(Blank + 1);
    } else if (F.Kind != L'D' && F.Kind != L'L') {
      return false;
    }
    if (!IsRelativePath(Rest)) return false;
    F.Path = Rest;
    Files.push_back(F);
  }
  return true;
}

bool HashFile(const std::wstring& Path, std::wstring& Sha256, ULONGLONG& Size, DWORD& Error) {
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!File) {
    Error = GetLastError();
    return false;
  }
  NWindows::CCngAlgorithm Alg;
  NWindows::CCngHash Hash;
  if (!BCRYPT_SUCCESS(Alg.Open(BCRYPT_SHA256_ALGORITHM)) || !BCRYPT_SUCCESS(Hash.Create(Alg))) {
    Error = ERROR_INVALID_FUNCTION;
    return false;
  }
  std::string Buffer(kHashBlock, '\0');
  Size = 0;
  for (;;) {
    DWORD Got = 0;
    if (!ReadFile(File, &Buffer[0], static_cast<DWORD>(Buffer.size()), &Got, nullptr)) {
      Error = GetLastError();
      return false;
    }
    if (Got == 0) break;
    Size += Got;
    if (!BCRYPT_SUCCESS(Hash.Update(Buffer.data(), Got))) {
      Error = ERROR_INVALID_FUNCTION;
      return false;
    }
  }
  std::string Digest;
  if (!BCRYPT_SUCCESS(Hash.Finish(Digest))) {
    Error = ERROR_INVALID_FUNCTION;
    return false;
  }
  Sha256 = HexText(Digest);
  Error = ERROR_SUCCESS;
  return true;
}

bool DescribeFile(const std::wstring& Path, const std::wstring& RelPath, TEntryFile& File, DWORD& Error) {
  File = TEntryFile{L'F', RelPath};
  return HashFile(Path, File.Sha256, File.Size, Error);
}

bool DescribeFolder(const std::wstring& Folder, TEntryFiles& Files, DWORD& Error) {
  Files.clear();
  Error = ERROR_SUCCESS;
  return DescribeTree(ExcludeTrailingBackslash(Folder), L"", Files, Error);
}

bool Holds(const std::wstring& Path, const TEntryFile& File) {
  const DWORD Attributes = GetFileAttributesW(Path.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) return false;
  const bool Link = (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool Folder = (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  switch (File.Kind) {
    case L'L': return Link;
    case L'D': return Folder && !Link;
    default: break;
  }
  if (Folder || Link) return false;
  std::wstring Sha;
  ULONGLONG Size = 0;
  DWORD Error;
  return HashFile(Path, Sha, Size, Error) && Size == File.Size && Sha == File.Sha256;
}

bool CopyFileChecked(const std::wstring& From, const std::wstring& To, const TEntryFile& File, DWORD& Error) {
  if (!CopyFileW(From.c_str(), To.c_str(), TRUE)) {
    Error = GetLastError();
    // A copy cut short by a full drive may leave what it wrote.
    if (Error != ERROR_FILE_EXISTS) DeleteFileW(To.c_str());
    return false;
  }
  if (Holds(To, File)) {
    Error = ERROR_SUCCESS;
    return true;
  }
  SetFileAttributesW(To.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(To.c_str());
  Error = ERROR_FILE_CORRUPT;
  return false;
}
