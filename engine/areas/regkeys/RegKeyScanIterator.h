#pragma once
// Walks the registry keys of the signature database that belong to threats already
// found in this scan: first the REG_KEY rows (probed under four roots), then the
// distinct CLSID rows (under HKEY_CLASSES_ROOT\CLSID).
#include <windows.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "db/SQLiteStatement.h"
#include "scan/ScanIterator.h"

class TIntSet;

class TRegKeyScanIterator : public TScanIterator {
public:
  // Prepares the statements and reads the CLSID table into memory; raises ESQLite3
  // when the database cannot give them.
  explicit TRegKeyScanIterator(TIntSet& FoundSpywares);

  int64_t ProgressPosition() override;
  void First() override;
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override { return std::move(FProduct); }
  void Next() override;
  bool IsDone() override { return FDoneRegKeysTable && FLastStepDone; }

  int LastSpywareId() const { return FLastSpywareId; }
  // The key text of the item the current row gave (empty when it gave none).
  const std::wstring& ProductKey() const { return FProductKey; }

private:
  bool ProbeKey(HKEY RootKey, const std::wstring& Key);
  void CheckRegKeyRow();
  void CheckCLSIDRow();
  void SetProduct(HKEY RootKey, const std::wstring& Key);

  TSQLiteStatement RegKeyStmt;
  TSQLiteStatement CLSIDStmt;
  // The threat id of each clsid: the first row's, as a lookup by clsid would give it.
  // Read once per scan instead of one query per clsid.
  std::unordered_map<std::wstring, int> FSpywareIdByCLSID;
  bool FLastStepDone = false;
  std::unique_ptr<TScanProduct> FProduct;
  std::wstring FProductKey;
  int FLastSpywareId = 0;
  bool FDoneRegKeysTable = false;
  int64_t FDoneKeys = 0;
  int64_t FAllKeys = 0;
  TIntSet& FFoundSpywares;
};
