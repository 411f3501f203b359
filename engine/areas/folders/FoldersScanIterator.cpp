/*
 * Steps through the deletable FOLDER rows and turns each stored name into a folder path, or
 * refuses it. First resets the count and calls Next, which reads one row, has
 * UsableSignatureFolder judge it and keeps the path, item and threat id for the caller. Those
 * values belong to the current row only, so they must be read before Next is called again.
 */
#include "areas/folders/FoldersScanIterator.h"

#include <windows.h>

#include "base/Logger.h"
#include "db/Database.h"
#include "areas/SignatureRowChecks.h"
#include "items/FolderProduct.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"

namespace {

bool IsDriveRoot(const std::wstring& P) { return P.size() == 3 && P[1] == L':' && P[2] == L'\\'; }

}  // namespace

std::wstring UsableSignatureFolder(const std::wstring& StoredName, const TProtectedFolders& Protected) {
  const wchar_t* Why = nullptr;
  std::wstring Path = StoredName, Folder;
  if (HasControlCharacter(StoredName)) {
    Why = L"it holds a control character";
  } else {
    ExpandPathMacros(Path);
    // The checks look at the full form, which resolves "." and "..", so a row cannot climb
    // to a folder it may not name; the item keeps the path as the row gives it.
    Folder = Path.empty() ? Path : NormalizeFolderPath(GetFullPath(Path));
    // The first reason that fits is the one logged, and the path is used only when none does.
    if (Folder.empty())
      Why = L"its path is empty here";
    else if (IsDriveRoot(Folder))
      Why = L"it names a drive root";
    else if (!IsAbsoluteLocalPath(Path) || !IsAbsoluteLocalPath(Folder))
      Why = L"its path is not a full local path";
    else if (Protected.Covers(Folder))
      Why = L"it names a whole system folder or one that holds it";
    else if (Protected.InDataFolder(Folder))
      Why = L"it names the product's own data folder or a folder in it";
  }
  if (Why) {
    Log(L"Folder signature refused, " + std::wstring(Why) + L": " + RowTextForLog(StoredName));
    return std::wstring();
  }
  return Path;
}

TFoldersScanIterator::TFoldersScanIterator()
    : FStmt(DatabaseConnection, L"SELECT name, spyware_id FROM FOLDER where deletable = 1") {}

int64_t TFoldersScanIterator::ProgressPosition() {
  return PercentDone(FDoneFolders, FAllFolders);
}

void TFoldersScanIterator::First() {
  FAllFolders = GetRowCount(L"FOLDER");
  FDoneFolders = 0;
  FProduct.reset();
  Next();
}

void TFoldersScanIterator::Next() {
  FLastResultDone = !FStmt.Step();
  if (FLastResultDone) return;
  FPath = UsableSignatureFolder(FStmt.ColumnText16(0), FProtected);
  // A refused row leaves a null item but does not end the walk; only Step returning false does, so
  // the caller must test the item it receives.
  FProduct = FPath.empty() ? nullptr : std::make_unique<TFolderProduct>(FPath);
  FLastSpywareId = FStmt.ColumnInt(1);
  ++FDoneFolders;
}
