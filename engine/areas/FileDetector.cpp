#include "areas/FileDetector.h"

#include <windows.h>

#include "base/Logger.h"
#include "db/Database.h"
#include "items/Spyware.h"
#include "areas/HashPipeline.h"
#include "scan/ScanSettings.h"
#include "win/Handle.h"

namespace {

NWindows::CHandle OpenForHashing(const std::wstring& FileName) {
  return NWindows::CHandle(CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

}  // namespace

TFileDetector::TFileDetector(int64_t MaxFileSize)
    : FSpywareIdsByMD5(DatabaseConnection, L"SELECT not_include, spyware_id FROM MD5 WHERE checksum = ?"),
      FMaxFileSize(MaxFileSizeBytes(MaxFileSize)) {}

TFileDetector::~TFileDetector() = default;

bool TFileDetector::IsSpyware(const std::wstring& FilePath) {
  FSpyware.reset();
  FMD5.clear();
  FFileSize = 0;

  NWindows::CHandle File = OpenForHashing(FilePath);
  if (!File) {
    Log(L"CreateFile failed " + FilePath + L" " + FormatErrorCode(GetLastError()));
    return false;
  }
  LARGE_INTEGER Size;
  if (!GetFileSizeEx(File, &Size)) {
    Log(L"Can't get file size " + FilePath + L" " + FormatErrorCode(GetLastError()));
    return false;
  }
  FFileSize = Size.QuadPart;
  if (FFileSize > FMaxFileSize) {
    Log(FilePath + L" too big size " + std::to_wstring(FFileSize));
    return false;
  }
  // No signature describes an empty file.
  if (FFileSize == 0) return false;
  // Reading exactly the measured size spares the read that would only find the end.
  if (!FHasher.HashFile(File, FFileSize, FMD5)) {
    Log(L"ReadFile failed " + FilePath + L" " + FormatErrorCode(GetLastError()));
    FMD5.clear();
    return false;
  }

  // Only the first row counts; not_include 1 marks a file known to be clean.
  FSpywareIdsByMD5.Reset();
  FSpywareIdsByMD5.BindText16(1, FMD5);
  const bool Row = FSpywareIdsByMD5.Step();
  const bool Listed = Row && FSpywareIdsByMD5.ColumnInt(0) != 1;
  const int SpywareId = Listed ? FSpywareIdsByMD5.ColumnInt(1) : 0;
  FSpywareIdsByMD5.Reset();
  if (!Listed) return false;
  FSpywareId = SpywareId;
  FSpyware = std::make_shared<TSpyware>(FSpywareId);
  Log(L"File " + FilePath + L" found by MD5 " + FMD5 + L" MalId " + std::to_wstring(FSpywareId));
  return true;
}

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
