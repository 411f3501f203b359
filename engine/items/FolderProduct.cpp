#include "items/FolderProduct.h"

#include <cstring>
#include <vector>

#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "backup/FolderTree.h"
#include "items/ProductFileOps.h"
#include "win/FileAttributes.h"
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

TFolderMove Worse(TFolderMove A, TFolderMove B) { return A > B ? A : B; }

// Whether Files names Name at its top level.
bool Lists(const TEntryFiles& Files, const wchar_t* Name) {
  for (const TEntryFile& File : Files)
    if (File.Path.find(L'\\') == std::wstring::npos && _wcsicmp(File.Path.c_str(), Name) == 0) return true;
  return false;
}

// Deletes what Files lists in Folder (deepest first) and then Folder itself; what was
// not listed, and what cannot go, stays. True when Folder is gone.
bool DeleteListed(const std::wstring& Folder, const TEntryFiles& Files) {
  const std::wstring Base = IncludeTrailingBackslash(Folder);
  for (auto It = Files.rbegin(); It != Files.rend(); ++It) {
    const std::wstring Path = Base + It->Path;
    NWindows::CFileAttributesScope Deletable(Path);
    const bool Gone = It->Kind == L'D' ? RemoveDirectoryW(Path.c_str()) != FALSE : DeleteFileW(Path.c_str()) != FALSE;
    if (Gone)
      Deletable.Gone();
    else
      Log(L"FolderProduct.Solve: cannot delete " + Path + L" " + LastErrorText());
  }
  return RemoveDirectoryW(ExcludeTrailingBackslash(Folder).c_str()) != FALSE;
}

// Folder, emptied of everything but what moves at the next start of Windows, goes
// right after those moves (the system carries them out in the order registered).
TFolderMove RemoveAtRestart(const std::wstring& Folder) {
  if (MoveFileExW(Folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return TFolderMove::AtRestart;
  Log(L"MoveFileEx failed " + Folder + L" " + LastErrorText());
  return TFolderMove::Partly;
}

}  // namespace

TFolderMove MoveFolderContents(const std::wstring& From, const std::wstring& To, const TEntryFiles* Only) {
  const std::wstring Source = IncludeTrailingBackslash(From), Target = IncludeTrailingBackslash(To);
  // The listing is taken whole first: entries leave the folder while we go.
  std::vector<WIN32_FIND_DATAW> Entries;
  {
    WIN32_FIND_DATAW Data;
    NWindows::CFindFile Find;
    if (!Find.FindFirst(Source + L"*.*", Data))
      return GetLastError() == ERROR_FILE_NOT_FOUND ? TFolderMove::All : TFolderMove::Partly;
    do {
      if (!NWindows::CFindFile::IsDots(Data.cFileName) && (!Only || Lists(*Only, Data.cFileName)))
        Entries.push_back(Data);
    } while (Find.FindNext(Data));
  }
  TFolderMove Result = TFolderMove::All;
  for (const WIN32_FIND_DATAW& Data : Entries) {
    const std::wstring Src = Source + Data.cFileName, Dst = Target + Data.cFileName;
    if (NWindows::CFindFile::IsLink(Data)) {
      if (!MoveLink(Src, Dst)) Result = TFolderMove::Partly;
      continue;
    }
    // A rename only: a copy cut short would leave half a file in the store.
    if (MoveFileExW(Src.c_str(), Dst.c_str(), 0)) continue;
    const DWORD Error = GetLastError();
    if (NWindows::CFindFile::IsFolder(Data)) {
      // A folder on another volume, or with a file in use inside: piece by piece.
      TFolderMove Inner = TFolderMove::Partly;
      if (CreateDirectoryW(Dst.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        Inner = MoveFolderContents(Src, Dst, nullptr);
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
  FFiles.clear();
  // Without the trailing backslash the link is asked about, not the folder it leads to.
  if (IsFolderLink(ExcludeTrailingBackslash(FPath))) {
    Log(L"FolderProduct.Backup: the folder is a link, left in place " + FPath);
    return BackupFailed(TFailReason::Unsafe);
  }
  if (!DirectoryExists(FPath)) return BackupFailed(TFailReason::Gone);
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"FullFolder", FPath);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  TEntryFiles Files;
  DWORD Error;
  if (!DescribeFolder(FPath, Files, Error)) {
    Log(L"FolderProduct.Backup: cannot read " + FPath + L" " + FormatErrorCode(Error));
    return BackupFailed(TFailReason::BackupNotWritten, Error);
  }
  FMode = StoreModeFor(FPath, BackupPath);
  if (FMode == TStoreMode::Copy && !CopyIntoStore(FPath, BackupPath, Files, Error))
    return BackupFailed(StoreFailure(Error), Error);
  BackupsManager.CommitEntry(Files);
  FBackupPath = BackupPath;
  FFiles = std::move(Files);
  return BackupKept();
}

TSolveOutcome TFolderProduct::DoSolve() {
  const std::wstring Folder = ExcludeTrailingBackslash(FPath);
  if (IsFolderLink(Folder)) {  // made a link since the backup
    Log(L"FolderProduct.Solve: the folder is a link, left in place " + FPath);
    return SolveFailed(TFailReason::Unsafe);
  }
  // Only what the entry lists leaves the folder: what came since stays, with the folder.
  if (FMode == TStoreMode::Copy)
    return DeleteListed(Folder, FFiles) ? Solved() : SolveFailed(TFailReason::Refused);
  switch (MoveFolderContents(Folder, FBackupPath, &FFiles)) {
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

TRestoreOutcome TFolderProduct::RestoreBackup(const TBackupEntry& Entry) {
  std::wstring FullFolder;
  if (!Entry.ReadFullPath(L"FullFolder", FullFolder) || !Entry.HasOwnFolder()) return RestoreFailed(TFailReason::Untrusted);
  const std::wstring Folder = ExcludeTrailingBackslash(FullFolder);
  // What moves in would land wherever a link made since then leads.
  if (IsFolderLink(Folder)) {
    Log(L"FolderProduct.RestoreBackup: the folder is now a link, nothing given back " + Folder);
    return RestoreFailed(TFailReason::Occupied);
  }
  // Each saved file replaces what stands under its name now, but the folder is not
  // emptied: files the backup never held (new ones, or ones a partial solve left) stay.
  return PutBackFiles(Entry.Folder, Folder, Entry.Files, true);
}
