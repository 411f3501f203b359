/*
 * Keeps pending folders last in, first out, each path paired with a borrowed info pointer. A
 * caller wanting both must take PopObject before Pop, because Pop discards the pointer with its
 * entry.
 */
#include "scan/StringStack.h"

void TStringStack::Push(const std::wstring& APath, const TScanPathInfo* AObject) {
  FStack.emplace_back(APath, AObject);
}

std::wstring TStringStack::Pop() {
  if (FStack.empty()) return std::wstring();
  std::wstring Result = std::move(FStack.back().first);
  FStack.pop_back();
  return Result;
}

const TScanPathInfo* TStringStack::PopObject() {
  if (FStack.empty()) return nullptr;
  const TScanPathInfo* Result = FStack.back().second;
  // A second call before Pop therefore returns null.
  FStack.back().second = nullptr;
  return Result;
}

void TStringStack::GetInfoFromList(const TScanPathList& List) {
  Clear();
  // The pointer refers into List itself, so List must not grow or be freed while these entries are
  // in use.
  for (const TScanPath& Entry : List) Push(Entry.Path, Entry.Info ? &*Entry.Info : nullptr);
}

std::wstring TStringStack::Top() const { return FStack.empty() ? std::wstring() : FStack.back().first; }

std::wstring TStringStack::Text() const {
  std::wstring Result;
  for (const auto& Entry : FStack) {
    Result += Entry.first;
    Result += L"\r\n";
  }
  return Result;
}
