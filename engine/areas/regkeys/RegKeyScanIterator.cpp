/*
 * Steps through two signature queries in turn, the REG_KEY rows and then the distinct clsids, and
 * offers a product only for a row whose threat id is in the found set and whose key opens. Next
 * takes one row per call, so a row that gives nothing leaves the product empty and the caller must
 * test for null. First has to run before the walk, since it rewinds both statements and loads the
 * first row.
 */
#include "areas/regkeys/RegKeyScanIterator.h"

#include "base/Logger.h"
#include "db/Database.h"
#include "areas/SignatureRowChecks.h"
#include "items/IntSet.h"
#include "items/RegKeyProduct.h"
#include "win/RegKey.h"

TRegKeyScanIterator::TRegKeyScanIterator(TIntSet& FoundSpywares)
    : RegKeyStmt(DatabaseConnection, L"SELECT key, spyware_id FROM REG_KEY WHERE deletable = 1"),
      CLSIDStmt(DatabaseConnection, L"SELECT DISTINCT clsid FROM CLSID"),
      FFoundSpywares(FoundSpywares) {
  // A lookup by clsid returns the rows in table order and takes the first: the first
  // row of each clsid in one pass over the table gives the same id.
  TSQLiteStatement All(DatabaseConnection, L"SELECT clsid, spyware_id FROM CLSID");
  while (All.Step()) FSpywareIdByCLSID.emplace(All.ColumnText16(0), All.ColumnInt(1));
  // The total also takes in rows the queries leave out (keys not deletable, repeated clsids), so
  // progress is an estimate.
  FAllKeys = int64_t(GetRowCount(L"REG_KEY")) + GetRowCount(L"CLSID");
}

int64_t TRegKeyScanIterator::ProgressPosition() {
  return PercentDone(FDoneKeys, FAllKeys);
}

void TRegKeyScanIterator::First() {
  FDoneKeys = 0;
  RegKeyStmt.Reset();
  CLSIDStmt.Reset();
  FDoneRegKeysTable = false;
  FLastStepDone = false;
  Next();
}

void TRegKeyScanIterator::Next() {
  FProduct.reset();
  FProductKey.clear();
  // Stepping a finished statement would start it over.
  if (IsDone()) return;
  if (!FDoneRegKeysTable) {
    bool Row = RegKeyStmt.Step();
    // The step that finds no row is counted too: 3 REG_KEY rows and 2 distinct clsids end at 7.
    ++FDoneKeys;
    if (Row) {
      CheckRegKeyRow();
      return;
    }
    // The REG_KEY rows are exhausted: on to the CLSID rows in this same call.
    FDoneRegKeysTable = true;
  }
  FLastStepDone = !CLSIDStmt.Step();
  ++FDoneKeys;
  if (!FLastStepDone) CheckCLSIDRow();
}

void TRegKeyScanIterator::SetProduct(HKEY RootKey, const std::wstring& Key) {
  FProduct = std::make_unique<TRegKeyProduct>(RootKey, Key, false);
  FProductKey = Key;
}

// Existence is judged by opening for read, so a key that denies access counts as absent.
bool TRegKeyScanIterator::ProbeKey(HKEY RootKey, const std::wstring& Key) {
  NWindows::CKey Probe;
  if (Probe.Open(RootKey, Key + L"\\", KEY_READ) != ERROR_SUCCESS) return false;
  SetProduct(RootKey, Key);
  return true;
}

void TRegKeyScanIterator::CheckRegKeyRow() {
  FLastSpywareId = RegKeyStmt.ColumnInt(1);
  if (!FFoundSpywares.InSet(FLastSpywareId)) return;
  std::wstring Key = RegKeyStmt.ColumnText16(0);
  if (const wchar_t* Why = RegKeyRowRefusal(Key)) {
    Log(L"RegKeyScan: refused REG_KEY row of threat " + std::to_wstring(FLastSpywareId) + L": " + Why + L": " +
        RowTextForLog(Key));
    return;
  }
  // The first root that holds the key wins, so a key present under several roots gives one
  // product.
  for (HKEY Root : kSignatureRowRoots)
    if (ProbeKey(Root, Key)) return;
}

void TRegKeyScanIterator::CheckCLSIDRow() {
  std::wstring Clsid = CLSIDStmt.ColumnText16(0);
  auto It = FSpywareIdByCLSID.find(Clsid);
  FLastSpywareId = It != FSpywareIdByCLSID.end() ? It->second : 0;
  if (!FFoundSpywares.InSet(FLastSpywareId)) return;
  if (const wchar_t* Why = ClsidRowRefusal(Clsid)) {
    Log(L"RegKeyScan: refused CLSID row of threat " + std::to_wstring(FLastSpywareId) + L": " + Why + L": " +
        RowTextForLog(Clsid));
    return;
  }
  NWindows::CKey Probe;
  const std::wstring Key = L"CLSID\\" + Clsid;
  if (Probe.Open(HKEY_CLASSES_ROOT, Key, KEY_READ) == ERROR_SUCCESS) SetProduct(HKEY_CLASSES_ROOT, Key);
}
