/*
 * Turns the file list of an entry folder into text lines and back, and hashes, compares and copies
 * files against such lines. Hashing by path opens the file and then takes the same route as
 * hashing a held handle; describing and comparing rest on that one routine. A checked copy is
 * written from a held handle, flushed, closed and then read back by path before it counts. Nothing
 * is kept between calls.
 */
#include "backup/EntryFiles.h"

#include "base/HexText.h"
#include "win/CngAlgorithm.h"
#include "win/CngHash.h"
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
  // The bound is <= so that a final backslash is caught: for "a\" Start becomes 2, the size, and
  // the empty last part is refused. A doubled backslash gives an empty part in the same way.
  for (size_t Start = 0; Start <= Path.size();) {
    size_t End = Path.find(L'\\', Start);
    if (End == std::wstring::npos) End = Path.size();
    const std::wstring Part = Path.substr(Start, End - Start);
    if (Part.empty() || Part == L"." || Part == L"..") return false;
    Start = End + 1;
  }
  return true;
}

}  // namespace

// The path stands last in each line because it may hold blanks. Nothing is checked here;
// ParseEntryFileLines does that when the lines come back.
std::vector<std::wstring> EntryFileLines(const TEntryFiles& Files) {
  std::vector<std::wstring> Lines;
  for (const TEntryFile& F : Files)
    Lines.push_back(F.Kind == L'F' ? L"F " + F.Sha256 + L" " + std::to_wstring(F.Size) + L" " + F.Path
                                   : std::wstring(1, F.Kind) + L" " + F.Path);
  return Lines;
}

// One bad line refuses the whole list. Files then still holds the lines before it, so use it only
// after True.
bool ParseEntryFileLines(const std::vector<std::wstring>& Lines, TEntryFiles& Files) {
  Files.clear();
  for (const std::wstring& Line : Lines) {
    if (Line.size() < 3 || Line[1] != L' ') return false;
    TEntryFile F;
    F.Kind = Line[0];
    std::wstring Rest = Line.substr(2);
    if (F.Kind == L'F') {
      // Rest is 64 digits, a blank at 64, the size from 65, a blank and the path. A length of 67
      // still allows an empty path, which IsRelativePath refuses below.
      const size_t Blank = Rest.find(L' ', 65);
      if (Rest.size() < 67 || Rest[64] != L' ' || Blank == std::wstring::npos) return false;
      F.Sha256 = Rest.substr(0, 64);
      const std::wstring Size = Rest.substr(65, Blank - 65);
      // Nineteen digits at most keep std::stoull from throwing: 9999999999999999999 still fits in
      // 64 bits, while some numbers of 20 digits do not.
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
  // Sharing writes and deletes keeps the open from failing just because another program has the
  // file open for them. Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, so hashing
  // one returns False.
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!File) {
    Error = GetLastError();
    return false;
  }
  return HashOpenFile(File, Sha256, Size, Error);
}

bool HashOpenFile(HANDLE File, std::wstring& Sha256, ULONGLONG& Size, DWORD& Error) {
  LARGE_INTEGER Start{};
  // The handle may have been read before, so it is rewound. Its position is the caller's too, and
  // stands at the end of the file after a full read.
  if (!SetFilePointerEx(File, Start, nullptr, FILE_BEGIN)) {
    Error = GetLastError();
    return false;
  }
  NWindows::CCngAlgorithm Alg;
  NWindows::CCngHash Hash;
  if (!BCRYPT_SUCCESS(Alg.Open(BCRYPT_SHA256_ALGORITHM)) || !BCRYPT_SUCCESS(Hash.Create(Alg))) {
    // The hash calls return NTSTATUS values, not system errors, so a fixed system error stands for
    // them.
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
    // A successful read of 0 bytes is the end. An empty file gets here at once, with Size 0 and
    // the digest of no bytes.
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
  // Set only on success, whereas Size may hold a partial count after a failed read.
  Sha256 = HexText(Digest);
  Error = ERROR_SUCCESS;
  return true;
}

bool DescribeFile(const std::wstring& Path, const std::wstring& RelPath, TEntryFile& File, DWORD& Error) {
  // The whole record is replaced first, so after a failure File has its kind and path but no
  // digest.
  File = TEntryFile{L'F', RelPath};
  return HashFile(Path, File.Sha256, File.Size, Error);
}

bool DescribeOpenFile(HANDLE Held, const std::wstring& RelPath, TEntryFile& File, DWORD& Error) {
  File = TEntryFile{L'F', RelPath};
  return HashOpenFile(Held, File.Sha256, File.Size, Error);
}

bool Holds(const std::wstring& Path, const TEntryFile& File) {
  // These are the attributes of the name itself, not of a link's target, so a link is seen as a
  // link. For an 'L' line that is the whole test.
  const DWORD Attributes = GetFileAttributesW(Path.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) return false;
  const bool Link = (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool Folder = (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  switch (File.Kind) {
    case L'L': return Link;
    case L'D': return Folder && !Link;
    default: break;
  }
  // HashFile would follow a file link and hash its target, so links are turned away before it.
  if (Folder || Link) return false;
  std::wstring Sha;
  ULONGLONG Size = 0;
  DWORD Error;
  // The error is dropped: a file that cannot be read counts as not held.
  return HashFile(Path, Sha, Size, Error) && Size == File.Size && Sha == File.Sha256;
}

bool HoldsOpenFile(HANDLE Held, const TEntryFile& File) {
  std::wstring Sha;
  ULONGLONG Size = 0;
  DWORD Error;
  // Folder and link lines have no bytes to compare, so they never match an open file.
  return File.Kind == L'F' && HashOpenFile(Held, Sha, Size, Error) && Size == File.Size && Sha == File.Sha256;
}

bool CopyOpenFile(HANDLE From, HANDLE To, DWORD& Error) {
  LARGE_INTEGER Start{};
  if (!SetFilePointerEx(From, Start, nullptr, FILE_BEGIN) || !SetFilePointerEx(To, Start, nullptr, FILE_BEGIN)) {
    Error = GetLastError();
    return false;
  }
  std::string Buffer(kHashBlock, '\0');
  for (;;) {
    DWORD Got = 0, Written = 0;
    if (!ReadFile(From, &Buffer[0], static_cast<DWORD>(Buffer.size()), &Got, nullptr)) {
      Error = GetLastError();
      return false;
    }
    if (Got == 0) break;
    if (!WriteFile(To, Buffer.data(), Got, &Written, nullptr) || Written != Got) {
      // A write that succeeds but comes up short may leave no error code; a zero then becomes
      // ERROR_DISK_FULL, so a failure never reports success.
      Error = GetLastError() ? GetLastError() : ERROR_DISK_FULL;
      return false;
    }
  }
  FILE_BASIC_INFO Basic{};
  // To may have been longer than From: with 10 bytes copied over 100, the cut at the current
  // position leaves 10.
  if (!SetEndOfFile(To) || !FlushFileBuffers(To) ||
      !GetFileInformationByHandleEx(From, FileBasicInfo, &Basic, sizeof(Basic))) {
    Error = GetLastError();
    return false;
  }
  // Only what a file's attributes may be set to: a reparse point, compression and the
  // like belong to the file system, not to the bytes copied.
  const DWORD Settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // A zero here would mean "leave the attributes as they are", so "none" has to be said as
  // FILE_ATTRIBUTE_NORMAL. A source that is only compressed masks to zero and gives NORMAL; a
  // read-only, compressed one gives read-only.
  Basic.FileAttributes = (Basic.FileAttributes & Settable) ? Basic.FileAttributes & Settable : FILE_ATTRIBUTE_NORMAL;
  // Comes after the last write, which would otherwise move the last-write time copied from From.
  if (!SetFileInformationByHandle(To, FileBasicInfo, &Basic, sizeof(Basic))) {
    Error = GetLastError();
    return false;
  }
  Error = ERROR_SUCCESS;
  return true;
}

bool CopyOpenFileChecked(HANDLE From, const std::wstring& To, const TEntryFile& File, DWORD& Error) {
  bool Copied;
  {
    // CREATE_NEW makes a taken name fail here, before the clean-up below, so a file already
    // standing there is not deleted.
    NWindows::CHandle Copy(CreateFileW(To.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!Copy) {
      Error = GetLastError();
      return false;
    }
    Copied = CopyOpenFile(From, Copy, Error);
  }
  // The copy's handle is closed by now. It shared nothing, so Holds could not have opened the file
  // while it was open.
  if (Copied && Holds(To, File)) return true;
  if (Copied) Error = ERROR_FILE_CORRUPT;
  // A copy cut short by a full drive, or one that differs, goes.
  SetFileAttributesW(To.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The copy may already carry the source's read-only attribute, with which DeleteFileW fails;
  // hence the reset just before.
  DeleteFileW(To.c_str());
  return false;
}

