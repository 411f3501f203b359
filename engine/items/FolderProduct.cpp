#include "items/FolderProduct.h"

#include <cstring>
#include <vector>

#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "backup/FolderTree.h"
#include "items/ProductFileOps.h"
#include "system/Restart.h"
#include "win/FindFile.h"
#include "win/Handle.h"

using namespace ProductFiles;

namespace {

// A junction or folder link standing at the item's own path. What shows through it is
// another folder (possibly the user's own data), so its contents are never moved; and the
// link itself cannot be made again faithfully everywhere (that needs rights and file
// system support that may be missing), so removing it could not be undone: such an item
// is left in place.
bool IsFolderLink(const std::wstring& Folder) {
  const DWORD Attributes = GetFileAttributesW(Folder.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Renames the link entry Src itself to Dst. The link is opened as itself and checked to
// be one before the rename: a system that opened what the link leads to instead (Wine
// does, for a link made on its Unix side) would move the target folder, possibly the
// user's own data, out of its place. A link that cannot be moved safely stays.
bool MoveLink(const std::wstring& Src, const std::wstring& Dst) {
  NWindows::CHandle Link(CreateFileW(Src.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  if (!Link) {
    Log(L"MoveFolderContents: cannot open the link " + Src + L" " + LastErrorText());
    return false;
  }
  FILE_ATTRIBUTE_TAG_INFO Tag{};
  if (!GetFileInformationByHandleEx(Link, FileAttributeTagInfo, &Tag, sizeof(Tag)) ||
      !(Tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    Log(L"MoveFolderContents: the link cannot be opened as itself, left in place " + Src);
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
    Log(L"MoveFolderContents: cannot move the link " + Src + L" " + LastErrorText());
    return false;
  }
  return true;
}

TFolderMove Worse(TFolderMove A, TFolderMove B) { return A > B ? A : B; }

// Folder, emptied of everything but what moves at the next start of Windows, goes
// right after those moves (the system carries them out in the order registered).
TFolderMove RemoveAtRestart(const std::wstring& Folder) {
  if (MoveFileExW(Folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return TFolderMove::AtRestart;
  Log(L"MoveFileEx failed " + Folder + L" " + LastErrorText());
  return TFolderMove::Partly;
}

// Removes from Folder every name the folder Backup holds, so that Backup's entries can
// move in. A folder both hold as real folders is entered instead of removed: what only
// Folder holds inside it stays too.
bool ClearNamesHeldBy(const std::wstring& Backup, const std::wstring& Folder) {
  WIN32_FIND_DATAW Data;
  NWindows::CFindFile Find;
  if (!Find.FindFirst(Backup + L"\\*", Data)) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool Ok = true;
  do {
    if (NWindows::CFindFile::IsDots(Data.cFileName)) continue;
    const std::wstring Held = Folder + L"\\" + Data.cFileName;
    const DWORD Attributes = GetFileAttributesW(Held.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES) continue;
    const bool HeldIsFolder = (Attributes & FILE_ATTRIBUTE_DIRECTORY) && !(Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (HeldIsFolder && NWindows::CFindFile::IsFolder(Data) && !NWindows::CFindFile::IsLink(Data)) {
      if (!ClearNamesHeldBy(Backup + L"\\" + Data.cFileName, Held)) Ok = false;
      continue;
    }
    unsigned long Error = 0;
    if (!DeleteFileOrTree(Held, Error)) {
      Log(L"FolderProduct.RestoreBackup: cannot clear " + Held + L" " + FormatErrorCode(Error));
      Ok = false;
    }
  } while (Find.FindNext(Data));
  return Ok;
}

}  // namespace

TFolderMove MoveFolderContents(const std::wstring& From, const std::wstring& To) {
  const std::wstring Source = IncludeTrailingBackslash(From), Target = IncludeTrailingBackslash(To);
  // The listing is taken whole first: entries leave the folder while we go.
  std::vector<WIN32_FIND_DATAW> Entries;
  {
    WIN32_FIND_DATAW Data;
    NWindows::CFindFile Find;
    if (!Find.FindFirst(Source + L"*.*", Data))
      return GetLastError() == ERROR_FILE_NOT_FOUND ? TFolderMove::All : TFolderMove::Partly;
    do {
      if (!NWindows::CFindFile::IsDots(Data.cFileName)) Entries.push_back(Data);
    } while (Find.FindNext(Data));
  }
  TFolderMove Result = TFolderMove::All;
  for (const WIN32_FIND_DATAW& Data : Entries) {
    const std::wstring Src = Source + Data.cFileName, Dst = Target + Data.cFileName;
    if (NWindows::CFindFile::IsLink(Data)) {
      if (!MoveLink(Src, Dst)) Result = TFolderMove::Partly;
      continue;
    }
    if (MoveFileExW(Src.c_str(), Dst.c_str(), MOVEFILE_COPY_ALLOWED)) continue;
    const DWORD Error = GetLastError();
    if (NWindows::CFindFile::IsFolder(Data)) {
      // A folder on another volume, or with a file in use inside: piece by piece.
      TFolderMove Inner = TFolderMove::Partly;
      if (CreateDirectoryW(Dst.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        Inner = MoveFolderContents(Src, Dst);
        SetFileAttributesW(Dst.c_str(), Data.dwFileAttributes);
      }
      if (Inner == TFolderMove::All && !RemoveDirectoryW(Src.c_str())) Inner = TFolderMove::Partly;
      if (Inner == TFolderMove::AtRestart) Inner = RemoveAtRestart(Src);
      Result = Worse(Result, Inner);
      continue;
    }
    Log(L"MoveFolderContents: MoveFile failed " + Src + L" " + FormatErrorCode(Error));
    if (MoveFileExW(Src.c_str(), Dst.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) {
      SetNeedRestart();
      Result = Worse(Result, TFolderMove::AtRestart);
    } else {
      Log(L"MoveFileEx failed " + LastErrorText() + L" Src: " + Src + L" Dest: " + Dst);
      Result = TFolderMove::Partly;
    }
  }
  return Result;
}

TFolderProduct::TFolderProduct(const std::wstring& Path) : FPath(Path) {}

TFolderProduct::TFolderProduct(TStreamedTag) : TScanProduct(Streamed) {}

const TScanProductClass& TFolderProduct::Class() {
  static const TScanProductClass Record{L"TFolderProduct",
                                        StreamedFactory<TFolderProduct>(),
                                        &TFolderProduct::RestoreBackup,
                                        {PublishString<TFolderProduct>(L"Path", &TFolderProduct::FPath)}};
  return Record;
}

TBackupOutcome TFolderProduct::DoBackup(TBackupsManager& BackupsManager) {
  FBackupPath.clear();
  // Without the trailing backslash the link is asked about, not the folder it leads to.
  if (IsFolderLink(ExcludeTrailingBackslash(FPath))) {
    Log(L"FolderProduct.Backup: the folder is a link, left in place " + FPath);
    return BackupFailed(TFailReason::Unsafe);
  }
  if (!DirectoryExists(FPath)) return BackupFailed(TFailReason::Gone);
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  const bool FolderMade = BackupsManager.CreateBackupFolder(BackupPath, BackupFolder);
  BackupsManager.BackupString(L"FullFolder", FPath);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  if (!FolderMade) {
    DiscardNewestEntry(BackupsManager, BackupFolder);
    return BackupFailed(TFailReason::BackupNotWritten);
  }
  FBackupPath = BackupPath;
  return BackupKept();
}

TSolveOutcome TFolderProduct::DoSolve() {
  const std::wstring Folder = ExcludeTrailingBackslash(FPath);
  if (IsFolderLink(Folder)) {  // made a link since the backup
    Log(L"FolderProduct.Solve: the folder is a link, left in place " + FPath);
    return SolveFailed(TFailReason::Unsafe);
  }
  // Only what reached the entry folder leaves the original folder.
  switch (MoveFolderContents(Folder, FBackupPath)) {
    case TFolderMove::All:
      if (RemoveDirectoryW(Folder.c_str())) return Solved();
      break;
    case TFolderMove::AtRestart:
      if (RemoveAtRestart(Folder) == TFolderMove::AtRestart) return SolvedAtRestart();
      return SolveFailed(TFailReason::Refused);
    case TFolderMove::Partly:
      return SolveFailed(TFailReason::Refused);
  }
  const DWORD Error = GetLastError();
  Log(L"FolderProduct.Solve: RemoveDirectory failed " + FormatErrorCode(Error) + L" Name: " + Folder);
  return RemovalFailed(Error);
}

bool TFolderProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  std::wstring FullFolder, BackupPath;
  if (!BackupsManager.ReadFullPath(Index, L"FullFolder", FullFolder)) return false;
  if (!BackupsManager.ReadBackupFolder(Index, BackupPath)) return false;
  if (!DirectoryExists(BackupPath)) {
    Log(L"FolderProduct.RestoreBackup: backup folder missing " + BackupPath);
    return false;
  }
  const std::wstring Folder = ExcludeTrailingBackslash(FullFolder);
  // What moves in would land wherever a link made since then leads.
  if (IsFolderLink(Folder)) {
    Log(L"FolderProduct.RestoreBackup: the folder is now a link, nothing given back " + Folder);
    return false;
  }
  // Each entry of the backup replaces what stands under its name now, but the folder is
  // not emptied first: a solve that moved it only partly, or left files to move at the
  // next start of Windows, never put those files in the backup, and they would be lost.
  if (!ClearNamesHeldBy(ExcludeTrailingBackslash(BackupPath), Folder)) return false;
  if (!ForceDirectories(Folder) || MoveFolderContents(BackupPath, Folder) != TFolderMove::All) return false;
  BackupsManager.DeleteEntry(Index);
  return true;
}
