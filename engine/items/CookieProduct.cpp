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
  const bool FolderMade = BackupsManager.CreateBackupFolder(BackupPath, BackupFolder);
  BackupsManager.BackupString(L"File", FFileName);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  if (FolderMade && CopyFileW(CookiePath(FFileName).c_str(), (BackupPath + FFileName).c_str(), FALSE))
    return BackupKept();
  const DWORD Error = FolderMade ? GetLastError() : 0;
  if (FolderMade) {
    Log(L"CopyFile failed " + FormatErrorCode(Error));
    Log(L"CookieFile " + CookiePath(FFileName));
  }
  DiscardNewestEntry(BackupsManager, BackupFolder);
  return BackupFailed(TFailReason::BackupNotWritten, Error);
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

bool TCookieProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  const std::wstring File = BackupsManager.GetBackupedString(Index, L"File");
  std::wstring BackupPath;
  if (!IsPlainFileName(File)) {
    Log(L"CookieProduct.RestoreBackup: refused entry with file name " + File);
    return false;
  }
  if (!BackupsManager.ReadBackupFolder(Index, BackupPath)) return false;
  if (!MoveFileW((BackupPath + File).c_str(), CookiePath(File).c_str())) {
    Log(L"MoveFile failed. " + LastErrorText() + L" Src: " + BackupPath + File + L" Dest: " + CookiePath(File));
    return false;
  }
  BackupsManager.DeleteEntry(Index);
  return true;
}
