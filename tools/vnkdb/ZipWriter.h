#pragma once
// Writes update archives: one entry and the archive comment.
#include <cstdint>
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

// Archive, the bytes of a written archive of one entry, made to lie about the inflated
// size of its entry: Size in the central directory, and in the local header where that
// carries the size too (the tests' and the mutation tool's archives). False when
// Archive has no such directory.
bool SetDeclaredSize(std::string& Archive, uint32_t Size);
