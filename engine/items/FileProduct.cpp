#include "items/FileProduct.h"

#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "system/FileUtils.h"
#include "system/Restart.h"
#include "win/FileAttributes.h"

using namespace ProductFiles;

TFileProduct::TFileProduct(const std::wstring& FilePath) : FFilePath(FilePath) {}

TFileProduct::TFileProduct(TStreamedTag) : TScanProduct(Streamed) {}

const TScanProductClass& TFileProduct::Class() {
  static const TScanProductClass Record{L"TFileProduct",
                                        StreamedFactory<TFileProduct>(),
                                        &TFileProduct::RestoreBackup,
                                        {PublishString<TFileProduct>(L"FilePath", &TFileProduct::FFilePath)}};
  return Record;
}

TBackupOutcome TFileProduct::DoBackup(TBackupsManager& BackupsManager) {
  FBackupPath.clear();
  if (!FileExists(FFilePath)) return BackupFailed(TFailReason::Gone);
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  const bool FolderMade = BackupsManager.CreateBackupFolder(BackupPath, BackupFolder);
  BackupsManager.BackupString(L"FilePath", FFilePath);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  if (!FolderMade) {
    DiscardNewestEntry(BackupsManager, BackupFolder);
    return BackupFailed(TFailReason::BackupNotWritten);
  }
  FBackupPath = BackupPath;
  return BackupKept();
}

TSolveOutcome TFileProduct::DoSolve() {
  Log(L"Solve FileProduct " + FFilePath);
  // A rename within one volume needs no room; a copy to another volume does.
  const std::wstring BackupVolume = VolumeOf(FBackupPath);
  if (BackupVolume.empty() || _wcsicmp(BackupVolume.c_str(), VolumeOf(FFilePath).c_str()) != 0) {
    if (!HasBackupSpace(BackupVolume.empty() ? FBackupPath.substr(0, 2) : BackupVolume, FFilePath)) {
      Log(L"FileProduct.Solve: no room for the backup, file left in place " + FFilePath);
      return SolveFailed(TFailReason::NoRoom);
    }
  }

  // Read-only, hidden and system files must move too; the moved file gets its own
  // attributes back, so the backup (and a restore) keeps them.
  NWindows::CFileAttributesScope Movable(FFilePath);
  if (Movable.Failed()) Log(L"FileProduct.Solve: SetFileAttributes failed " + LastErrorText() + L" Name: " + FFilePath);
  const std::wstring Target = FBackupPath + ExtractFileName(FFilePath);
  if (MoveFileW(FFilePath.c_str(), Target.c_str())) {
    Movable.Gone();
    if (Movable.Attributes() != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(Target.c_str(), Movable.Attributes());
    const std::wstring Folder = ExtractFileDir(FFilePath);
    if (IsFolderEmpty(Folder)) RemoveDirectoryW(Folder.c_str());
    return Solved();
  }
  const DWORD MoveError = GetLastError();
  Log(L"Backup file MoveFile failed " + FormatErrorCode(MoveError) + L" Src: " + FFilePath + L" Dest: " + Target);
  Movable.Restore();
  // A file that went meanwhile has nothing left to move at the restart.
  if (IsNotFoundError(MoveError)) return RemovalFailed(MoveError);
  if (MoveFileExW(FFilePath.c_str(), Target.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) {
    SetNeedRestart();
    return SolvedAtRestart();
  }
  const DWORD DelayError = GetLastError();
  Log(L"MoveFileEx failed " + FormatErrorCode(DelayError) + L" Src: " + FFilePath + L" Dest: " + Target);
  return RemovalFailed(DelayError);
}

bool TFileProduct::HasBackupSpace(const std::wstring& Drive, const std::wstring& FileName) {
  ULARGE_INTEGER FreeAvail, Total;
  if (!GetDiskFreeSpaceExW(IncludeTrailingBackslash(Drive).c_str(), &FreeAvail, &Total, nullptr)) {
    Log(L"GetDiskFreeSpaceEx failed. " + LastErrorText());
    Log(L"BackupsDrive = " + Drive);
    return false;
  }
  WIN32_FILE_ATTRIBUTE_DATA Data;
  int64_t Size = 0;
  if (GetFileAttributesExW(FileName.c_str(), GetFileExInfoStandard, &Data))
    Size = (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
  const int64_t Free = static_cast<int64_t>(FreeAvail.QuadPart);
  if (Free - Size > 4095) return true;
  Log(L"Not enough space");
  Log(L"BackupsDrive = " + Drive);
  Log(L"FileName = " + FileName);
  LogFmt(L"FileSize = %d", Size);
  LogFmt(L"FreeAvail:  %d", Free);
  LogFmt(L"TotalSpace: %d", static_cast<int64_t>(Total.QuadPart));
  return false;
}

bool TFileProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  std::wstring FilePath, BackupPath;
  if (!BackupsManager.ReadFullPath(Index, L"FilePath", FilePath)) return false;
  if (!BackupsManager.ReadBackupFolder(Index, BackupPath)) return false;
  const std::wstring Source = BackupPath + ExtractFileName(FilePath);
  if (!FileExists(Source)) {
    Log(L"FileProduct.RestoreBackup: backup file missing " + Source);
    return false;
  }
  ForceDirectories(ExtractFileDir(FilePath));
  if (!MoveFileW(Source.c_str(), FilePath.c_str())) {
    Log(L"MoveFile failed. " + LastErrorText() + L" Src: " + Source + L" Dest: " + FilePath);
    return false;
  }
  BackupsManager.DeleteEntry(Index);
  return true;
}
