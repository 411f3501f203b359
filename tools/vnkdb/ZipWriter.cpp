/*
 * Writes zip archives through minizip and can alter the size declared in a finished one. Create
 * opens the handle that AddEntry and Close then use, in that order; the destructor closes an
 * archive left open. SetDeclaredSize stands apart and edits bytes in memory.
 */
#include "ZipWriter.h"

#include <cstring>

#include "iowin32.h"
#include "zlib.h"

TZipWriter::~TZipWriter() {
  if (FZip) zipClose(FZip, nullptr);
}

bool TZipWriter::Create(const std::wstring& Path) {
  zlib_filefunc64_def Funcs;
  fill_win32_filefunc64W(&Funcs);
  FZip = zipOpen2_64(Path.c_str(), APPEND_STATUS_CREATE, nullptr, &Funcs);
  return FZip != nullptr;
}

bool TZipWriter::AddEntry(const char* Name, const std::string& Data, const std::string& Password) {
  zip_fileinfo Info = {};
  SYSTEMTIME Now;
  GetLocalTime(&Now);
  // The month counts from 0 here: January is 1 in SYSTEMTIME and 0 in the entry.
  Info.tmz_date = {Now.wSecond, Now.wMinute, Now.wHour, Now.wDay, Now.wMonth - 1, Now.wYear};
  bool Encrypt = !Password.empty();
  // Traditional encryption needs the CRC up front: it seeds the check byte of the header.
  uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size()));
  // An empty password means a stored, unencrypted entry.
  if (zipOpenNewFileInZip3_64(FZip, Name, &Info, nullptr, 0, nullptr, 0, nullptr, Encrypt ? Z_DEFLATED : 0,
                              Encrypt ? Z_BEST_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                              Z_DEFAULT_STRATEGY, Encrypt ? Password.c_str() : nullptr, Crc, 0) != ZIP_OK)
    return false;
  bool Ok = zipWriteInFileInZip(FZip, Data.data(), static_cast<unsigned>(Data.size())) == ZIP_OK;
  // The entry is closed even after a failed write, whose failure is still returned.
  return zipCloseFileInZip(FZip) == ZIP_OK && Ok;
}

bool TZipWriter::Close(const std::string& Comment) {
  int rc = zipClose(FZip, Comment.c_str());
  // Keeps the destructor from closing it again.
  FZip = nullptr;
  return rc == ZIP_OK;
}

bool SetDeclaredSize(std::string& Archive, uint32_t Size) {
  // The end record names where the central directory starts.
  const size_t End = Archive.rfind("PK\x05\x06");
  uint32_t Central = 0, Old = 0, Local = 0;
  if (End == std::string::npos || End + 20 > Archive.size()) return false;
  memcpy(&Central, &Archive[End + 16], 4);
  if (Central + 28 > Archive.size() || Archive.compare(Central, 4, "PK\x01\x02") != 0 ||
      Archive.compare(0, 4, "PK\x03\x04") != 0)
    return false;
  memcpy(&Old, &Archive[Central + 24], 4);
  memcpy(&Archive[Central + 24], &Size, 4);
  memcpy(&Local, &Archive[22], 4);
  // The first local header changes only if it held the same size as the central record.
  if (Local == Old) memcpy(&Archive[22], &Size, 4);
  return true;
}
