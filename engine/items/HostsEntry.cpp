#include "items/HostsEntry.h"

#include "base/FoldCase.h"
#include "base/Trim.h"

namespace {

bool IsSeparator(wchar_t C) { return C == L' ' || C == L'\t'; }

}  // namespace

THostsEntry ParseHostsLine(const std::wstring& Line) {
  THostsEntry Entry;
  const std::wstring Text = TrimControls(Line);
  if (Text.empty() || Text[0] == L'#') return Entry;

  std::vector<std::wstring> Fields;
  const size_t E = Text.size();
  for (size_t i = 0; i < E;) {
    while (i < E && IsSeparator(Text[i])) ++i;
    size_t Start = i;
    while (i < E && !IsSeparator(Text[i])) ++i;
    if (i > Start) Fields.push_back(Text.substr(Start, i - Start));
  }
  Entry.IP = Fields[0];
  for (size_t f = 1; f < Fields.size() && Fields[f][0] != L'#'; ++f) {
    if (f == 1)
      Entry.HostName = Fields[f];
    else
      Entry.Aliases.push_back(Fields[f]);
  }
  return Entry;
}

bool HostsLineHolds(const std::wstring& Line, const std::wstring& IP, const std::wstring& Host) {
  const THostsEntry E = ParseHostsLine(Line);
  if (E.IP != IP || E.HostName.empty()) return false;
  if (E.HostName == Host) return true;
  for (const std::wstring& Alias : E.Aliases)
    if (Alias == Host) return true;
  return false;
}

bool RebuildHostsLine(const std::wstring& Line, const std::function<bool(const std::wstring&)>& Keep,
                      std::wstring& Result) {
  Result.clear();
  // Fields as ParseHostsLine finds them: inside the blanks and control characters
  // around the line, the address, then host names up to a field that begins with "#".
  // Each name goes with the blanks before it.
  size_t First = 0, End = Line.size();
  while (First < End && Line[First] <= L' ') ++First;
  while (End > First && Line[End - 1] <= L' ') --End;
  size_t i = First;
  while (i < End && !IsSeparator(Line[i])) ++i;
  if (i == First || Line[First] == L'#') return false;
  std::wstring Out = Line.substr(0, i);  // what stands before the address, and the address
  bool Kept = false;
  while (i < End) {
    const size_t Gap = i;
    while (i < End && IsSeparator(Line[i])) ++i;
    const size_t Start = i;
    while (i < End && !IsSeparator(Line[i])) ++i;
    if (Line[Start] == L'#') {
      i = Gap;  // the comment, with the blanks before it
      break;
    }
    if (Keep(Line.substr(Start, i - Start))) {
      Out += Line.substr(Gap, i - Gap);
      Kept = true;
    }
  }
  if (!Kept) return false;
  Result = Out + Line.substr(i);
  return true;
}

bool HostsRowMatches(const THostsRow& Row, const std::wstring& IP, const std::wstring& Host) {
  if (IP == L"127.0.0.1" && Row.IP.empty()) return false;
  // Host names are resolved without regard to letter case, so "ADS.EXAMPLE" is the
  // host a row "ads.example" lists.
  const bool SameHost = !Row.Host.empty() && FoldCase(Row.Host) == FoldCase(Host);
  return (Row.IP == IP && Row.Host.empty()) || (SameHost && Row.IP.empty()) || (Row.IP == IP && SameHost);
}

void THostsTable::Add(THostsRow Row) {
  size_t Index = FRows.size();
  FByIP[Row.IP].push_back(Index);
  FByHost[FoldCase(Row.Host)].push_back(Index);
  FRows.push_back(std::move(Row));
}

const THostsRow* THostsTable::Find(const std::wstring& IP, const std::wstring& Host) const {
  // A row can only match when its address or its host name equals the line's; the
  // two lists are in table order, so walking them merged keeps that order.
  static const std::vector<size_t> None;
  auto I = FByIP.find(IP);
  auto H = FByHost.find(FoldCase(Host));
  const std::vector<size_t>& A = I == FByIP.end() ? None : I->second;
  const std::vector<size_t>& C = H == FByHost.end() ? None : H->second;
  size_t a = 0, c = 0;
  while (a < A.size() || c < C.size()) {
    size_t Next;
    if (c >= C.size() || (a < A.size() && A[a] <= C[c])) {
      Next = A[a];
      if (c < C.size() && C[c] == Next) ++c;
      ++a;
    } else {
      Next = C[c++];
    }
    if (HostsRowMatches(FRows[Next], IP, Host)) return &FRows[Next];
  }
  return nullptr;
}
