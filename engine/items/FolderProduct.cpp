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
    if (NWindows::CFindFile::IsLink(Data)) {
      if (!MoveLink(Src, Dst)) All = false;
      continue;
    }
    if (MoveFileExW(Src.c_str(), Dst.c_str(), MOVEFILE_COPY_ALLOWED)) continue;
    const DWORD Error = GetLastError();
    if (NWindows::CFindFile::IsFolder(Data)) {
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
  // Without the trailing backslash the link is asked about, not the folder it leads to.
  if (IsFolderLink(ExcludeTrailingBackslash(FPath))) {
    Log(L"FolderProduct.Backup: the folder is a link, left in place " + FPath);
    return false;
  }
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
  const std::wstring Folder = ExcludeTrailingBackslash(FPath);
  if (IsFolderLink(Folder)) {  // made a link since the backup
    Log(L"FolderProduct.Solve: the folder is a link, left in place " + FPath);
    return;
  }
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
  const std::wstring Folder = ExcludeTrailingBackslash(FullFolder);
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
