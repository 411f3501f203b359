#include "areas/filepathes/FilePathesIterator.h"

#include "base/Logger.h"
#include "db/Database.h"
#include "areas/SignatureRowChecks.h"
#include "items/FileProduct.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"

TFilePathesIterator::TFilePathesIterator()
    : FileStmt(DatabaseConnection, L"SELECT name, folder_name, spyware_id FROM FILE_VIEW") {}

void TFilePathesIterator::SetupFilesIterator(const TScanPathList& Pathes2Scan) {
  for (const auto& Entry : Pathes2Scan) {
    std::wstring Path = Entry.Path;
    if (!Path.empty() && Path.back() == L'\\') Path.pop_back();
    FScanPathes.push_back(Path);
  }
}

bool TFilePathesIterator::IsInScanPathes(const std::wstring& Folder) const {
  for (const auto& Path : FScanPathes)
    if (IsPathInFolder(Folder, Path)) return true;
  return false;
}

void TFilePathesIterator::First() {
  FileStmt.Reset();
  FDone = false;
  Next();
}

void TFilePathesIterator::Next() {
  FProduct.reset();
  if (FDone) return;
  if (!FileStmt.Step()) {
    FDone = true;
    return;
  }
  std::wstring Name = FileStmt.ColumnText16(0);
  const std::wstring StoredFolder = FileStmt.ColumnText16(1);
  std::wstring Folder = StoredFolder;
  int SpywareId = FileStmt.ColumnInt(2);
  auto Refuse = [&](const wchar_t* Why) {
    Log(L"FilePathes: refused row of threat " + std::to_wstring(SpywareId) + L", " + Why + L": " +
        RowTextForLog(StoredFolder) + L" " + RowTextForLog(Name));
  };
  // A NUL would cut the folder short where the system reads it.
  if (HasControlCharacter(Folder)) return Refuse(L"control character in the folder");
  // A folder whose macro means nothing here, or that is no full path (which would be
  // read against our own current folder), cannot lie in a scan path.
  if (!ExpandPathMacros(Folder) || !IsDriveOrSharePath(Folder)) return;
  // Whole components after '.' and '..' are resolved: "scan\..\victim" and
  // "scanner" do not lie in the scan path "scan".
  Folder = NormalizeFolderPath(GetFullPath(Folder));
  if (!IsInScanPathes(Folder)) return;
  if (const wchar_t* Why = FileNameRowRefusal(Name)) return Refuse(Why);
  if (Folder.back() != L'\\') Folder += L'\\';
  FProduct = std::make_unique<TFileProduct>(Folder + Name);
  FLastSpywareId = SpywareId;
}
