#include "items/Spyware.h"

#include <algorithm>

TSpyware::TSpyware(const std::wstring& Name, const std::wstring& Category, int Severity)
    : FId(NextObjectId()), FName(Name), FCategory(Category), FSeverity(Severity) {}

void TSpyware::AddPart(TScanProduct* SpywarePart) { FParts.push_back(SpywarePart); }

void TSpyware::DeletePart(const TScanProduct* SpywarePart) {
  auto It = std::find(FParts.begin(), FParts.end(), SpywarePart);
  if (It != FParts.end()) FParts.erase(It);
}

TScanProduct* TSpyware::GetPart(int Index) const {
  if (Index < 0 || Index >= GetPartsCount()) return nullptr;
  return FParts[static_cast<size_t>(Index)];
}
