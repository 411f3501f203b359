#pragma once
// The product's kinds of detected items. A backup entry and an item image in the pending
// solve list name their kind by class name, so every kind is registered before either
// is read. A new kind is one more row here.

// Starts the list of registered classes anew with the ten kinds, in this order.
void RegisterScanProductClasses();
