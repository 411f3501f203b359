#include "ThreatDetails.h"

#include <windows.h>

#include "app/common/AppTexts.h"
#include "areas/FileDetector.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "items/FileProduct.h"
#include "items/ItemTexts.h"
#include "items/NStartupScanProduct.h"
#include "items/Spyware.h"

namespace {

struct TCategoryRow {
  const wchar_t* DisplayCategory;
  const TLangConstant& Text;
  std::vector<const wchar_t*> DatabaseCategories;
};

const std::vector<TCategoryRow>& CategoryTable() {
  static const std::vector<TCategoryRow> Table = {
      {L"Spyware", txtSpyware, {L"Spyware", L"Trackware"}},
      {L"Malware", txtMalware,
       {L"Malware", L"Foistware", L"Macro-virus", L"Parasite", L"Vulnerability", L"Worm", L"Trace", L"Rogue",
        L"Application"}},
      {L"Adware", txtAdware, {L"Adware", L"Hijacker", L"Software", L"Toolbar", L"Browserhijacker"}},
      {L"Spyware\\adware", txtSpywareAdware, {L"Dialer", L"Misc", L"Spyware\\Adware"}},
      {L"Spyware\\trojan", txtSpywareTrojan,
       {L"Backdoor", L"Data miner", L"Keylogger", L"Monitoring tool", L"Trojan", L"TrojanDownloader", L"Virus",
        L"Spyware\\Trojan", L"Rootkit"}},
  };
  return Table;
}

std::wstring ReadDescriptionKey(const wchar_t* Section, const std::wstring& Key) {
  const std::wstring File =
      GetDataFolder() + L"descs_" + std::to_wstring(TOptions().GetOption(L"LanguageID", 1033)) + L".ini";
  std::wstring Buf(4096, L'\0');
  for (;;) {
    DWORD Len = GetPrivateProfileStringW(Section, Key.c_str(), L"", &Buf[0], static_cast<DWORD>(Buf.size()),
                                         File.c_str());
    if (Len + 1 < Buf.size()) {
      Buf.resize(Len);
      return Buf;
    }
    Buf.resize(Buf.size() * 2);
  }
}

std::wstring ReadWithFallback(const wchar_t* Section, const std::wstring& Category) {
  std::wstring Text = ReadDescriptionKey(Section, Category);
  return Text.empty() ? ReadDescriptionKey(Section, L"Spyware") : Text;
}

std::wstring Checksum(const std::wstring& FileName) {
  std::wstring Hex;
  if (!MD5OfFile(FileName, Hex)) Hex.clear();
  return L"0x" + Hex;
}

void AppendRtfText(std::string& Out, const std::wstring& Text) {
  for (wchar_t C : Text) {
    if (C == L'\\' || C == L'{' || C == L'}') {
      Out += '\\';
      Out += static_cast<char>(C);
    } else if (C >= 0x20 && C < 0x80) {
      Out += static_cast<char>(C);
    } else if (C >= 0x80) {
      Out += "\\u" + std::to_string(static_cast<int16_t>(C)) + "?";
    }
  }
}

}  // namespace

std::wstring MapThreatCategory(const std::wstring& Category) {
  for (const TCategoryRow& Row : CategoryTable())
    for (const wchar_t* Db : Row.DatabaseCategories)
      if (Category == Db) return Row.DisplayCategory;
  return Category;
}

std::wstring LocalizeThreatCategory(const std::wstring& Category) {
  for (const TCategoryRow& Row : CategoryTable())
    if (Category == Row.DisplayCategory) return LangText(Row.Text);
  return Category;
}

std::wstring GetThreatDescription(const std::wstring& Category) { return ReadWithFallback(L"Desc", Category); }

std::wstring GetThreatRecommendations(const std::wstring& Category) { return ReadWithFallback(L"Recom", Category); }

void FillThreatDetails(const TSpyware* Spyware, TSpywareDetails& Details) {
  if (!Spyware) return;
  const std::wstring Display = MapThreatCategory(Spyware->Category());
  Details.ThreatName = Spyware->Name();
  Details.ThreatCategory = LocalizeThreatCategory(Display);
  Details.Severity = Spyware->Severity();
  static const TLangConstant* const kSeverityTexts[] = {&txtLow, &txtMedium, &txtHigh};
  Details.SeverityDesc =
      Details.Severity >= 0 && Details.Severity <= 2 ? LangText(*kSeverityTexts[Details.Severity]) : L"";
  Details.Description = GetThreatDescription(Display);
  Details.Recommendations = GetThreatRecommendations(Display);
  // Each kind names its section; the startup and file sections are those kinds' own.
  for (int I = 0; I < Spyware->GetPartsCount(); ++I) {
    const TScanProduct* Item = Spyware->GetPart(I);
    switch (Item->DetailsSection()) {
      case TDetailsSection::Startup: {
        const auto& Startup = static_cast<const TNStartupScanProduct&>(*Item);
        Details.NStartupKeys.push_back(Startup.SubKey());
        Details.NStartupValues.push_back(Startup.Value());
        Details.NStartupFileNames.push_back(Startup.Data());
        Details.NStartupChecksums.push_back(Checksum(Startup.Data()));
        break;
      }
      case TDetailsSection::Cookie:
        Details.Cookies.push_back(Item->GetDescription());
        break;
      case TDetailsSection::Hosts:
        Details.Hosts.push_back(Item->GetDescription());
        break;
      case TDetailsSection::File:
        Details.MD5.push_back(Checksum(static_cast<const TFileProduct&>(*Item).FilePath()));
        Details.FilesFolders.push_back(Item->GetDescription());
        break;
      case TDetailsSection::Folder:
        Details.FilesFolders.push_back(Item->GetDescription());
        break;
      case TDetailsSection::Registry:
        Details.RegEntries.push_back(Item->GetDescription());
        break;
      case TDetailsSection::None:
        break;
    }
  }
}

void TDetailsText::DrawBoldWithoutNewLine(const std::wstring& Text) {
  if (!FLines.empty()) DrawBold(Text);
}

std::string TDetailsText::Rtf() const {
  std::string Out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\\f0\\fs16 ";
  for (size_t I = 0; I < FLines.size(); ++I) {
    if (I) Out += "\\par\n";
    Out += FLines[I].Bold ? "\\b " : "\\b0 ";
    AppendRtfText(Out, FLines[I].Text);
  }
  Out += "}";
  return Out;
}

void WriteThreatDetails(const TSpywareDetails& D, TDetailsText& Box) {
  if (!D.NStartupKeys.empty()) {
    Box.DrawBold(LangText(txtNonMaliciousProblemware));
    Box.DrawBold(L"");
    for (size_t I = 0; I < D.NStartupKeys.size(); ++I) {
      Box.DrawBoldWithoutNewLine(LangText(txtRegistryKeyLabel));
      Box.DrawNormal(D.NStartupKeys[I]);
      Box.DrawBoldWithoutNewLine(LangText(txtRegistryValueLabel));
      Box.DrawNormal(D.NStartupValues[I]);
      Box.DrawBoldWithoutNewLine(LangText(txtFileNameLabel));
      Box.DrawNormal(D.NStartupFileNames[I]);
      Box.DrawBold(LangText(txtChecksumMD5Associated));
      Box.DrawNormal(D.NStartupChecksums[I]);
      Box.DrawNormal(L"");
    }
    Box.DrawNormal(L"");
    for (int I = 0; I < 8; ++I) Box.DrawNormal(LangText(*txtCautionLines[I]));
    Box.DrawNormal(L"");
    Box.DrawNormal(LangText(txtCaution9));
    Box.DrawNormal(LangText(txtCaution10));
    Box.DrawNormal(L"");
    Box.DrawNormal(LangText(txtCaution11));
    Box.DrawNormal(LangText(txtCaution12));
    Box.DrawNormal(LangText(txtCaution13));
    Box.DrawNormal(L"");
  }
  for (const std::wstring& Cookie : D.Cookies) Box.DrawNormal(LangText(txtCookie) + L" " + Cookie);
  struct TSection {
    const TLangConstant& Heading;
    const std::vector<std::wstring>& Lines;
    const wchar_t* Indent;
  };
  const TSection Sections[] = {{txtUnwantedHostsFileEntries, D.Hosts, L""},
                               {txtChecksumsMD5, D.MD5, L""},
                               {txtFilesAndFolders, D.FilesFolders, L" "},
                               {txtRegistryEntries, D.RegEntries, L""}};
  for (const TSection& S : Sections) {
    if (S.Lines.empty()) continue;
    Box.DrawBold(LangText(S.Heading));
    Box.DrawBold(L"");
    for (const std::wstring& Line : S.Lines) Box.DrawNormal(S.Indent + Line);
    Box.DrawBold(L"");
  }
}
