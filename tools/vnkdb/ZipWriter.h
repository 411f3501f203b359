#pragma once
// Writes update archives: one entry and the archive comment.
#include <string>

#include "zip.h"

class TZipWriter {
public:
  TZipWriter() = default;
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  bool Create(const std::wstring& Path);
  // Deflated and encrypted with Password, or stored as it is when Password is empty.
  bool AddEntry(const char* Name, const std::string& Data, const std::string& Password);
  bool Close(const std::string& Comment);

private:
  zipFile FZip = nullptr;
};
