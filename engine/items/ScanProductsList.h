#pragma once
// The registered kinds of detected items, in registration order. A backup entry and
// an item image in the pending solve list name their kind by class name; this list
// turns the name back into the class record.
#include <string>
#include <vector>

#include "items/ScanProduct.h"

// Starts an empty list; called once at start-up before any registration.
void CreateScanProductClasses();
// Appends the class record (which must live as long as the list, e.g. a static).
void RegisterScanProductClass(const TScanProductClass& AClass);
// The first registered class named exactly ClassName (case-sensitive), or nullptr.
const TScanProductClass* FindScanProductClass(const std::wstring& ClassName);
// The registered classes in registration order.
const std::vector<const TScanProductClass*>& ScanProductClasses();
// Empties the list at shutdown.
void FreeScanProductClasses();
