#include "db/ZipReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

#include "base/Format.h"
#include "iowin32.h"

namespace {
// An update database is a few megabytes; anything beyond this is no update.
const uint64_t kMaxEntrySize = 1ull << 30;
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

bool TZipReader::Extract(const char* Name, const std::string& Password, std::string& Data) {
  Data.clear();
  if (!FZip) return Fail(L"No archive");
  if (unzLocateFile(FZip, Name, 2) != UNZ_OK)  // names compared as Windows compares file names
    return Fail(Format(L"Entry %s not found", std::wstring(Name, Name + strlen(Name))));
  unz_file_info64 Info;
  if (unzGetCurrentFileInfo64(FZip, &Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return Fail(L"Cannot read the entry header");
  if (Info.uncompressed_size > kMaxEntrySize) return Fail(L"Entry too large");
  try {
    // Held whole in memory; a size the process cannot hold fails this update only.
    Data.resize(static_cast<size_t>(Info.uncompressed_size));
  } catch (const std::exception&) {
    return Fail(L"Entry too large for memory");
  }
  // A failed extraction hands back no bytes at all.
  auto Failed = [&](const std::wstring& Message) {
    Data.clear();
    return Fail(Message);
  };
  bool Encrypted = (Info.flag & 1) != 0;
  int rc = unzOpenCurrentFilePassword(FZip, Encrypted ? Password.c_str() : nullptr);
  if (rc != UNZ_OK) return Failed(Format(L"Cannot open the entry (%d)", rc));
  size_t Done = 0;
  char Extra;
  for (;;) {
    // One byte beyond the announced size shows an entry that is longer than it says.
    char* Dest = Done < Data.size() ? &Data[Done] : &Extra;
    unsigned Want = Done < Data.size() ? static_cast<unsigned>(std::min<size_t>(Data.size() - Done, 1 << 20)) : 1;
    rc = unzReadCurrentFile(FZip, Dest, Want);
    if (rc <= 0) break;
    if (Done >= Data.size()) {
      rc = UNZ_BADZIPFILE;
      break;
    }
    Done += rc;
  }
  int CloseRc = unzCloseCurrentFile(FZip);  // the CRC is checked here
  if (rc < 0) return Failed(Format(L"Cannot read the entry (%d); wrong password or damaged archive", rc));
  if (Done != Data.size()) return Failed(L"The entry is shorter than announced");
  if (CloseRc == UNZ_CRCERROR) return Failed(L"CRC error in the entry; wrong password or damaged archive");
  if (CloseRc != UNZ_OK) return Failed(Format(L"Cannot close the entry (%d)", CloseRc));
  return true;
}
