#pragma once
// The threat record: which known threat a set of detected items belongs to. Records
// are shared (std::shared_ptr): the results list may file the items of several finds
// under one record. A record lists its items but does not own them.
#include <cstdint>
#include <string>
#include <vector>

#include "items/ScanProduct.h"

// What the signature database says about one threat.
struct TSpywareInfo {
  std::wstring Name;
  std::wstring Category;
  int Severity = 1;
};

// What the signature database holds for the threat with database id SpywareId; no
// row gives an empty name and category with severity 1. No database or a database
// error (a damaged page of the table) raises ESQLite3: every find of a scan would
// otherwise be reported without its threat's name.
void LoadSpywareInfo(int SpywareId, TSpywareInfo& Info);

class TSpyware {
public:
  // The threat's data from the signature database (LoadSpywareInfo, which may raise
  // ESQLite3); SpywareId itself is not kept. Takes the next running id.
  explicit TSpyware(int SpywareId);
  // Takes the next running id.
  TSpyware(const std::wstring& Name, const std::wstring& Category, int Severity);
  TSpyware(const TSpyware&) = delete;
  TSpyware& operator=(const TSpyware&) = delete;

  uint32_t Id() const { return FId; }
  const std::wstring& Name() const { return FName; }
  const std::wstring& Category() const { return FCategory; }
  int Severity() const { return FSeverity; }
  void SetSeverity(int Value) { FSeverity = Value; }

  // The solving code brackets the writing of a threat's checked items with these;
  // a plain threat record has nothing to do there.
  void BeforeSolve() {}
  void AfterSolve() {}

  // Appends the item (not owned; it must outlive its place in the list).
  void AddPart(TScanProduct* SpywarePart);
  // Removes the first occurrence of the item without freeing it; nothing happens
  // when the item is not in the list.
  void DeletePart(const TScanProduct* SpywarePart);
  // The item at Index (0-based), or nullptr outside the list.
  TScanProduct* GetPart(int Index) const;
  int GetPartsCount() const { return static_cast<int>(FParts.size()); }

private:
  explicit TSpyware(const TSpywareInfo& Info);

  uint32_t FId;
  std::wstring FName;
  std::wstring FCategory;
  int FSeverity;
  std::vector<TScanProduct*> FParts;
};
