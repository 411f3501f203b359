/*
 * Walks signature rows and looks in the registry for the values of threats already in the found
 * set. Each Next takes one row, and FProduct stays empty when that row yields nothing, so an empty
 * product does not mean the end.
 */
#include "detect/RegValueScanIterator.h"

#include "Logger.h"
#include "db/Database.h"
#include "detect/SignatureRowChecks.h"
#include "items/IntSet.h"
#include "items/RegValueProduct.h"
#include "win/RegKey.h"

TRegValueScanIterator::TRegValueScanIterator(TIntSet& FoundSpywares)
    : Stmt(DatabaseConnection, L"SELECT key, value, spyware_id FROM REG_VALUE_VIEW where deletable = 1"),
      FAllValues(GetRowCount(L"REG_VALUE_VIEW")),
      FFoundSpywares(FoundSpywares) {}

int64_t TRegValueScanIterator::ProgressPosition() {
  // An empty table counts as finished, which also avoids dividing by zero.
  if (FAllValues <= 0) return 100;
  return FDoneValues * 100 / FAllValues;
}

void TRegValueScanIterator::First() {
  FDoneValues = 0;
  Stmt.Reset();
  FLastStepDone = false;
  Next();
}

void TRegValueScanIterator::Next() {
  FProduct.reset();
  // Stepping a finished statement would start it over.
  if (FLastStepDone) return;
  FLastStepDone = !Stmt.Step();
  ++FDoneValues;
  if (FLastStepDone) return;
  FLastSpywareId = Stmt.ColumnInt(2);
  // Asked for each row through a reference, so the set must outlive the iterator.
  if (!FFoundSpywares.InSet(FLastSpywareId)) return;
  std::wstring Key = Stmt.ColumnText16(0);
  std::wstring Value = Stmt.ColumnText16(1);
  if (!IsUsableKeyText(Key)) {
    Log(L"RegValueScan: refused row of threat " + std::to_wstring(FLastSpywareId) + L": empty key");
    return;
  }
  // The first root that has the value wins: one row gives at most one product.
  for (HKEY Root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
    if (ProbeValue(Root, Key, Value)) return;
}

bool TRegValueScanIterator::ProbeValue(HKEY RootKey, const std::wstring& Key, const std::wstring& Value) {
  NWindows::CKey Probe;
  const std::wstring Path = (!Key.empty() && Key.back() == L'\\') ? Key : Key + L"\\";
  if (Probe.Open(RootKey, Path, KEY_READ) != ERROR_SUCCESS) return false;
  // With no buffers passed, this only asks whether the value exists.
  if (RegQueryValueExW(Probe, Value.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
  FProduct = std::make_unique<TRegValueProduct>(RootKey, Key, Value, false);
  return true;
}
