#include "items/ProductFileOps.h"

#include <cstring>
#include <vector>

#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "base/WholeFile.h"
#include "backup/FolderTree.h"
#include "win/Handle.h"

namespace ProductFiles {

std::wstring LastErrorText() { return FormatErrorCode(GetLastError()); }

std::wstring ExtractFileDir(const std::wstring& Path) {
  const size_t Slash = Path.find_last_of(L"\\/");
  if (Slash == std::wstring::npos) return std::wstring();
  if (Slash == 2 && Path[1] == L':') return Path.substr(0, 3);
  return Path.substr(0, Slash);
}

std::wstring ExtractFileName(const std::wstring& Path) {
  const size_t Slash = Path.find_last_of(L"\\/");
  return Slash == std::wstring::npos ? Path : Path.substr(Slash + 1);
}

std::wstring VolumeOf(const std::wstring& Path) {
  wchar_t Volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(Path.c_str(), Volume, MAX_PATH + 1)) return std::wstring();
  return Volume;
}

bool ForceDirectories(const std::wstring& Folder) {
  const std::wstring Path = ExcludeTrailingBackslash(Folder);
  if (Path.empty() || DirectoryExists(Path)) return !Path.empty();
  const std::wstring Parent = ExtractFileDir(Path);
  if (!Parent.empty() && Parent != Path && !ForceDirectories(Parent)) return false;
  return CreateDirectoryW(Path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

TStoreMode StoreModeFor(const std::wstring& Place, const std::wstring& Store) {
  const std::wstring A = VolumeOf(Place), B = VolumeOf(Store);
  return !A.empty() && _wcsicmp(A.c_str(), B.c_str()) == 0 ? TStoreMode::Move : TStoreMode::Copy;
}

bool CopyIntoStore(const std::wstring& Place, const std::wstring& Store, const TEntryFiles& Files, DWORD& Error) {
  const std::wstring From = IncludeTrailingBackslash(Place), To = IncludeTrailingBackslash(Store);
  for (const TEntryFile& File : Files) {
    if (File.Kind == L'L') {
      Log(L"The link " + From + File.Path + L" cannot be copied into the backup store");
      Error = ERROR_NOT_SUPPORTED;
      return false;
    }
    if (File.Kind == L'D') {
      if (!CreateDirectoryW((To + File.Path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        Error = GetLastError();
        return false;
      }
      continue;
    }
    if (!CopyFileChecked(From + File.Path, To + File.Path, File, Error)) {
      Log(L"Copying " + From + File.Path + L" into the backup store failed: " + FormatErrorCode(Error));
      return false;
    }
  }
  Error = ERROR_SUCCESS;
  return true;
}

TFailReason StoreFailure(DWORD Error) {
  return Error == ERROR_DISK_FULL || Error == ERROR_HANDLE_DISK_FULL ? TFailReason::NoRoom
                                                                     : TFailReason::BackupNotWritten;
}

bool MoveLink(const std::wstring& Src, const std::wstring& Dst) {
  NWindows::CHandle Link(CreateFileW(Src.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  if (!Link) {
    Log(L"Cannot open the link " + Src + L" " + LastErrorText());
    return false;
  }
  FILE_ATTRIBUTE_TAG_INFO Tag{};
  if (!GetFileInformationByHandleEx(Link, FileAttributeTagInfo, &Tag, sizeof(Tag)) ||
      !(Tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    Log(L"The link cannot be opened as itself, left in place " + Src);
    return false;
  }
  const DWORD NameBytes = static_cast<DWORD>(Dst.size() * sizeof(wchar_t));
  std::vector<unsigned char> Buffer(sizeof(FILE_RENAME_INFO) + NameBytes);
  auto* Rename = reinterpret_cast<FILE_RENAME_INFO*>(Buffer.data());
  Rename->ReplaceIfExists = FALSE;
  Rename->RootDirectory = nullptr;
  Rename->FileNameLength = NameBytes;
  std::memcpy(Rename->FileName, Dst.c_str(), NameBytes + sizeof(wchar_t));
  if (!SetFileInformationByHandle(Link, FileRenameInfo, Rename, static_cast<DWORD>(Buffer.size()))) {
    Log(L"Cannot move the link " + Src + L" " + LastErrorText());
    return false;
  }
  return true;
}

namespace {

// Makes the stored file Src the file Dst: one rename within a volume; across volumes a
// checked copy beside Dst, swapped in. The stored file stays in the second case, and
// goes with its entry.
bool PutFileBack(const std::wstring& Src, const std::wstring& Dst, const TEntryFile& File, bool Replace,
                 DWORD& Error) {
  if (Replace && GetFileAttributesW(Dst.c_str()) != INVALID_FILE_ATTRIBUTES)
    SetFileAttributesW(Dst.c_str(), FILE_ATTRIBUTE_NORMAL);
  const DWORD Flags = Replace ? MOVEFILE_REPLACE_EXISTING : 0;
  if (MoveFileExW(Src.c_str(), Dst.c_str(), Flags | MOVEFILE_WRITE_THROUGH)) return true;
  Error = GetLastError();
  if (Error != ERROR_NOT_SAME_DEVICE) return false;
  // A copy that an undo killed half way left beside Dst goes with this one.
  ClearCopiesCutShort(Dst);
  const std::wstring Temp = CopyBeside(Dst);
  DeleteFileW(Temp.c_str());
  if (!CopyFileChecked(Src, Temp, File, Error)) return false;
  if (MoveFileExW(Temp.c_str(), Dst.c_str(), Flags | MOVEFILE_WRITE_THROUGH)) return true;
  Error = GetLastError();
  SetFileAttributesW(Temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(Temp.c_str());
  return false;
}

}  // namespace

TRestoreOutcome PutBackFiles(const std::wstring& Store, const std::wstring& Place, const TEntryFiles& Files,
                             bool Replace) {
  const std::wstring From = IncludeTrailingBackslash(Store), To = IncludeTrailingBackslash(Place);
  // Where each file is now; nothing moves before every one is found as saved.
  std::vector<bool> Stored(Files.size(), false);
  bool Moves = false;
  for (size_t I = 0; I < Files.size(); ++I) {
    const TEntryFile& File = Files[I];
    if (File.Kind == L'D') continue;
    if (Holds(From + File.Path, File)) {
      if (!Replace && GetFileAttributesW((To + File.Path).c_str()) != INVALID_FILE_ATTRIBUTES &&
          !Holds(To + File.Path, File)) {
        Log(L"Not restored, a file of that name exists: " + To + File.Path);
        return RestoreFailed(TFailReason::Occupied);
      }
      Stored[I] = true;
      // A copy in the store of a file still in its place (a copy-mode backup never
      // removed) moves nothing.
      if (!Holds(To + File.Path, File)) Moves = true;
    } else if (!Holds(To + File.Path, File)) {
      Log(L"Not restored, the backup does not hold " + File.Path + L" as it was saved: " + From);
      return RestoreFailed(TFailReason::Incomplete);
    }
  }
  const bool PlaceWasThere = DirectoryExists(Place);
  if (!ForceDirectories(Place)) {
    Log(L"Not restored, the folder cannot be made: " + Place + L" " + LastErrorText());
    return RestoreFailed(TFailReason::Occupied, GetLastError());
  }
  for (size_t I = 0; I < Files.size(); ++I) {
    const TEntryFile& File = Files[I];
    if (File.Kind == L'D') {
      if (!ForceDirectories(To + File.Path)) return RestoreFailed(TFailReason::Occupied, GetLastError());
      continue;
    }
    if (!Stored[I] || Holds(To + File.Path, File)) continue;
    DWORD Error = ERROR_SUCCESS;
    bool Back;
    if (File.Kind == L'L') {
      unsigned long Cleared = 0;
      Back = (!Replace || DeleteFileOrTree(To + File.Path, Cleared)) && MoveLink(From + File.Path, To + File.Path);
      if (!Back) Error = Cleared ? Cleared : GetLastError();
    } else {
      Back = PutFileBack(From + File.Path, To + File.Path, File, Replace, Error);
    }
    if (!Back) {
      Log(L"Restoring " + To + File.Path + L" failed: " + FormatErrorCode(Error));
      return RestoreFailed(Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS ? TFailReason::Occupied
                                                                                      : TFailReason::Refused,
                           Error);
    }
  }
  for (const TEntryFile& File : Files)
    if (!Holds(To + File.Path, File)) {
      Log(L"Not all of the backup came back: " + To + File.Path);
      return RestoreFailed(TFailReason::Incomplete);
    }
  return Moves || !PlaceWasThere ? Restored() : RestoredInPlace();
}

}  // namespace ProductFiles
