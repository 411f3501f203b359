#include "items/ScanProduct.h"

#include <atomic>

namespace {
std::atomic<uint32_t> GObjectIdCounter{0};
}

uint32_t NextObjectId() { return GObjectIdCounter.fetch_add(1); }

int32_t RootKeyToInt(HKEY Root) {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(Root)));
}

HKEY IntToRootKey(int32_t Value) {
  return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(Value));
}

const TPublishedProperty* TScanProductClass::FindProperty(const std::wstring& PropName) const {
  for (const TPublishedProperty& P : Properties)
    if (P.Name == PropName) return &P;
  return nullptr;
}

TScanProduct::TScanProduct() : FId(NextObjectId()) {}

TScanProduct::TScanProduct(TStreamedTag) : FId(0) {}

TScanProduct::~TScanProduct() = default;
