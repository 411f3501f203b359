#include "base/WholeFile.h"

#include "win/Handle.h"

namespace {

// How long a swap waits out a reader that holds the old file: 20 tries 50 ms apart.
const int kSwapRetries = 20;
const DWORD kSwapRetryMs = 50;

bool IsPassingBlock(DWORD Error) {
  return Error == ERROR_SHARING_VIOLATION || Error == ERROR_LOCK_VIOLATION || Error == ERROR_ACCESS_DENIED ||
         Error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Reads Path into Bytes up to MaxSize bytes; a larger file is cut there when Cut is
// asked for, and refused otherwise. Larger tells whether it was larger.
bool ReadUpTo(const std::wstring& Path, std::string& Bytes, DWORD& Error, LONGLONG MaxSize, bool Cut, bool& Larger) {
  Bytes.clear();
  Larger = false;
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File) {
    Error = GetLastError();
    return false;
  }
  LARGE_INTEGER Size;
  if (!GetFileSizeEx(File, &Size)) {
    Error = GetLastError();
    return false;
  }
  Larger = Size.QuadPart > MaxSize;
  if (Larger && !Cut) {
    Error = ERROR_FILE_TOO_LARGE;
    return false;
  }
  Bytes.resize(static_cast<size_t>(Larger ? MaxSize : Size.QuadPart));
  size_t Done = 0;
  while (Done < Bytes.size()) {
    DWORD Got = 0;
    if (!ReadFile(File, &Bytes[Done], static_cast<DWORD>(Bytes.size() - Done), &Got, nullptr)) {
      Error = GetLastError();
      Bytes.clear();
      return false;
    }
    if (Got == 0) break;  // it shrank meanwhile
    Done += Got;
  }
  Bytes.resize(Done);
  Error = ERROR_SUCCESS;
  return true;
}

}  // namespace

bool ReadWholeFile(const std::wstring& Path, std::string& Bytes, DWORD& Error, LONGLONG MaxSize) {
  bool Larger = false;
  return ReadUpTo(Path, Bytes, Error, MaxSize, false, Larger);
}

bool ReadFileHead(const std::wstring& Path, std::string& Bytes, DWORD& Error, LONGLONG MaxSize, bool& Cut) {
  return ReadUpTo(Path, Bytes, Error, MaxSize, true, Cut);
}

std::wstring NewFileBeside(const std::wstring& Path) {
  return Path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
}

bool WriteWholeFile(const std::wstring& Path, const std::string& Bytes, DWORD& Error) {
  const DWORD Old = GetFileAttributesW(Path.c_str());
  if (Old != INVALID_FILE_ATTRIBUTES && (Old & FILE_ATTRIBUTE_READONLY)) {
    Error = ERROR_ACCESS_DENIED;
    return false;
  }
  const std::wstring Temp = NewFileBeside(Path);
  {
    NWindows::CHandle File(
        CreateFileW(Temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!File) {
      Error = GetLastError();
      return false;
    }
    DWORD Written = 0;
    if (!WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) ||
        Written != Bytes.size() || !FlushFileBuffers(File)) {
      Error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
      File.Close();
      DeleteFileW(Temp.c_str());
      return false;
    }
  }
  if (SwapInFile(Temp, Path, Error)) return true;
  DeleteFileW(Temp.c_str());
  return false;
}

bool SwapInFile(const std::wstring& NewFile, const std::wstring& Path, DWORD& Error) {
  for (int Attempt = 0;; ++Attempt) {
    const DWORD Old = GetFileAttributesW(Path.c_str());
    if (Old != INVALID_FILE_ATTRIBUTES && (Old & FILE_ATTRIBUTE_READONLY)) {
      Error = ERROR_ACCESS_DENIED;
      return false;
    }
    bool Swapped = false;
    if (Old != INVALID_FILE_ATTRIBUTES) {
      Swapped = ReplaceFileW(Path.c_str(), NewFile.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                             nullptr) != FALSE;
      Error = Swapped ? ERROR_SUCCESS : GetLastError();
    }
    // Only a reader that blocks the old file is waited for. Where ReplaceFileW refuses
    // for another reason (a volume or a form of path it does not handle), and where it
    // removed the old file but could not rename the new one, a move over the old file
    // does the swap; the attributes are set again below.
    if (!Swapped && (Old == INVALID_FILE_ATTRIBUTES || !IsPassingBlock(Error) ||
                     GetFileAttributesW(Path.c_str()) == INVALID_FILE_ATTRIBUTES)) {
      Swapped = MoveFileExW(NewFile.c_str(), Path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
      Error = Swapped ? ERROR_SUCCESS : GetLastError();
    }
    if (Swapped) {
      // Not every ReplaceFileW carries the attributes over (a hidden or system file
      // would come out plain): they are set again.
      if (Old != INVALID_FILE_ATTRIBUTES && GetFileAttributesW(Path.c_str()) != Old) SetFileAttributesW(Path.c_str(), Old);
      return true;
    }
    if (Attempt == kSwapRetries || !IsPassingBlock(Error)) return false;
    Sleep(kSwapRetryMs);
  }
}
