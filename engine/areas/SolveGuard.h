#pragma once
// The elevated copy's check of each item of the pending solve list before its backup
// and removal. The list lies in the shared data folder, which every user of the
// computer can write, so an item is carried out only when
//  - it names nothing that the rules on signature rows keep out (a drive root, a
//    special folder or one that holds it, a key the system stands on, a device), nor
//    the product's own data folder with its settings, database, lists and backup
//    store; these hold whatever the signature database says; and
//  - it opens as itself (TScanProduct::Hold): no link, junction or mount point stands in
//    its path, and what is checked from then on, and then backed up and removed, is that
//    very file, folder or key; and
//  - this computer's scan would report it now: its file's digest is listed (read from
//    the file held), or an area of the scan, run here as a scan runs it, finds exactly
//    this trace.
// The areas are the scan's own code, so the check and the scan cannot drift apart.
// Each kind of item has its row in the table in the source: its rules, its evidence
// and the areas that can report it.
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "scan/ScanAlgorithm.h"

class TFileDetector;
class TIntSet;
class TProtectedFolders;
class TScanProduct;
class TScanSettings;

// How an area is built (a row's factory in areas/ScanAreas.cpp).
using TAreaFactory = std::unique_ptr<TScanAlgorithm> (*)();

class TSolveGuard {
public:
  TSolveGuard();
  ~TSolveGuard();
  TSolveGuard(const TSolveGuard&) = delete;
  TSolveGuard& operator=(const TSolveGuard&) = delete;

  // Empty when Item may be solved, else why not. Holds the item (Hold), reads the
  // signature database, files and the registry; changes nothing. An item that cannot be
  // checked (no database) is refused. Gone, when given, tells whether an item that names
  // nothing the rules keep out was refused because its trace is not there (any more).
  std::wstring Refusal(TScanProduct& Item, bool* Gone = nullptr);
  // Refusal with a log line naming a refused item and the reason.
  bool Admits(TScanProduct& Item, bool* Gone = nullptr);

  // For the kinds' rows: the protected folders, read once.
  const TProtectedFolders& Protected();
  // True when the file's digest is listed for a threat (the file detector's lookup):
  // the file at FilePath, or, when given, the file held as File.
  bool DigestListed(const std::wstring& FilePath, HANDLE File = nullptr);

private:
  // True when Area, run once on first use as a scan runs it, reported a trace whose
  // key (TraceKeyOf) is Key.
  bool Reported(TAreaFactory Area, const std::wstring& Key);
  TScanSettings& AreaSettings();
  TIntSet& AllThreatIds();

  std::unique_ptr<TProtectedFolders> FProtected;
  std::unique_ptr<TFileDetector> FDetector;
  std::unique_ptr<TScanSettings> FSettings;
  std::unique_ptr<TIntSet> FThreatIds;
  std::map<TAreaFactory, std::unordered_set<std::wstring>> FReported;
};

// The key under which the check compares an item with the areas' finds: its kind and
// its trace in one form for every spelling Windows takes as the same (paths in full
// form, names without regard to letter case). Empty for a kind without a row.
std::wstring TraceKeyOf(const TScanProduct& Item);
