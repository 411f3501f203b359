/*
 * Takes a detected file into the backup store, removes it from its place and can put it back.
 * DoBackup chooses FMode and leaves the store folder in FBackupPath; DoSolve relies on both and on
 * the handle in FHeld, so it needs a successful backup before it. In Copy mode the data is in the
 * store before the entry is committed, while in Move mode the entry is committed first and DoSolve
 * brings the data in. RestoreBackup uses none of these fields, only the stored entry.
 */
#include "items/FileProduct.h"

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "system/ChangeRights.h"
#include "system/Restart.h"
#include "system/SpecialFolders.h"

using namespace ProductFiles;

TFileProduct::TFileProduct(const std::wstring& FilePath) : FFilePath(FilePath) {}

TFileProduct::TFileProduct(TStreamedTag) : TScanProduct(Streamed) {}

// The record is built once, on the first call, and the same one is returned from then on. Its
// published string ties the name FilePath to the field FFilePath.
const TScanProductClass& TFileProduct::Class() {
  static const TScanProductClass Record{L"TFileProduct",
                                        StreamedFactory<TFileProduct>(),
                                        &TFileProduct::RestoreBackup,
                                        {PublishString<TFileProduct>(L"FilePath", &TFileProduct::FFilePath)}};
  return Record;
}

TBackupOutcome TFileProduct::DoBackup(TBackupsManager& BackupsManager) {
  FBackupPath.clear();
  const THold& Held = Hold();
  if (!Held.Held()) return BackupFailed(Held.Reason, Held.Error);
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"FilePath", FFilePath);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  // Every folder of its place, the one that holds the file too: the solve removes that one
  // when it empties it, and one made there again serves the undo only when made by an
  // owner the elevated copy trusts (TFolderChain::Open).
  BackupsManager.BackupString(kFolderIdsKey, FolderIdentitiesText(FHeld.Place().Identities(FHeld.Place().Depth())));
  // Filled through the held handle, not the path, so the line that is committed describes the very
  // file that will later be moved or deleted.
  TEntryFile File;
  DWORD Error;
  if (!DescribeOpenFile(FHeld.Handle(), FHeld.Name(), File, Error)) {
    Log(L"FileProduct.Backup: cannot read " + FFilePath + L" " + FormatErrorCode(Error));
    return BackupFailed(TFailReason::BackupNotWritten, Error);
  }
  FMode = StoreModeFor(ExtractFileDir(FFilePath), BackupPath);
  if (FMode == TStoreMode::Copy) {
    // Room is checked only for a copy, since a rename within one volume needs no space for the
    // data. The volume asked about is the store's, not the file's.
    if (!HasBackupSpace(ExcludeTrailingBackslash(VolumeOf(BackupPath)), FFilePath))
      return BackupFailed(TFailReason::NoRoom);
    if (!CopyOpenFileChecked(FHeld.Handle(), BackupPath + File.Path, File, Error)) {
      Log(L"FileProduct.Backup: the copy into the backup store failed " + FormatErrorCode(Error) + L" Src: " + FFilePath +
          L" Dest: " + BackupPath + File.Path);
      return BackupFailed(StoreFailure(Error), Error);
    }
  }
  // In Move mode the file is still at its old place here; the entry already describes it when
  // DoSolve moves it in.
  BackupsManager.CommitEntry({File});
  FBackupPath = BackupPath;
  return BackupKept();
}

TSolveOutcome TFileProduct::DoSolve() {
  Log(L"Solve FileProduct " + FFilePath);
  if (FMode == TStoreMode::Copy) {
    // The checked copy is in the store: the original goes. One in use stays (a removal
    // at the next start could not be undone before it).
    const DWORD Error = FHeld.Delete();
    if (Error != ERROR_SUCCESS) {
      Log(L"DeleteFile failed " + FormatErrorCode(Error) + L" File: " + FFilePath);
      return Error == ERROR_SHARING_VIOLATION ? SolveFailed(TFailReason::InUse, Error) : RemovalFailed(Error);
    }
  } else {
    // The store folder is held as well, so the move goes from one held object into another. If it
    // cannot be held, MoveError carries that error into the same failure handling as a failed
    // move.
    THeldFolder Store;
    DWORD MoveError = HoldFolderAt(FBackupPath, Store);
    if (MoveError == ERROR_SUCCESS) MoveError = FHeld.MoveInto(Store, FHeld.Name());
    if (MoveError != ERROR_SUCCESS) {
      const std::wstring Target = FBackupPath + FHeld.Name();
      Log(L"Backup file MoveFile failed " + FormatErrorCode(MoveError) + L" Src: " + FFilePath + L" Dest: " + Target);
      // A file that went meanwhile has nothing left to move at the restart; one the
      // check found behind a link is not moved by its name either.
      if (IsNotFoundError(MoveError) || MoveError == kErrorLinkInPath) return RemovalFailed(MoveError);
      // The system's move at its next start goes by the two paths, through whatever they
      // name then.
      if (!MayMoveAtRestart(ExtractFileDir(GetFullPath(FFilePath)), ExcludeTrailingBackslash(FBackupPath))) {
        Log(L"FileProduct.Solve: not moved at the next start either, another user may change its path or the "
            L"store's: " + FFilePath + L" Dest: " + Target);
        return MoveError == ERROR_SHARING_VIOLATION ? SolveFailed(TFailReason::InUse, MoveError)
                                                    : RemovalFailed(MoveError);
      }
      // This only registers the move: the file stays where it is until the restart. That is why
      // the outcome differs from Solved and why the folder removal at the end is skipped.
      if (MoveFileExW(FFilePath.c_str(), Target.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) {
        SetNeedRestart();
        return SolvedAtRestart();
      }
      const DWORD DelayError = GetLastError();
      Log(L"MoveFileEx failed " + FormatErrorCode(DelayError) + L" Src: " + FFilePath + L" Dest: " + Target);
      return RemovalFailed(DelayError);
    }
  }
  // FKept is tested before it is called, because calling an empty std::function throws. The folder
  // is passed in its normalized form, and a true answer keeps it from being removed.
  if (!FKept || !FKept(NormalizeFolderPath(ExtractFileDir(GetFullPath(FFilePath))))) FHeld.RemoveEmptiedFolder();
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
  // Size stays 0 when the attributes cannot be read, so the test below then asks only for the 4096
  // bytes of reserve.
  int64_t Size = 0;
  if (GetFileAttributesExW(FileName.c_str(), GetFileExInfoStandard, &Data))
    Size = (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
  const int64_t Free = static_cast<int64_t>(FreeAvail.QuadPart);
  // With 10000 bytes free, a file of 5904 leaves 4096 and passes, while one of 5905 leaves 4095
  // and does not. The difference is signed, so a file larger than the free space gives a negative
  // number and fails too.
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
  TFolderIdentities Place;
  bool Recorded = false;
  if (!Entry.ReadFullPath(L"FilePath", FilePath) || !Entry.HasOwnFolder() || !ReadFolderIds(Entry, Place, Recorded))
    return RestoreFailed(TFailReason::Untrusted);
  // For a FilePath of "C:\a\b.txt" the entry must hold one line of kind F whose path is "b.txt".
  // This keeps the stored path and the file list from naming different files.
  if (Entry.Files.size() != 1 || Entry.Files[0].Kind != L'F' || Entry.Files[0].Path != ExtractFileName(FilePath)) {
    Log(L"FileProduct.RestoreBackup: the entry's files are not the one file it names");
    return RestoreFailed(TFailReason::Untrusted);
  }
  return PutBackFiles(Entry.Folder, ExtractFileDir(FilePath), Entry.Files, false, Recorded ? &Place : nullptr);
}
