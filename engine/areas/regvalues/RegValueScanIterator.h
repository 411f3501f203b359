#pragma once
// Walks the registry values of the signature database that belong to threats already
// found in this scan, probing each under four roots.
#include <windows.h>

#include <memory>
#include <string>

#include "db/SQLiteStatement.h"
#include "scan/ScanIterator.h"
#include "win/RegKey.h"

class TIntSet;

class TRegValueScanIterator : public TScanIterator {
public:
  // Prepares the statement; raises ESQLite3 when it cannot.
  explicit TRegValueScanIterator(TIntSet& FoundSpywares);

  int64_t ProgressPosition() override;
  void First() override;
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override { return std::move(FProduct); }
  void Next() override;
  bool IsDone() override { return FLastStepDone; }

  int LastSpywareId() const { return FLastSpywareId; }

private:
  bool ProbeValue(size_t Root, const std::wstring& Key, const std::wstring& Value);

  TSQLiteStatement Stmt;
  bool FLastStepDone = false;
  std::unique_ptr<TScanProduct> FProduct;
  int FLastSpywareId = 0;
  int64_t FDoneValues = 0;
  int64_t FAllValues = 0;
  TIntSet& FFoundSpywares;
  // The last row's key under each root, opened at most once for all the rows that
  // follow with the same key text (the values of one key stand together).
  std::wstring FOpenPath;
  NWindows::CKey FOpenKeys[4];
  bool FTried[4] = {};
};
