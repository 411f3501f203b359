#include "items/FolderProduct.h"

#include <vector>

#include "AppFolders.h"
#include "Logger.h"
#include "backup/BackupsManager.h"
#include "backup/FolderTree.h"
#include "items/ProductFileOps.h"
#include "system/Restart.h"
#include "win/FindFile.h"

using namespace ProductFiles;

namespace {

std::wstring WithoutTrailingBackslash(std::wstring Path) {
  while (Path.size() > 3 && Path.back() == L'\\') Path.pop_back();
  return Path;
}

}  // namespace

bool MoveFolderContents(const std::wstring& From, const std::wstring& To) {
  const std::wstring Source = IncludeTrailingBackslash(From), Target = IncludeTrailingBackslash(To);
  // The listing is taken whole first: entries leave the folder while we go.
  std::vector<WIN32_FIND_DATAW> Entries;
  {
    WIN32_FIND_DATAW Data;
    NWindows::CFindFile Find;
    if (!Find.FindFirst(Source + L"*.*", Data)) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      if (!NWindows::CFindFile::IsDots(Data.cFileName)) Entries.push_back(Data);
    } while (Find.FindNext(Data));
  }
  bool All = true;
  for (const WIN32_FIND_DATAW& Data : Entries) {
    const std::wstring Src = Source + Data.cFileName, Dst = Target + Data.cFileName;
    if (MoveFileExW(Src.c_str(), Dst.c_str(), MOVEFILE_COPY_ALLOWED)) continue;
    const DWORD Error = GetLastError();
    if (NWindows::CFindFile::IsFolder(Data) && !NWindows::CFindFile::IsLink(Data)) {
      // A folder on another volume, or with a file in use inside: piece by piece.
      if ((CreateDirectoryW(Dst.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
          MoveFolderContents(Src, Dst)) {
        SetFileAttributesW(Dst.c_str(), Data.dwFileAttributes);
        if (RemoveDirectoryW(Src.c_str())) continue;
      }
      All = false;
      continue;
    }
    All = false;
    Log(L"MoveFolderContents: MoveFile failed " + Src + L" " + FormatErrorCode(Error));
    if (MoveFileExW(Src.c_str(), Dst.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT))
      SetNeedRestart();
    else
      Log(L"MoveFileEx failed " + LastErrorText());
  }
  return All;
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

bool TFolderProduct::Backup(TBackupsManager& BackupsManager) {
  FBackupPath.clear();
  if (!DirectoryExists(FPath)) return false;
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  const bool FolderMade = BackupsManager.CreateBackupFolder(BackupPath, BackupFolder);
  BackupsManager.BackupString(L"FullFolder", FPath);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  if (!FolderMade) {
    DiscardNewestEntry(BackupsManager, BackupFolder);
    return false;
  }
  FBackupPath = BackupPath;
  return true;
}

void TFolderProduct::Solve() {
  if (FBackupPath.empty()) {
    Log(L"FolderProduct.Solve: no backup, folder left in place " + FPath);
    return;
  }
  const std::wstring Folder = WithoutTrailingBackslash(FPath);
  // Only what reached the entry folder leaves the original folder.
  if (MoveFolderContents(Folder, FBackupPath)) {
    if (!RemoveDirectoryW(Folder.c_str())) Log(L"FolderProduct.Solve: RemoveDirectory failed " + LastErrorText());
  }
}

bool TFolderProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  std::wstring FullFolder, BackupPath;
  if (!BackupsManager.ReadFullPath(Index, L"FullFolder", FullFolder)) return false;
  if (!BackupsManager.ReadBackupFolder(Index, BackupPath)) return false;
  if (!DirectoryExists(BackupPath)) {
    Log(L"FolderProduct.RestoreBackup: backup folder missing " + BackupPath);
    return false;
  }
  const std::wstring Folder = WithoutTrailingBackslash(FullFolder);
  // The folder is given back as it was backed up, not merged with what stands there now.
  unsigned long Error = 0;
  if (!DeleteFolderTree(Folder, Error)) {
    Log(L"FolderProduct.RestoreBackup: cannot clear " + Folder + L" " + FormatErrorCode(Error));
    return false;
  }
  if (!ForceDirectories(Folder) || !MoveFolderContents(BackupPath, Folder)) return false;
  BackupsManager.DeleteEntry(Index);
  return true;
}
