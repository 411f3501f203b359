#pragma once
// The window's memory of the last scan: the threats found, each with its items, in the
// order they were first reported. Reports of one threat from several detections are
// merged under one record; each find becomes a row of the results tree; the two
// counters feed the result labels and the solve.
#include <memory>
#include <string>
#include <vector>

#include "ResultsTree.h"
#include "items/ScanProduct.h"
#include "items/Spyware.h"

class TResultsController {
public:
  TResultsController() = default;
  TResultsController(const TResultsController&) = delete;
  TResultsController& operator=(const TResultsController&) = delete;

  // Lists one find under its threat; the item is the list's from now on. Main thread.
  void AddResult(std::unique_ptr<TScanProduct> NewResult, std::shared_ptr<TSpyware> Spyware);
  // The listed record a newly reported threat is filed under: the first listed record
  // that is another object with the same name and category (letter case counts), else
  // Spyware itself. The sender may go on handing in its own record: only the list's
  // reference to a merged record is dropped, the record lives while the sender holds it.
  std::shared_ptr<TSpyware> FixDuplicateSpyware(const std::shared_ptr<TSpyware>& Spyware) const;
  void ClearAll();

  // The report: version, database size and last update, then every threat with its
  // items, each block followed by an empty line.
  void ExportResultsList(std::vector<std::wstring>& Report) const;

  TSpyware* GetSpyware(int I) const { return FSpywares[I].get(); }
  int SpywaresCount() const { return static_cast<int>(FSpywares.size()); }
  // The first listed record whose name (or id) is exactly this; nullptr when none.
  TSpyware* FindSpyware(const std::wstring& SpywareName) const;
  TSpyware* FindSpywareById(uint32_t Id) const;

  int ResultsCount() const { return FResultsCount; }
  int FixedCount() const { return FFixedCount; }

  TResultsTree& Tree() { return FTree; }
  const TResultsTree& Tree() const { return FTree; }
  // The threat row of each listed threat while a scan adds results; a solve takes
  // out the rows it empties.
  const std::vector<TResultsTree::TNode*>& SpywareNodes() const { return FSpywareNodes; }

  // ---- the solve's side ----
  // What a solve lists: the checked item rows, threat by threat from the last threat,
  // and their items in the list's order.
  struct TListedItem {
    TScanProduct* Product;
    TSpyware* Spyware;
  };
  struct TSolvePlan {
    struct TThreat {
      size_t NodeIndex;
      std::vector<TResultsTree::TNode*> Items;
    };
    std::vector<TThreat> Threats;
    std::vector<TListedItem> Items;
  };
  TSolvePlan PlanSolve() const;
  // The elevated copy has taken the plan's list: its item rows go, and each threat row
  // left without items. The rows stay until then, so a declined or failed start removes
  // nothing.
  void CommitSolve(const TSolvePlan& Plan);
  // An item of the solve list that the elevated copy did not solve, and why.
  struct TLeftItem {
    TScanProduct* Product;
    TSpyware* Spyware;
    std::wstring Why;
  };
  // Their rows come back, unchecked, with Why as their note, under their threat's row
  // (made again when the solve took it out), and they count as found again, not as
  // fixed. Each threat row's state is worked out once, however many rows come back.
  void ItemsLeft(const std::vector<TLeftItem>& Items);

private:
  void ShowResult(TScanProduct* ScanProduct, TSpyware* Spyware);

  std::vector<std::shared_ptr<TSpyware>> FSpywares;
  std::vector<std::unique_ptr<TScanProduct>> FProducts;  // every listed item, owned
  int FResultsCount = 0;
  std::vector<TResultsTree::TNode*> FSpywareNodes;
  int FFixedCount = 0;
  TResultsTree FTree;
};

// The one results list of the process: created at start-up, freed at shutdown.
extern std::unique_ptr<TResultsController> gResultsController;
void CreateResultsController();
void FreeResultsController();

// How a found item is handled; the scan's found event hands every item to the one
// strategy object.
class TResultsHandleStrategy {
public:
  virtual ~TResultsHandleStrategy() = default;
  virtual std::wstring GetOptionsString() = 0;
  virtual void ProcessElement(std::unique_ptr<TScanProduct> ScanProduct, std::shared_ptr<TSpyware> Spyware) = 0;
};

// Adds the item to the results list.
class TAdd2ResultsListStrategy : public TResultsHandleStrategy {
public:
  std::wstring GetOptionsString() override { return L"0"; }
  void ProcessElement(std::unique_ptr<TScanProduct> ScanProduct, std::shared_ptr<TSpyware> Spyware) override;
};
