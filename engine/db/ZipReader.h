#pragma once
// Reading update archives: the archive comment and one entry, decrypted with the
// traditional ZIP password when it is encrypted. Failures are False with a message.
#include <string>

#include "unzip.h"

class TZipReader {
public:
  TZipReader() = default;
  ~TZipReader() { Close(); }
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  bool Open(const std::wstring& Path);
  void Close();
  // The comment of the end-of-central-directory record as stored (8-bit text).
  bool ReadComment(std::string& Comment);
  // The whole entry Name. Any read error, a wrong password or a CRC mismatch (which
  // minizip reports only when the entry is closed) fails the extraction, and a failed
  // extraction leaves Data empty.
  bool Extract(const char* Name, const std::string& Password, std::string& Data);

  const std::wstring& Error() const { return FError; }

private:
  bool Fail(const std::wstring& Message);
  unzFile FZip = nullptr;
  std::wstring FError;
};
