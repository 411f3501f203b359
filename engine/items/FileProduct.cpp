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
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"FilePath", FFilePath);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  TEntryFile File;
  DWORD Error;
  if (!DescribeFile(FFilePath, ExtractFileName(FFilePath), File, Error)) {
    Log(L"FileProduct.Backup: cannot read " + FFilePath + L" " + FormatErrorCode(Error));
    return BackupFailed(TFailReason::BackupNotWritten, Error);
  }
  FMode = StoreModeFor(ExtractFileDir(FFilePath), BackupPath);
  if (FMode == TStoreMode::Copy) {
    if (!HasBackupSpace(ExcludeTrailingBackslash(VolumeOf(BackupPath)), FFilePath))
      return BackupFailed(TFailReason::NoRoom);
    if (!CopyFileChecked(FFilePath, BackupPath + File.Path, File, Error)) {
      Log(L"FileProduct.Backup: the copy into the backup store failed " + FormatErrorCode(Error) + L" Src: " + FFilePath +
          L" Dest: " + BackupPath + File.Path);
      return BackupFailed(StoreFailure(Error), Error);
    }
  }
  BackupsManager.CommitEntry({File});
  FBackupPath = BackupPath;
  return BackupKept();
}

TSolveOutcome TFileProduct::DoSolve() {
  Log(L"Solve FileProduct " + FFilePath);
  // Read-only, hidden and system files must move too; the moved file gets its own
  // attributes back, so the backup (and a restore) keeps them.
  NWindows::CFileAttributesScope Movable(FFilePath);
  if (Movable.Failed()) Log(L"FileProduct.Solve: SetFileAttributes failed " + LastErrorText() + L" Name: " + FFilePath);
  const std::wstring Target = FBackupPath + ExtractFileName(FFilePath);
  if (FMode == TStoreMode::Copy) {
    // The checked copy is in the store: the original goes. One in use stays (a removal
    // at the next start could not be undone before it).
    if (DeleteFileW(FFilePath.c_str())) {
      Movable.Gone();
    } else {
      const DWORD Error = GetLastError();
      Log(L"DeleteFile failed " + FormatErrorCode(Error) + L" File: " + FFilePath);
      return RemovalFailed(Error);
    }
  } else if (MoveFileExW(FFilePath.c_str(), Target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    Movable.Gone();
    if (Movable.Attributes() != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(Target.c_str(), Movable.Attributes());
  } else {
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
  const std::wstring Folder = ExtractFileDir(FFilePath);
  if (IsFolderEmpty(Folder)) RemoveDirectoryW(Folder.c_str());
  return Solved();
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

TRestoreOutcome TFileProduct::RestoreBackup(const TBackupEntry& Entry) {
  std::wstring FilePath;
  if (!Entry.ReadFullPath(L"FilePath", FilePath) || !Entry.HasOwnFolder()) return RestoreFailed(TFailReason::Untrusted);
  if (Entry.Files.size() != 1 || Entry.Files[0].Kind != L'F' || Entry.Files[0].Path != ExtractFileName(FilePath)) {
    Log(L"FileProduct.RestoreBackup: the entry's files are not the one file it names");
    return RestoreFailed(TFailReason::Untrusted);
  }
  return PutBackFiles(Entry.Folder, ExtractFileDir(FilePath), Entry.Files, false);
}
