/*
 * Walks the file signatures in the database and builds a full path for each one whose folder lies
 * in a scan path. SetupFilesIterator must fill the scan paths before First. Next consumes one row
 * per call and leaves FProduct null when it skips that row, so only FDone marks the end.
 */
#include "areas/FilePathesIterator.h"

#include "base/Logger.h"
#include "db/Database.h"
#include "areas/SignatureRowChecks.h"
#include "items/FileProduct.h"
#include "system/PathMacros.h"

TFilePathesIterator::TFilePathesIterator()
    : FileStmt(DatabaseConnection, L"SELECT name, folder_name, spyware_id FROM FILE_VIEW") {}

void TFilePathesIterator::SetupFilesIterator(const TScanPathList& Pathes2Scan) {
  for (const auto& Entry : Pathes2Scan) {
    std::wstring Path = Entry.Path;
    // Without its backslash, the scan path also matches a folder stored as C:\Data with none at
    // the end.
    if (!Path.empty() && Path.back() == L'\\') Path.pop_back();
    FScanPathes.push_back(Path);
  }
}

bool TFilePathesIterator::IsInScanPathes(const std::wstring& Folder) const {
  for (const auto& Path : FScanPathes)
    if (Folder.find(Path) != std::wstring::npos) return true;
  return false;
}

void TFilePathesIterator::First() {
  FileStmt.Reset();
  FDone = false;
  Next();
}

void TFilePathesIterator::Next() {
  FProduct.reset();
  // SQLite can start a finished statement over when it is stepped again; this keeps the end final
  // until First.
  if (FDone) return;
  if (!FileStmt.Step()) {
    FDone = true;
    return;
  }
  std::wstring Name = FileStmt.ColumnText16(0);
  std::wstring Folder = FileStmt.ColumnText16(1);
  int SpywareId = FileStmt.ColumnInt(2);
  // A folder whose macro means nothing here cannot lie in a scan path.
  if (!ExpandPathMacros(Folder) || !IsInScanPathes(Folder)) return;
  if (!IsPlainFileName(Name)) {
    Log(L"FilePathes: refused row of threat " + std::to_wstring(SpywareId) + L", file name is no plain name: " + Name);
    return;
  }
  if (Folder.empty() || Folder.back() != L'\\') Folder += L'\\';
  FProduct = std::make_unique<TFileProduct>(Folder + Name);
  FLastSpywareId = SpywareId;
}
