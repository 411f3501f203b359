#pragma once
// Reading update archives: the archive comment and one entry, decrypted with the
// traditional ZIP password when it is encrypted. Failures are False with a message.
#include <cstdint>
#include <string>

#include "unzip.h"

// The largest database an update archive's entry may inflate to. A signature row of
// the largest table (an MD5 digest as 32 characters and two integers) takes about 50
// bytes in the database, so this holds some five million of them beside the other
// tables: many times what any signature database of this kind has needed, while the
// apply, which holds the entry and its database in memory, stays within a few hundred
// megabytes. Past it an archive is no update: refused before anything is inflated.
constexpr uint64_t kMaxUpdateEntrySize = 256ull << 20;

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
  // extraction leaves Data empty. An entry that says it is larger than MaxSize is
  // refused before it is inflated; memory is taken for what its compressed bytes can
  // really hold, not for what its header claims, and inflation never goes past the size
  // it says (an entry longer than that fails its CRC).
  bool Extract(const char* Name, const std::string& Password, std::string& Data,
               uint64_t MaxSize = kMaxUpdateEntrySize);

  const std::wstring& Error() const { return FError; }

private:
  bool Fail(const std::wstring& Message);
  unzFile FZip = nullptr;
  uint64_t FArchiveSize = 0;
  std::wstring FError;
};
