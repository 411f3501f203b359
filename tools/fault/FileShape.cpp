/*
 * Writes files whose bytes come from a seeded generator, and checks files and folders against the
 * same shapes by size and MD5. SetDigest and WriteShapedFile draw the bytes through TContent in
 * the same blocks, so the digest fits the file written. SetDigest must have run before
 * CheckShapedFile, which compares with the stored digest and does not generate the bytes again.
 * Failures while writing or removing are thrown through Fail, whereas the checks return text that
 * is empty when nothing differs.
 */
#include "FileShape.h"

#include <algorithm>
#include <stdexcept>

#include "areas/Md5.h"
#include "backup/FolderTree.h"
#include "base/CodePage.h"
#include "base/Logger.h"
#include "win/FindFile.h"
#include "win/Handle.h"

namespace {

// 1048576 bytes, a multiple of 4, so only the last block of a file can end inside a generator
// word.
constexpr size_t kChunk = 1 << 20;

// The bytes of a planted file from Offset on, block by block; Offset is a multiple of
// kChunk, so every chunk of a file is made the same way whoever asks.
class TContent {
public:
  // The arithmetic wraps at 32 bits. As the multiplier is odd, different seeds give different
  // sums, and exactly one seed gives 0.
  explicit TContent(uint32_t Seed) : FState(Seed * 2654435761u + 0x9E3779B9u) {
    // Shifts and XORs turn a zero state into zero again, which would fill the whole file with zero
    // bytes.
    if (!FState) FState = 1;
  }
  // Each step yields four bytes, and what a short tail does not use is dropped. Size 6 takes four
  // bytes of one word and two of the next, so a following call would not continue at byte 6 of the
  // same stream.
  void Next(char* Out, size_t Size) {
    for (size_t i = 0; i < Size; i += 4) {
      FState ^= FState << 13;
      FState ^= FState >> 17;
      FState ^= FState << 5;
      const uint32_t V = FState;
      const size_t N = std::min<size_t>(4, Size - i);
      // Takes the low byte first by shifting, so the bytes do not depend on the machine's byte
      // order.
      for (size_t b = 0; b < N; ++b) Out[i + b] = static_cast<char>(V >> (8 * b));
    }
  }

private:
  uint32_t FState;
};

std::string Narrow(const std::wstring& Text) { return ToUtf8(Text); }

[[noreturn]] void Fail(const std::wstring& What, DWORD Error) {
  throw std::runtime_error(Narrow(What + L": " + FormatErrorCode(Error)));
}

// Walks depth first. Prefix is empty at the top and ends in a backslash below it: b.txt in
// subfolder a is stored as a\b.txt.
void ListTreeBelow(const std::wstring& Folder, const std::wstring& Prefix, std::map<std::wstring, uint64_t>& Files,
                   std::set<std::wstring>& Folders) {
  WIN32_FIND_DATAW Data;
  NWindows::CFindFile Find;
  // A folder that cannot be listed adds nothing and raises no error.
  if (!Find.FindFirst(Folder + L"\\*", Data)) return;
  do {
    // Following the dot entries would recurse into the same folder or its parent without end.
    if (NWindows::CFindFile::IsDots(Data.cFileName)) continue;
    const std::wstring Rel = Prefix + Data.cFileName;
    if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Folders.insert(Rel);
      ListTreeBelow(Folder + L"\\" + Data.cFileName, Rel + L"\\", Files, Folders);
    } else {
      Files[Rel] = (static_cast<uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
    }
  } while (Find.FindNext(Data));
}

// Read tells success, since the returned text alone does not: after a read error it is still the
// digest of the bytes read so far. The wide sharing flags let the file be read while another
// process has it open for writing or deletion.
std::wstring FileMd5(const std::wstring& Path, bool& Read) {
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  Read = static_cast<bool>(File);
  TMd5 Md5;
  if (!File) return std::wstring();
  std::vector<char> Buffer(kChunk);
  DWORD Got = 0;
  // A successful read of 0 bytes is the end of the file and leaves Read true; a failed read ends
  // the loop with Read false.
  while ((Read = ReadFile(File, Buffer.data(), static_cast<DWORD>(Buffer.size()), &Got, nullptr) != FALSE) && Got)
    Md5.Update(Buffer.data(), Got);
  return Md5.FinalHex();
}

}  // namespace

void SetDigest(TFileShape& Shape) {
  TContent Content(Shape.Seed);
  TMd5 Md5;
  std::vector<char> Buffer(kChunk);
  // A size of 2500000 gives blocks of 1048576, 1048576 and 402848 bytes. Size 0 skips the loop,
  // and the digest is that of empty input.
  for (uint64_t Done = 0; Done < Shape.Size;) {
    const size_t N = static_cast<size_t>(std::min<uint64_t>(kChunk, Shape.Size - Done));
    Content.Next(Buffer.data(), N);
    Md5.Update(Buffer.data(), N);
    Done += N;
  }
  Shape.Md5 = Md5.FinalHex();
}

void MakeFolders(const std::wstring& Folder) {
  if (Folder.size() <= 3) return;  // a drive root
  const DWORD Attributes = GetFileAttributesW(Folder.c_str());
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  const size_t Slash = Folder.find_last_of(L'\\');
  // Parents are made first. For C:\a\b this goes to C:\a and then to C:, where the length test
  // ends the recursion.
  if (Slash != std::wstring::npos) MakeFolders(Folder.substr(0, Slash));
  if (!CreateDirectoryW(Folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    Fail(L"cannot create " + Folder, GetLastError());
}

void RemovePath(const std::wstring& Path) {
  unsigned long Error = 0;
  if (!DeleteFileOrTree(Path, Error)) Fail(L"cannot remove " + Path, Error);
}

void WriteShapedFile(const std::wstring& Path, const TFileShape& Shape) {
  MakeFolders(Path.substr(0, Path.find_last_of(L'\\')));
  const DWORD Old = GetFileAttributesW(Path.c_str());
  if (Old != INVALID_FILE_ATTRIBUTES) {
    // CREATE_ALWAYS cannot replace a folder, and it is refused on a read-only file or on a hidden
    // or system one whose attributes are not repeated. So a folder is removed and a file's
    // attributes are reset.
    if (Old & FILE_ATTRIBUTE_DIRECTORY) RemovePath(Path);
    else SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  {
    NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
    if (!File) Fail(L"cannot create " + Path, GetLastError());
    TContent Content(Shape.Seed);
    std::vector<char> Buffer(kChunk);
    for (uint64_t Done = 0; Done < Shape.Size;) {
      const DWORD N = static_cast<DWORD>(std::min<uint64_t>(kChunk, Shape.Size - Done));
      Content.Next(Buffer.data(), N);
      DWORD Written = 0;
      // Fewer bytes written than asked for also counts as failure.
      if (!WriteFile(File, Buffer.data(), N, &Written, nullptr) || Written != N) Fail(L"cannot write " + Path, GetLastError());
      Done += N;
    }
  }
  // Set only after the block above has closed the file, so a read-only attribute cannot hinder the
  // writing.
  if (Shape.Attributes != FILE_ATTRIBUTE_NORMAL && !SetFileAttributesW(Path.c_str(), Shape.Attributes))
    Fail(L"cannot set the attributes of " + Path, GetLastError());
}

std::wstring CheckShapedFile(const std::wstring& Path, const TFileShape& Shape) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &Data)) return L"missing";
  if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return L"a folder stands in its place";
  const uint64_t Size = (static_cast<uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
  // The size is compared first, which spares reading and hashing a file that already differs.
  if (Size != Shape.Size) return SizeText(Size) + L" instead of " + SizeText(Shape.Size);
  bool Read = false;
  const std::wstring Md5 = FileMd5(Path, Read);
  if (!Read) return L"cannot be read: " + FormatErrorCode(GetLastError());
  if (Md5 != Shape.Md5) return L"other bytes of the same size (" + SizeText(Size) + L")";
  return std::wstring();
}

void ListTree(const std::wstring& Folder, std::map<std::wstring, uint64_t>& Files, std::set<std::wstring>& Folders) {
  ListTreeBelow(Folder, std::wstring(), Files, Folders);
}

uint64_t TFolderShape::Bytes() const {
  uint64_t Sum = 0;
  for (const auto& File : Files) Sum += File.second.Size;
  return Sum;
}

void WriteSpecFolder(const std::wstring& Folder, const TFolderShape& Shape) {
  // Clearing the place first keeps files of an earlier run from showing up as Extra in a later
  // check.
  if (GetFileAttributesW(Folder.c_str()) != INVALID_FILE_ATTRIBUTES) RemovePath(Folder);
  MakeFolders(Folder);
  for (const std::wstring& Sub : Shape.Folders) MakeFolders(Folder + L"\\" + Sub);
  for (const auto& File : Shape.Files) WriteShapedFile(Folder + L"\\" + File.first, File.second);
}

namespace {

// "2 missing, 1 changed, of 27 files: a; b; c; ..."
std::wstring Summary(const std::vector<std::wstring>& Wrong, size_t Missing, size_t Changed, size_t Files) {
  if (Wrong.empty()) return std::wstring();
  std::wstring Text;
  if (Missing) Text += std::to_wstring(Missing) + L" missing, ";
  if (Changed) Text += std::to_wstring(Changed) + L" changed, ";
  Text += L"of " + std::to_wstring(Files) + L" files: ";
  const size_t Shown = std::min<size_t>(Wrong.size(), 3);
  for (size_t i = 0; i < Shown; ++i) Text += (i ? L"; " : L"") + Wrong[i];
  if (Wrong.size() > Shown) Text += L"; ...";
  return Text;
}

}  // namespace

TFolderCheck CheckSpecFolder(const std::wstring& Folder, const TFolderShape& Shape) {
  TFolderCheck Check;
  const DWORD Attributes = GetFileAttributesW(Folder.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) Check.Differs = L"missing";
  else if (!(Attributes & FILE_ATTRIBUTE_DIRECTORY)) Check.Differs = L"a file stands in its place";
  if (!Check.Differs.empty()) return Check;
  // These start as everything found on disk. Whatever Shape accounts for is erased below, and the
  // rest becomes Extra.
  std::map<std::wstring, uint64_t> Files;
  std::set<std::wstring> Folders;
  ListTree(Folder, Files, Folders);

  std::vector<std::wstring> Wrong;
  size_t Missing = 0, Changed = 0;
  for (const auto& File : Shape.Files) {
    // Names are compared exactly, including case, so a file renamed only in case is reported both
    // as missing and as Extra.
    auto It = Files.find(File.first);
    if (It == Files.end()) {
      ++Missing;
      Wrong.push_back(File.first + L" missing");
      continue;
    }
    const std::wstring What = CheckShapedFile(Folder + L"\\" + File.first, File.second);
    if (!What.empty()) {
      ++Changed;
      Wrong.push_back(File.first + L" " + What);
    }
    // Erased even when its bytes changed, so a changed file is not listed as Extra too.
    Files.erase(It);
  }
  for (const std::wstring& Sub : Shape.Folders) {
    // erase returns 0 when the subfolder was not found, so one call both tests for it and takes it
    // off the list.
    if (!Folders.erase(Sub)) {
      ++Missing;
      Wrong.push_back(L"subfolder " + Sub + L" missing");
    }
  }
  Check.Differs = Summary(Wrong, Missing, Changed, Shape.Files.size());
  for (const auto& File : Files) Check.Extra += (Check.Extra.empty() ? L"" : L", ") + File.first;
  // The trailing backslash tells a left-over folder from a file.
  for (const std::wstring& Sub : Folders) Check.Extra += (Check.Extra.empty() ? L"" : L", ") + Sub + L"\\";
  return Check;
}

std::wstring SizeText(uint64_t Bytes) {
  wchar_t Text[64];
  // Whole units are cut off, not rounded: 20000 bytes give 19 KB. Below 10240 the exact count is
  // shown, so 9000 stays 9000 bytes, and from 1 MB up to 10 MB one decimal is kept, as in 3.0 MB.
  if (Bytes >= (10ull << 20)) swprintf(Text, 64, L"%llu MB", static_cast<unsigned long long>(Bytes >> 20));
  else if (Bytes >= (1ull << 20)) swprintf(Text, 64, L"%.1f MB", Bytes / 1048576.0);
  else if (Bytes >= 10240) swprintf(Text, 64, L"%llu KB", static_cast<unsigned long long>(Bytes >> 10));
  else swprintf(Text, 64, L"%llu bytes", static_cast<unsigned long long>(Bytes));
  return Text;
}
