/*
 * Backs up, deletes and puts back a single file of the Cookies folder. DoHold opens the file into
 * FHeld, and DoBackup and DoSolve both work through that handle, so the path built from the name
 * serves the opening and the log texts. RestoreBackup is static and works from the stored entry
 * alone, repeating the name check because its name comes from there.
 */
#include "items/CookieProduct.h"

#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "system/SpecialFolders.h"

using namespace ProductFiles;

namespace {

// A cookie is a plain name inside the Cookies folder; a name that could reach outside
// it (a path, "..", a drive) is never acted on.
bool IsPlainFileName(const std::wstring& Name) {
  // The colon also rules out names such as "a.txt:b", which NTFS would take as a stream of another
  // file.
  return !Name.empty() && Name != L"." && Name != L".." && Name.find_first_of(L"\\/:") == std::wstring::npos;
}

std::wstring CookiePath(const std::wstring& FileName) { return GetCookiesDir() + L"\\" + FileName; }

}  // namespace

TCookieProduct::TCookieProduct(const std::wstring& FileName) : FFileName(FileName) {}

TCookieProduct::TCookieProduct(TStreamedTag) : TScanProduct(Streamed) {}

const TScanProductClass& TCookieProduct::Class() {
  static const TScanProductClass Record{L"TCookieProduct",
                                        StreamedFactory<TCookieProduct>(),
                                        &TCookieProduct::RestoreBackup,
                                        {PublishString<TCookieProduct>(L"FileName", &TCookieProduct::FFileName)}};
  return Record;
}

THold TCookieProduct::DoHold() {
  // The name is tested before a path is built from it, so nothing outside the folder is opened.
  if (!IsPlainFileName(FFileName)) return {TFailReason::Unsafe};
  return FHeld.Open(CookiePath(FFileName));
}

TBackupOutcome TCookieProduct::DoBackup(TBackupsManager& BackupsManager) {
  const THold& Held = Hold();
  if (!Held.Held()) {
    // Only Refused is logged and translated by StoreFailure; any other reason is passed on as it
    // is.
    if (Held.Reason == TFailReason::Refused) {
      Log(L"CopyFile failed " + FormatErrorCode(Held.Error));
      Log(L"CookieFile " + CookiePath(FFileName));
      return BackupFailed(StoreFailure(Held.Error), Held.Error);
    }
    return BackupFailed(Held.Reason, Held.Error);
  }
  // The entry is filled step by step and committed last, so each early return below leaves before
  // CommitEntry.
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"File", FFileName);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  // The solve never removes the Cookies folder: every folder of it stays as it is.
  BackupsManager.BackupString(kFolderIdsKey, FolderIdentitiesText(FHeld.Place().Identities(FHeld.Place().Depth())));
  TEntryFile File;
  DWORD Error;
  // The order matters: the first call fills File from the open handle, and the copy is then
  // checked against that description. If describing fails, no copy is tried.
  if (!DescribeOpenFile(FHeld.Handle(), FFileName, File, Error) ||
      !CopyOpenFileChecked(FHeld.Handle(), BackupPath + FFileName, File, Error)) {
    Log(L"CopyFile failed " + FormatErrorCode(Error));
    Log(L"CookieFile " + CookiePath(FFileName));
    return BackupFailed(StoreFailure(Error), Error);
  }
  BackupsManager.CommitEntry({File});
  return BackupKept();
}

TSolveOutcome TCookieProduct::DoSolve() {
  const DWORD Error = FHeld.Delete();
  if (Error == ERROR_SUCCESS) return Solved();
  Log(L"DeleteFile failed. " + FormatErrorCode(Error) + L" Name: " + CookiePath(FFileName));
  return RemovalFailed(Error);
}

TRestoreOutcome TCookieProduct::RestoreBackup(const TBackupEntry& Entry) {
  const std::wstring File = Entry.Get(L"File");
  if (!IsPlainFileName(File)) {
    Log(L"CookieProduct.RestoreBackup: refused entry with file name " + File);
    return RestoreFailed(TFailReason::Untrusted);
  }
  TFolderIdentities Place;
  bool Recorded = false;
  if (!Entry.HasOwnFolder() || !ReadFolderIds(Entry, Place, Recorded)) return RestoreFailed(TFailReason::Untrusted);
  // Exactly one line of kind F with the same name is accepted; a second file or a differing name
  // refuses the entry.
  if (Entry.Files.size() != 1 || Entry.Files[0].Kind != L'F' || Entry.Files[0].Path != File) {
    Log(L"CookieProduct.RestoreBackup: the entry's files are not the cookie it names");
    return RestoreFailed(TFailReason::Untrusted);
  }
  // The target folder is looked up now and not read from the entry, so the entry decides the file
  // name but not the folder.
  return PutBackFiles(Entry.Folder, GetCookiesDir(), Entry.Files, false, Recorded ? &Place : nullptr);
}
