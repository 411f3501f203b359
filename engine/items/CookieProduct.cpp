#include "items/CookieProduct.h"

#include "base/FileExists.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "system/SpecialFolders.h"
#include "win/FileAttributes.h"

using namespace ProductFiles;

namespace {

// A cookie is a plain name inside the Cookies folder; a name that could reach outside
// it (a path, "..", a drive) is never acted on.
bool IsPlainFileName(const std::wstring& Name) {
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

TBackupOutcome TCookieProduct::DoBackup(TBackupsManager& BackupsManager) {
  if (!IsPlainFileName(FFileName)) return BackupFailed(TFailReason::Unsafe);
  if (!FileExists(CookiePath(FFileName))) return BackupFailed(TFailReason::Gone);
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"File", FFileName);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  TEntryFile File;
  DWORD Error;
  if (!DescribeFile(CookiePath(FFileName), FFileName, File, Error) ||
      !CopyFileChecked(CookiePath(FFileName), BackupPath + FFileName, File, Error)) {
    Log(L"CopyFile failed " + FormatErrorCode(Error));
    Log(L"CookieFile " + CookiePath(FFileName));
    return BackupFailed(StoreFailure(Error), Error);
  }
  BackupsManager.CommitEntry({File});
  return BackupKept();
}

TSolveOutcome TCookieProduct::DoSolve() {
  const std::wstring Path = CookiePath(FFileName);
  NWindows::CFileAttributesScope Deletable(Path);
  if (Deletable.Failed()) Log(L"SetFileAttributes failed. " + LastErrorText() + L" Name: " + Path);
  if (DeleteFileW(Path.c_str())) {
    Deletable.Gone();
    return Solved();
  }
  const DWORD Error = GetLastError();
  Log(L"DeleteFile failed. " + FormatErrorCode(Error) + L" Name: " + Path);
  return RemovalFailed(Error);
}

TRestoreOutcome TCookieProduct::RestoreBackup(const TBackupEntry& Entry) {
  const std::wstring File = Entry.Get(L"File");
  if (!IsPlainFileName(File)) {
    Log(L"CookieProduct.RestoreBackup: refused entry with file name " + File);
    return RestoreFailed(TFailReason::Untrusted);
  }
  if (!Entry.HasOwnFolder()) return RestoreFailed(TFailReason::Untrusted);
  if (Entry.Files.size() != 1 || Entry.Files[0].Kind != L'F' || Entry.Files[0].Path != File) {
    Log(L"CookieProduct.RestoreBackup: the entry's files are not the cookie it names");
    return RestoreFailed(TFailReason::Untrusted);
  }
  return PutBackFiles(Entry.Folder, GetCookiesDir(), Entry.Files, false);
}
