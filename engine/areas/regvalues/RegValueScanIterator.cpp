/*
 * Steps through the deletable rows of the value view and, for a row whose threat id is in the
 * found set, offers a product for the first root that holds the value. Next takes one row per
 * call, so the product stays empty for a row that gives nothing.
 */
#include "areas/regvalues/RegValueScanIterator.h"

#include "base/Logger.h"
#include "db/Database.h"
#include "areas/SignatureRowChecks.h"
#include "items/IntSet.h"
#include "items/RegValueProduct.h"

TRegValueScanIterator::TRegValueScanIterator(TIntSet& FoundSpywares)
    : Stmt(DatabaseConnection, L"SELECT key, value, spyware_id FROM REG_VALUE_VIEW where deletable = 1"),
      FAllValues(GetRowCount(L"REG_VALUE_VIEW")),
      FFoundSpywares(FoundSpywares) {}

int64_t TRegValueScanIterator::ProgressPosition() {
  return PercentDone(FDoneValues, FAllValues);
}

void TRegValueScanIterator::First() {
  FDoneValues = 0;
  // A probed path ends in a backslash, so the empty text matches none and a new walk reopens its
  // keys.
  FOpenPath.clear();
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
  if (!FFoundSpywares.InSet(FLastSpywareId)) return;
  std::wstring Key = Stmt.ColumnText16(0);
  std::wstring Value = Stmt.ColumnText16(1);
  if (const wchar_t* Why = RegValueRowRefusal(Key, Value)) {
    Log(L"RegValueScan: refused row of threat " + std::to_wstring(FLastSpywareId) + L": " + Why + L": " +
        RowTextForLog(Key) + L"|" + RowTextForLog(Value));
    return;
  }
  for (size_t Root = 0; Root < 4; ++Root)
    if (ProbeValue(Root, Key, Value)) return;
}

bool TRegValueScanIterator::ProbeValue(size_t Root, const std::wstring& Key, const std::wstring& Value) {
  // "Software\A" and "Software\A\" both become "Software\A\", so rows spelled either way share the
  // open keys.
  const std::wstring Path = (!Key.empty() && Key.back() == L'\\') ? Key : Key + L"\\";
  if (Path != FOpenPath) {
    FOpenPath = Path;
    for (size_t i = 0; i < 4; ++i) {
      FOpenKeys[i].Close();
      FTried[i] = false;
    }
  }
  // The try is marked whether or not the open succeeds, so a root without the key is not opened
  // again for the key's next values.
  if (!FTried[Root]) {
    FTried[Root] = true;
    FOpenKeys[Root].Open(kSignatureRowRoots[Root], Path, KEY_READ);
  }
  if (!FOpenKeys[Root].IsOpen()) return false;
  if (RegQueryValueExW(FOpenKeys[Root], Value.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  FProduct = std::make_unique<TRegValueProduct>(kSignatureRowRoots[Root], Key, Value, false);
  return true;
}
