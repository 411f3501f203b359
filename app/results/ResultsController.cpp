/*
 * Keeps a scan's finds twice: as records and items it shares or owns, and as rows of FTree that
 * point at them. AddResult fills both; PlanSolve reads the checked rows and changes nothing,
 * CommitSolve then takes those rows out, and ItemsLeft brings back the ones that were not solved.
 * Items and records stay in their lists until ClearAll, so the raw pointers in rows, plans and
 * left items hold through a solve but not past ClearAll.
 */
#include "ResultsController.h"

#include <algorithm>
#include <map>

#include "base/AppFolders.h"
#include "base/Options.h"
#include "db/Database.h"
#include "system/VersionInfo.h"

std::unique_ptr<TResultsController> gResultsController;

void CreateResultsController() { gResultsController = std::make_unique<TResultsController>(); }
void FreeResultsController() { gResultsController.reset(); }

std::shared_ptr<TSpyware> TResultsController::FixDuplicateSpyware(const std::shared_ptr<TSpyware>& Spyware) const {
  for (const auto& Listed : FSpywares)
    if (Listed != Spyware && Listed->Name() == Spyware->Name() && Listed->Category() == Spyware->Category())
      return Listed;
  return Spyware;
}

void TResultsController::AddResult(std::unique_ptr<TScanProduct> NewResult, std::shared_ptr<TSpyware> Spyware) {
  std::shared_ptr<TSpyware> Record = FixDuplicateSpyware(Spyware);
  // A record is new when neither it nor a twin is listed; it then gets a place in both lists.
  if (std::find(FSpywares.begin(), FSpywares.end(), Record) == FSpywares.end()) {
    FSpywares.push_back(Record);
    TResultNodeData Data;
    Data.Caption = Record->Name();
    Data.ImageIndex = 0;
    Data.TypeText = Record->Category();
    Data.Spyware = Record.get();
    FSpywareNodes.push_back(FTree.AddRoot(std::move(Data)));
  }
  TScanProduct* Product = NewResult.get();
  FProducts.push_back(std::move(NewResult));
  Record->AddPart(Product);
  ++FResultsCount;
  ShowResult(Product, Record.get());
}

// Finds the row by the record's index, so FSpywares and FSpywareNodes must run in parallel, as
// they do from ClearAll until a solve takes a threat row out.
void TResultsController::ShowResult(TScanProduct* ScanProduct, TSpyware* Spyware) {
  for (size_t I = 0; I < FSpywares.size() && I < FSpywareNodes.size(); ++I) {
    if (FSpywares[I].get() != Spyware) continue;
    TResultNodeData Data;
    Data.Caption = ScanProduct->GetDescription();
    Data.ImageIndex = ScanProduct->GetIcon();
    Data.TypeText = ScanProduct->GetType();
    Data.Spyware = Spyware;
    Data.Product = ScanProduct;
    FTree.AddChild(FSpywareNodes[I], std::move(Data));
    return;
  }
}

void TResultsController::ClearAll() {
  // The rows go first: OnChanged runs inside Clear, and the records and items still exist then.
  FTree.Clear();
  FSpywareNodes.clear();
  FSpywares.clear();
  FProducts.clear();
  FResultsCount = 0;
  FFixedCount = 0;
}

TResultsController::TSolvePlan TResultsController::PlanSolve() const {
  TSolvePlan Plan;
  // Runs from the last threat so that CommitSolve can erase as it goes: with threats 2 and 0
  // planned, taking out index 2 leaves index 0 where it was.
  for (size_t I = FSpywareNodes.size(); I-- > 0;) {
    TResultsTree::TNode* Threat = FSpywareNodes[I];
    // A Mixed threat goes on too, with just its checked items.
    if (Threat->CheckState == TCheckState::Unchecked) continue;
    TSolvePlan::TThreat Entry{I, {}};
    for (const auto& Child : Threat->Children) {
      if (Child->CheckState != TCheckState::Checked) continue;
      Entry.Items.push_back(Child.get());
      Plan.Items.push_back({Child->Data.Product, Child->Data.Spyware});
    }
    Plan.Threats.push_back(std::move(Entry));
  }
  return Plan;
}

// Needs the threat rows PlanSolve saw to be still at their indexes. With 5 results and 2 planned,
// FFixedCount becomes 2 and FResultsCount 3; one item that ItemsLeft brings back makes them 1 and
// 4.
void TResultsController::CommitSolve(const TSolvePlan& Plan) {
  FFixedCount = 0;
  for (const TSolvePlan::TThreat& Entry : Plan.Threats) {
    TResultsTree::TNode* Threat = FSpywareNodes[Entry.NodeIndex];
    Threat->Data.Spyware->BeforeSolve();
    FTree.DeleteChildren(Threat, Entry.Items);
    FFixedCount += static_cast<int>(Entry.Items.size());
    FResultsCount -= static_cast<int>(Entry.Items.size());
    Threat->Data.Spyware->AfterSolve();
    Threat->CheckState = TCheckState::Unchecked;
    if (Threat->Children.empty()) {
      // DeleteNode frees the row, so its pointer must leave FSpywareNodes as well.
      FTree.DeleteNode(Threat);
      FSpywareNodes.erase(FSpywareNodes.begin() + static_cast<std::ptrdiff_t>(Entry.NodeIndex));
    }
  }
}

void TResultsController::ItemsLeft(const std::vector<TLeftItem>& Items) {
  // The threat row of each record; the last one listed, as a search from the first would
  // have found it last.
  std::map<TSpyware*, TResultsTree::TNode*> Threats;
  for (TResultsTree::TNode* Node : FSpywareNodes) Threats[Node->Data.Spyware] = Node;
  std::map<TResultsTree::TNode*, TResultsTree::TNode*> LastRow;  // per threat row
  for (const TLeftItem& Item : Items) {
    // A reference into the map: a missing threat reads as null, and the row made for it serves the
    // threat's later items.
    TResultsTree::TNode*& Threat = Threats[Item.Spyware];
    if (!Threat) {
      TResultNodeData Data;
      Data.Caption = Item.Spyware->Name();
      Data.TypeText = Item.Spyware->Category();
      Data.Spyware = Item.Spyware;
      Threat = FTree.AddRoot(std::move(Data));
      FSpywareNodes.push_back(Threat);
    }
    TResultNodeData Data;
    Data.Caption = Item.Product->GetDescription();
    Data.Note = Item.Why;
    Data.ImageIndex = Item.Product->GetIcon();
    Data.TypeText = Item.Product->GetType();
    Data.Spyware = Item.Spyware;
    Data.Product = Item.Product;
    TResultsTree::TNode* Row = FTree.AddChild(Threat, std::move(Data));
    // AddChild would leave the row checked under a checked or mixed threat.
    Row->CheckState = TCheckState::Unchecked;
    LastRow[Threat] = Row;
    --FFixedCount;
    ++FResultsCount;
  }
  for (const auto& Threat : LastRow) FTree.SetCheckState(Threat.second, TCheckState::Unchecked);
}

TSpyware* TResultsController::FindSpyware(const std::wstring& SpywareName) const {
  for (const auto& S : FSpywares)
    if (S->Name() == SpywareName) return S.get();
  return nullptr;
}

TSpyware* TResultsController::FindSpywareById(uint32_t Id) const {
  for (const auto& S : FSpywares)
    if (S->Id() == Id) return S.get();
  return nullptr;
}

// Walks the records, not the rows, so threats whose rows a solve took out are still listed.
void TResultsController::ExportResultsList(std::vector<std::wstring>& Report) const {
  Report.push_back(L"Version:\t" + GetVersionInfo(GetModuleFileNameString()).FileVersion);
  WIN32_FILE_ATTRIBUTE_DATA Attributes;
  const std::wstring Database = GetDataFolder() + kDatabaseFileName;
  // Goes into the report as -1 when the file's attributes cannot be read.
  int64_t Size = -1;
  if (GetFileAttributesExW(Database.c_str(), GetFileExInfoStandard, &Attributes))
    Size = static_cast<int64_t>(Attributes.nFileSizeHigh) << 32 | Attributes.nFileSizeLow;
  Report.push_back(L"DB size:\t" + std::to_wstring(Size));
  Report.push_back(L"Last update:\t" + TOptions().GetDateTimeStr(L"LastUpdate", L""));
  Report.emplace_back();
  for (const auto& S : FSpywares) {
    Report.push_back(S->Name());
    for (int I = 0; I < S->GetPartsCount(); ++I) Report.push_back(L"\t" + S->GetPart(I)->GetDescription());
    Report.emplace_back();
  }
}

void TAdd2ResultsListStrategy::ProcessElement(std::unique_ptr<TScanProduct> ScanProduct,
                                              std::shared_ptr<TSpyware> Spyware) {
  gResultsController->AddResult(std::move(ScanProduct), std::move(Spyware));
}
