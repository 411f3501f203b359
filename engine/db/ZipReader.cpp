#include "db/ZipReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

#include "base/Format.h"
#include "iowin32.h"

#include <windows.h>

namespace {

// Deflate makes at most 1032 bytes of one compressed byte (258 bytes from a code of two
// bits); a stored entry is its bytes.
const uint64_t kMaxDeflateRatio = 1032;
const size_t kReadChunk = 1 << 20;

}  // namespace

bool TZipReader::Fail(const std::wstring& Message) {
  FError = Message;
  return false;
}

bool TZipReader::Open(const std::wstring& Path) {
  Close();
  zlib_filefunc64_def Funcs;
  fill_win32_filefunc64W(&Funcs);  // wide file names
  FZip = unzOpen2_64(Path.c_str(), &Funcs);
  WIN32_FILE_ATTRIBUTE_DATA Attributes;
  FArchiveSize = GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &Attributes)
                     ? (static_cast<uint64_t>(Attributes.nFileSizeHigh) << 32) | Attributes.nFileSizeLow
                     : 0;
  return FZip ? true : Fail(L"Cannot open archive " + Path);
}

void TZipReader::Close() {
  if (FZip) unzClose(FZip);
  FZip = nullptr;
}

bool TZipReader::ReadComment(std::string& Comment) {
  unz_global_info64 Info;
  if (!FZip || unzGetGlobalInfo64(FZip, &Info) != UNZ_OK) return Fail(L"Cannot read the archive directory");
  Comment.assign(Info.size_comment + 1, '\0');
  int Len = unzGetGlobalComment(FZip, &Comment[0], static_cast<uLong>(Comment.size()));
  if (Len < 0) return Fail(Format(L"Cannot read the archive comment (%d)", Len));
  Comment.resize(Len);
  return true;
}

bool TZipReader::Extract(const char* Name, const std::string& Password, std::string& Data, uint64_t MaxSize) {
  Data.clear();
  if (!FZip) return Fail(L"No archive");
  if (unzLocateFile(FZip, Name, 2) != UNZ_OK)  // names compared as Windows compares file names
    return Fail(Format(L"Entry %s not found", std::wstring(Name, Name + strlen(Name))));
  unz_file_info64 Info;
  if (unzGetCurrentFileInfo64(FZip, &Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return Fail(L"Cannot read the entry header");
  const uint64_t Declared = Info.uncompressed_size;
  if (Declared > MaxSize)
    return Fail(Format(L"The entry says it holds %s bytes, more than the %s an update database may have",
                       std::to_wstring(Declared), std::to_wstring(MaxSize)));
  // Room for what the compressed bytes can hold at most, so a header that claims more
  // costs nothing; they are no more than the archive holds, whatever the header says.
  // (Both are below the cap here: the product does not overflow.)
  const uint64_t Compressed = std::min<uint64_t>(Info.compressed_size, FArchiveSize);
  const uint64_t CanHold = Compressed >= Declared          ? Declared
                           : Info.compression_method == 0 ? Compressed
                                                          : Compressed * kMaxDeflateRatio;
  try {
    // Held whole in memory; a size the process cannot hold fails this update only.
    Data.reserve(static_cast<size_t>(std::min(Declared, CanHold)));
  } catch (const std::exception&) {
    return Fail(L"Entry too large for memory");
  }
  // A failed extraction hands back no bytes at all.
  std::string Chunk(kReadChunk, '\0');
  auto Failed = [&](const std::wstring& Message) {
    SecureZeroMemory(&Chunk[0], Chunk.size());
    if (!Data.empty()) SecureZeroMemory(&Data[0], Data.size());
    Data.clear();
    return Fail(Message);
  };
  bool Encrypted = (Info.flag & 1) != 0;
  int rc = unzOpenCurrentFilePassword(FZip, Encrypted ? Password.c_str() : nullptr);
  if (rc != UNZ_OK) return Failed(Format(L"Cannot open the entry (%d)", rc));
  bool Longer = false;
  try {
    while ((rc = unzReadCurrentFile(FZip, &Chunk[0], static_cast<unsigned>(Chunk.size()))) > 0) {
      // Never past the size it says, whatever the inflated stream holds.
      if (Data.size() + static_cast<size_t>(rc) > Declared) {
        Longer = true;
        break;
      }
      Data.append(Chunk, 0, static_cast<size_t>(rc));
    }
  } catch (const std::exception&) {
    unzCloseCurrentFile(FZip);
    return Failed(L"Entry too large for memory");
  }
  int CloseRc = unzCloseCurrentFile(FZip);  // the CRC is checked here
  SecureZeroMemory(&Chunk[0], Chunk.size());
  if (Longer) return Failed(L"The entry is longer than it says");
  if (rc < 0) return Failed(Format(L"Cannot read the entry (%d); wrong password or damaged archive", rc));
  if (Data.size() != Declared) return Failed(L"The entry is shorter than announced");
  if (CloseRc == UNZ_CRCERROR) return Failed(L"CRC error in the entry; wrong password or damaged archive");
  if (CloseRc != UNZ_OK) return Failed(Format(L"Cannot close the entry (%d)", CloseRc));
  return true;
}
