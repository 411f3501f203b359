#pragma once
// Tells whether one file is known spyware: the MD5 digest of the whole file, looked up
// in the signature database's MD5 table (an index search). The file is read with
// ReadFile into buffers that are reused for every file: an I/O error then is an error
// code, where inside a mapped view it would be a fault that kills the scanner.
//
// Reading and hashing (TFileHasher) is apart from judging the digest (TFileDetector):
// the file scan reads and hashes on worker threads, each with a hasher of its own,
// while the lookups, the log lines and the finds stay on the scan's thread in the
// order of the walk.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "db/SQLiteStatement.h"
#include "areas/HashPipeline.h"

class TSpyware;

// What reading one file for its digest gave.
struct TFileDigest {
  enum TOutcome { Hashed, OpenFailed, SizeFailed, TooBig, Empty, ReadFailed };
  TOutcome Outcome = OpenFailed;
  DWORD Error = 0;    // the system's error of the step that failed
  int64_t Size = 0;   // as measured on the open file
  std::wstring MD5;   // when Hashed
  std::exception_ptr Exception;  // raised while reading; the judge raises it again
};

// Reads and hashes files, one at a time; one per thread.
class TFileHasher {
public:
  explicit TFileHasher(int64_t MaxFileSizeBytes) : FMaxFileSize(MaxFileSizeBytes) {}
  TFileDigest Hash(const std::wstring& FilePath);
  // A file held open, read from its first byte.
  TFileDigest Hash(HANDLE File);

private:
  // From where File stands (a file just opened: its first byte).
  TFileDigest HashFrom(HANDLE File);

  int64_t FMaxFileSize;
  THashPipeline FPipeline;
};

class TFileDetector {
public:
  // MaxFileSize: mebibytes, or bytes when 1,048,576 or more. Prepares the lookup on
  // the process-wide connection; raises ESQLite3 when it cannot (database not open).
  explicit TFileDetector(int64_t MaxFileSize);
  ~TFileDetector();
  TFileDetector(const TFileDetector&) = delete;
  TFileDetector& operator=(const TFileDetector&) = delete;

  // True when the file's digest is listed for a threat. Files that cannot be read,
  // are empty or are larger than the limit count as clean (logged). A database error
  // raises ESQLite3: a scan that cannot look files up must not pass for a clean one.
  bool IsSpyware(const std::wstring& FilePath);
  // The same for the file FilePath held open as File.
  bool IsSpyware(const std::wstring& FilePath, HANDLE File);
  // IsSpyware for a digest read elsewhere (by another thread's hasher): logs what
  // failed, raises what was raised while reading, and looks the digest up.
  bool Judge(const std::wstring& FilePath, const TFileDigest& Digest);

  // The threat record of the last positive IsSpyware (nullptr after a negative one).
  const std::shared_ptr<TSpyware>& Spyware() const { return FSpyware; }
  int64_t Size() const { return FFileSize; }
  const std::wstring& MD5() const { return FMD5; }
  void SetMD5(const std::wstring& Value) { FMD5 = Value; }
  int SpywareId() const { return FSpywareId; }
  // The size limit in bytes, for hashers on other threads.
  int64_t MaxFileSize() const { return FMaxFileSize; }

private:
  std::shared_ptr<TSpyware> FSpyware;
  int64_t FFileSize = 0;
  std::wstring FMD5;
  int FSpywareId = 0;
  TSQLiteStatement FSpywareIdsByMD5;
  int64_t FMaxFileSize;
  TFileHasher FHasher;
};

// The digest of the first Size bytes of a file (all of it when Size is negative), as
// 32 upper-case hexadecimal digits. False (and an empty Hex) when it cannot be read or
// is empty.
bool MD5OfFile(const std::wstring& FileName, std::wstring& Hex, int64_t Size = -1);
