#pragma once
// Walks the folder rows of the signature database (rows marked deletable), with their
// path macros expanded.
#include <memory>
#include <string>

#include "areas/SignatureRowChecks.h"
#include "db/SQLiteStatement.h"
#include "items/ScanProduct.h"
#include "scan/ScanIterator.h"

// The folder a row names, its path macros expanded and nothing else changed (it is what
// the user sees and what the solve list keeps), or empty when the row must not be used:
// a signature names a threat's own folder, so a row that holds a control character,
// whose path expands to nothing, to a drive root, to one of the macro folders or a
// folder that holds one (all of "%PROGRAMFILES%", "%APPDATA%\.."), to the product's own
// data folder or a folder in it, or to anything but a full path on a local drive
// (relative, UNC, network drive) is refused with a log line.
std::wstring UsableSignatureFolder(const std::wstring& StoredName, const TProtectedFolders& Protected);

class TFoldersScanIterator : public TScanIterator {
public:
  // Prepares the query; raises ESQLite3 when the database cannot give it.
  TFoldersScanIterator();

  int64_t ProgressPosition() override;
  void First() override;
  // The folder item of the current row, handed over; nullptr for a refused row.
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override { return std::move(FProduct); }
  void Next() override;
  bool IsDone() override { return FLastResultDone; }

  int LastSpywareId() const { return FLastSpywareId; }
  const std::wstring& CurrentPath() const { return FPath; }

private:
  TSQLiteStatement FStmt;
  const TProtectedFolders FProtected;
  int64_t FDoneFolders = 0;
  int64_t FAllFolders = 0;
  std::unique_ptr<TScanProduct> FProduct;
  std::wstring FPath;
  bool FLastResultDone = false;
  int FLastSpywareId = 0;
};
