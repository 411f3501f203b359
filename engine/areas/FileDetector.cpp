/*
 * Turns a file into a verdict in two steps. TFileHasher measures and hashes it and records the
 * outcome in a TFileDigest, without logging or touching the database; TFileDetector::Judge then
 * logs failures and looks the MD5 up. Both IsSpyware overloads chain the two, while a digest made
 * on another thread enters at Judge. MD5OfFile stands apart and gives only the digest.
 */
#include "areas/FileDetector.h"

#include "base/Logger.h"
#include "db/Database.h"
#include "items/Spyware.h"
#include "scan/ScanSettings.h"
#include "win/Handle.h"

namespace {

NWindows::CHandle OpenForHashing(const std::wstring& FileName) {
  // Sharing write access lets a file be opened even while another program has it open for writing.
  return NWindows::CHandle(CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

}  // namespace

TFileDigest TFileHasher::Hash(const std::wstring& FilePath) {
  NWindows::CHandle File = OpenForHashing(FilePath);
  if (!File) {
    TFileDigest Digest;
    Digest.Outcome = TFileDigest::OpenFailed;
    Digest.Error = GetLastError();
    return Digest;
  }
  return HashFrom(File.Get());
}

TFileDigest TFileHasher::Hash(HANDLE File) {
  // The caller's handle may stand anywhere, and HashFrom reads from the current position, so it is
  // moved back to the first byte.
  LARGE_INTEGER Start{};
  if (SetFilePointerEx(File, Start, nullptr, FILE_BEGIN)) return HashFrom(File);
  TFileDigest Digest;
  Digest.Outcome = TFileDigest::ReadFailed;
  Digest.Error = GetLastError();
  return Digest;
}

TFileDigest TFileHasher::HashFrom(HANDLE File) {
  TFileDigest Digest;
  LARGE_INTEGER Size;
  if (!GetFileSizeEx(File, &Size)) {
    Digest.Outcome = TFileDigest::SizeFailed;
    Digest.Error = GetLastError();
    return Digest;
  }
  Digest.Size = Size.QuadPart;
  // A file of exactly the limit is still hashed.
  if (Digest.Size > FMaxFileSize) {
    Digest.Outcome = TFileDigest::TooBig;
    return Digest;
  }
  // No signature describes an empty file.
  if (Digest.Size == 0) {
    Digest.Outcome = TFileDigest::Empty;
    return Digest;
  }
  // Reading exactly the measured size spares the read that would only find the end.
  if (!FPipeline.HashFile(File, Digest.Size, Digest.MD5)) {
    Digest.Outcome = TFileDigest::ReadFailed;
    Digest.Error = GetLastError();
    // Keeps MD5 empty for every outcome but Hashed. Size stays, so Judge can still report it.
    Digest.MD5.clear();
    return Digest;
  }
  Digest.Outcome = TFileDigest::Hashed;
  return Digest;
}

// Members are initialised in the order of their declaration, so FMaxFileSize must stay declared
// before FHasher, which takes the converted byte limit from it.
TFileDetector::TFileDetector(int64_t MaxFileSize)
    : FSpywareIdsByMD5(DatabaseConnection, L"SELECT not_include, spyware_id FROM MD5 WHERE checksum = ?"),
      FMaxFileSize(MaxFileSizeBytes(MaxFileSize)),
      FHasher(FMaxFileSize) {}

TFileDetector::~TFileDetector() = default;

bool TFileDetector::IsSpyware(const std::wstring& FilePath) { return Judge(FilePath, FHasher.Hash(FilePath)); }

bool TFileDetector::IsSpyware(const std::wstring& FilePath, HANDLE File) { return Judge(FilePath, FHasher.Hash(File)); }

bool TFileDetector::Judge(const std::wstring& FilePath, const TFileDigest& Digest) {
  // Results of the previous file are cleared before anything can return or throw. FSpywareId is
  // not, so it belongs to this file only after a true result.
  FSpyware.reset();
  FMD5.clear();
  FFileSize = 0;
  if (Digest.Exception) std::rethrow_exception(Digest.Exception);

  switch (Digest.Outcome) {
    case TFileDigest::OpenFailed:
      Log(L"CreateFile failed " + FilePath + L" " + FormatErrorCode(Digest.Error));
      return false;
    case TFileDigest::SizeFailed:
      Log(L"Can't get file size " + FilePath + L" " + FormatErrorCode(Digest.Error));
      return false;
    case TFileDigest::TooBig:
      FFileSize = Digest.Size;
      Log(FilePath + L" too big size " + std::to_wstring(FFileSize));
      return false;
    case TFileDigest::Empty:
      return false;
    case TFileDigest::ReadFailed:
      FFileSize = Digest.Size;
      Log(L"ReadFile failed " + FilePath + L" " + FormatErrorCode(Digest.Error));
      return false;
    case TFileDigest::Hashed:
      break;
  }
  FFileSize = Digest.Size;
  FMD5 = Digest.MD5;

  // Only the first row counts; not_include 1 marks a file known to be clean.
  FSpywareIdsByMD5.Reset();
  // SQLite refuses to bind to a statement that is still in the middle of a run, hence the Reset
  // before it. That also covers an earlier call that left by an exception from Step.
  FSpywareIdsByMD5.BindText16(1, FMD5);
  const bool Row = FSpywareIdsByMD5.Step();
  // A row (0, 57) reports threat 57; a row (1, 57) or no row at all gives false.
  const bool Listed = Row && FSpywareIdsByMD5.ColumnInt(0) != 1;
  const int SpywareId = Listed ? FSpywareIdsByMD5.ColumnInt(1) : 0;
  // Column values are gone after this, so they were copied first. Resetting now also keeps the
  // statement from holding its read on the database open between files.
  FSpywareIdsByMD5.Reset();
  if (!Listed) return false;
  FSpywareId = SpywareId;
  FSpyware = std::make_shared<TSpyware>(FSpywareId);
  Log(L"File " + FilePath + L" found by MD5 " + FMD5 + L" MalId " + std::to_wstring(FSpywareId));
  return true;
}

// Applies no size limit, unlike the detector. Hex is cleared first, so an early false leaves it
// empty too.
bool MD5OfFile(const std::wstring& FileName, std::wstring& Hex, int64_t Size) {
  Hex.clear();
  NWindows::CHandle File = OpenForHashing(FileName);
  // An empty file has no digest of its own: it is never detected either.
  LARGE_INTEGER FileSize;
  if (!File || !GetFileSizeEx(File, &FileSize) || FileSize.QuadPart == 0) return false;
  THashPipeline Hasher;
  if (!Hasher.HashFile(File, Size, Hex)) {
    Hex.clear();
    return false;
  }
  return true;
}
