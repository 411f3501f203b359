#pragma once
// Walks the known file paths of the signature database (FILE_VIEW): for every row whose
// folder, macros expanded and '.' and '..' resolved, lies in one of the scan paths, a
// file item for that path. A row whose file name is no plain name or names a device, or
// that holds a control character, is refused with a log line.
#include <memory>
#include <string>
#include <vector>

#include "db/SQLiteStatement.h"
#include "scan/ScanIterator.h"
#include "scan/ScanPath.h"

class TFilePathesIterator : public TScanIterator {
public:
  // Prepares the statement; raises ESQLite3 when it cannot.
  TFilePathesIterator();

  // Keeps its own copy of the scan paths, each without a trailing backslash.
  void SetupFilesIterator(const TScanPathList& Pathes2Scan);

  int64_t ProgressPosition() override { return 0; }
  void First() override;
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override { return std::move(FProduct); }
  void Next() override;
  bool IsDone() override { return FDone; }

  int LastSpywareId() const { return FLastSpywareId; }
  // True when Folder is some scan path or lies below it (whole path components, with
  // letter case).
  bool IsInScanPathes(const std::wstring& Folder) const;

private:
  std::vector<std::wstring> FScanPathes;
  int FLastSpywareId = 0;
  bool FDone = false;
  TSQLiteStatement FileStmt;
  std::unique_ptr<TScanProduct> FProduct;
};
