#include "CustomArea.h"

#include <windows.h>

#include <algorithm>

namespace {

bool StartsWith(const std::wstring& Text, const std::wstring& Prefix) {
  return Text.size() >= Prefix.size() && Text.compare(0, Prefix.size(), Prefix) == 0;
}

int CompareNoCase(const std::wstring& A, const std::wstring& B) {
  return CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B.c_str(), static_cast<int>(B.size()), TRUE) -
         CSTR_EQUAL;
}

}  // namespace

void TCustomArea::AddSorted(std::vector<std::wstring>& List, const std::wstring& Path) {
  auto At = std::lower_bound(List.begin(), List.end(), Path,
                             [](const std::wstring& A, const std::wstring& B) { return CompareNoCase(A, B) < 0; });
  if (At != List.end() && CompareNoCase(*At, Path) == 0) return;
  List.insert(At, Path);
}

void TCustomArea::Assign(const std::vector<std::wstring>& Included, const std::vector<std::wstring>& Excluded) {
  FIndexList.clear();
  FExcludeList.clear();
  for (const std::wstring& Path : Included) AddSorted(FIndexList, Path);
  for (const std::wstring& Path : Excluded) AddSorted(FExcludeList, Path);
}

size_t TCustomArea::GetLongestMatchingInclude(const std::wstring& Path, const std::vector<std::wstring>& List) {
  size_t Longest = 0;
  for (const std::wstring& Entry : List)
    if (Entry.size() > Longest && StartsWith(Path, Entry)) Longest = Entry.size();
  return Longest;
}

bool TCustomArea::PrefixExistsInList(const std::wstring& Prefix, const std::vector<std::wstring>& List) {
  return std::any_of(List.begin(), List.end(), [&](const std::wstring& Entry) {
    return Entry.size() > Prefix.size() && StartsWith(Entry, Prefix);
  });
}

void TCustomArea::DeleteAllWithPrefix(const std::wstring& Prefix, std::vector<std::wstring>& List) {
  List.erase(std::remove_if(List.begin(), List.end(), [&](const std::wstring& Entry) { return StartsWith(Entry, Prefix); }),
             List.end());
}

bool TCustomArea::Contains(const std::wstring& Path) const {
  return GetLongestMatchingInclude(Path, FIndexList) > GetLongestMatchingInclude(Path, FExcludeList);
}

bool TCustomArea::HasEntryBelow(const std::wstring& Path) const {
  return PrefixExistsInList(Path, FIndexList) || PrefixExistsInList(Path, FExcludeList);
}

void TCustomArea::DeleteAtAndBelow(const std::wstring& Path) {
  DeleteAllWithPrefix(Path, FIndexList);
  DeleteAllWithPrefix(Path, FExcludeList);
}

void TCustomArea::Check(const std::wstring& Path) {
  DeleteAtAndBelow(Path);
  if (!Contains(Path)) AddSorted(FIndexList, Path);
}

void TCustomArea::Uncheck(const std::wstring& Path) {
  DeleteAtAndBelow(Path);
  if (Contains(Path)) AddSorted(FExcludeList, Path);
}
