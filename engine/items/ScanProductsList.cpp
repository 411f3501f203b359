/*
 * Keeps pointers to class records in one static vector reached through Classes(); the records are
 * not copied, so a lookup returns the very object that was registered.
 */
#include "items/ScanProductsList.h"

namespace {
// Filled at start-up on the main thread and only read after that.
std::vector<const TScanProductClass*>& Classes() {
  static std::vector<const TScanProductClass*> List;
  return List;
}
}  // namespace

void CreateScanProductClasses() { Classes().clear(); }

void RegisterScanProductClass(const TScanProductClass& AClass) { Classes().push_back(&AClass); }

const TScanProductClass* FindScanProductClass(const std::wstring& ClassName) {
  for (const TScanProductClass* C : Classes())
    if (C->Name == ClassName) return C;
  return nullptr;
}

const std::vector<const TScanProductClass*>& ScanProductClasses() { return Classes(); }

void FreeScanProductClasses() {
  Classes().clear();
  // clear() alone keeps the capacity; this asks for the memory back too.
  Classes().shrink_to_fit();
}
