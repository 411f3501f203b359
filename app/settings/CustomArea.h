#pragma once
// A page's custom scan area: the included folders and, inside them, the excluded ones,
// each a full path with a trailing backslash (D:\Data\ for the folder Data on drive D).
// A folder belongs to the area when the longest included folder that is a prefix of its
// path is longer than the longest excluded one (a list without such an entry counts 0).
// The lists stay minimal: marking a folder removes every entry at or below it, and adds
// its own entry only where that changes the answer for it. Prefix tests compare
// exactly, with case, as the folder listings that make the paths spell them; the lists
// are kept sorted without regard to case and hold no entry twice in any letter case.
#include <string>
#include <vector>

class TCustomArea {
public:
  const std::vector<std::wstring>& IndexList() const { return FIndexList; }
  const std::vector<std::wstring>& ExcludeList() const { return FExcludeList; }
  // Replaces both lists.
  void Assign(const std::vector<std::wstring>& Included, const std::vector<std::wstring>& Excluded);

  bool Contains(const std::wstring& Path) const;
  // Whether either list holds an entry below Path (an entry equal to it does not
  // count): the folder is partly in the area.
  bool HasEntryBelow(const std::wstring& Path) const;
  // The folder at Path is checked: it belongs to the area with everything below it.
  void Check(const std::wstring& Path);
  // The folder at Path is unchecked: nothing below it belongs to the area.
  void Uncheck(const std::wstring& Path);

  bool operator==(const TCustomArea& Other) const {
    return FIndexList == Other.FIndexList && FExcludeList == Other.FExcludeList;
  }

  // The length of the longest entry of List that is a prefix of Path; 0 for none.
  static size_t GetLongestMatchingInclude(const std::wstring& Path, const std::vector<std::wstring>& List);
  // Whether an entry of List begins with Prefix and is longer than it.
  static bool PrefixExistsInList(const std::wstring& Prefix, const std::vector<std::wstring>& List);
  // Deletes every entry of List that begins with Prefix, Prefix itself included.
  static void DeleteAllWithPrefix(const std::wstring& Prefix, std::vector<std::wstring>& List);

private:
  static void AddSorted(std::vector<std::wstring>& List, const std::wstring& Path);
  void DeleteAtAndBelow(const std::wstring& Path);

  std::vector<std::wstring> FIndexList;
  std::vector<std::wstring> FExcludeList;
};
