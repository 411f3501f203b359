#pragma once
// One line of the hosts file, and the signature rows that make it unwanted.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct THostsEntry {
  std::wstring IP;
  std::wstring HostName;
  // Further host names of the same line (aliases); a field that begins with "#"
  // ends the line as a comment.
  std::vector<std::wstring> Aliases;
};

// Blanks and control characters around the line are ignored; an empty line, a
// comment or a line without a host name gives an empty IP or HostName. Fields are
// separated by blanks and tabs.
THostsEntry ParseHostsLine(const std::wstring& Line);

// Whether the line maps IP to Host, as its host name or one of its aliases.
bool HostsLineHolds(const std::wstring& Line, const std::wstring& IP, const std::wstring& Host);

// The line with only the host names (host name and aliases) that Keep accepts, every
// other character as it was: the address, the blanks before each kept name, the
// comment, the blanks around. False when no host name is kept (Result then empty).
bool RebuildHostsLine(const std::wstring& Line, const std::function<bool(const std::wstring&)>& Keep,
                      std::wstring& Result);

// One row of the signature table of hosts entries; an empty field means "any".
struct THostsRow {
  std::wstring IP;
  std::wstring Host;
  int SpywareId = 0;
};

// Whether a line with address IP and host name Host is unwanted by Row. Host names
// compare without regard to letter case, addresses exactly. A row with only a host
// name does not judge a blocking entry (127.0.0.1): pointing a listed host at this
// computer is what the user wants.
bool HostsRowMatches(const THostsRow& Row, const std::wstring& IP, const std::wstring& Host);

// The whole table in memory, in table order, looked up per line by address and by
// host name. Find gives the first row in table order that matches, the same row the
// per-line query "WHERE host = ? OR ip = ?" gives when it reads the table in order.
class THostsTable {
public:
  void Add(THostsRow Row);
  const THostsRow* Find(const std::wstring& IP, const std::wstring& Host) const;
  size_t Size() const { return FRows.size(); }

private:
  std::vector<THostsRow> FRows;
  std::unordered_map<std::wstring, std::vector<size_t>> FByIP, FByHost;
};
