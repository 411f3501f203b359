#pragma once
// core.dll: an INI text file beside the scanner, section "SYSTEM", with the version and
// holder texts of the about box, the web addresses of the links and the update's
// address and signing key. Every value is read as text; a missing file, section or key
// reads as empty.
#include <string>

// The folder of the running program followed by "core.dll".
std::wstring GetCoreIniPath();

// Key Name of section "SYSTEM" of the INI file Path; empty when it is not there.
std::wstring ReadCoreString(const wchar_t* Name, const std::wstring& Path = GetCoreIniPath());

// The texts and web addresses read once when the main window is created.
struct TGlobalVars {
  std::wstring Version;
  std::wstring CopyRight;
  std::wstring HelpContectLink;
  std::wstring HelpHowTosTutorialVideosLink;
  std::wstring HelpHomePageLink;
  std::wstring HelpMoreFreeToolsLink;
  std::wstring HelpCheckForUpdatesLink;
  std::wstring HelpSupportLink;
  std::wstring HelpSubmitLink;
  std::wstring HelpNotListedLink;
  std::wstring HelpReportFPLink;
};

extern TGlobalVars GlobalVars;

// Fills GlobalVars from the eleven keys of core.dll (Path).
void LoadGlobalVars(const std::wstring& Path = GetCoreIniPath());
