#pragma once
// What the threat details page shows about one threat, gathered before it is shown,
// and the rich text of its details box.
#include <string>
#include <vector>

class TSpyware;

// A threat's category as the signature database stores it, reduced to one of five
// display categories ("Spyware", "Malware", "Adware", "Spyware\adware",
// "Spyware\trojan"); any other text unchanged. Exact comparison, letter case included.
std::wstring MapThreatCategory(const std::wstring& Category);
// A display category in the current language; any other text unchanged.
std::wstring LocalizeThreatCategory(const std::wstring& Category);

// The description and the recommendations of a display category from
// "descs_<language id>.ini" in the data folder (sections "Desc" and "Recom"), with
// the key "Spyware" as the fallback; empty when neither is there.
std::wstring GetThreatDescription(const std::wstring& Category);
std::wstring GetThreatRecommendations(const std::wstring& Category);

struct TSpywareDetails {
  std::wstring ThreatName;
  std::wstring ThreatCategory;
  int Severity = 0;
  std::wstring SeverityDesc;
  std::wstring Description;
  std::wstring Recommendations;
  // Entry i of the four startup lists belongs to the same startup item.
  std::vector<std::wstring> NStartupKeys, NStartupValues, NStartupFileNames, NStartupChecksums;
  std::vector<std::wstring> Cookies, Hosts, MD5, FilesFolders, RegEntries;
};

// Nothing when Spyware is nullptr.
void FillThreatDetails(const TSpyware* Spyware, TSpywareDetails& Details);

// The lines of the details box, each bold or normal.
class TDetailsText {
public:
  struct TLine {
    std::wstring Text;
    bool Bold;
  };
  void DrawBold(const std::wstring& Text) { FLines.push_back({Text, true}); }
  void DrawNormal(const std::wstring& Text) { FLines.push_back({Text, false}); }
  // A bold line, unless the box holds no line yet.
  void DrawBoldWithoutNewLine(const std::wstring& Text);
  const std::vector<TLine>& Lines() const { return FLines; }
  // The lines as rich text. Every line sets its weight itself (\b or \b0): the
  // rich-edit control lets a format set inside a group leak past the group's end.
  std::string Rtf() const;

private:
  std::vector<TLine> FLines;
};

// The sections of the details box in their order: startup items with the caution
// text, cookies, hosts entries, checksums, files and folders, registry entries.
void WriteThreatDetails(const TSpywareDetails& Details, TDetailsText& Box);
