#include "CoreIni.h"

#include <windows.h>

#include "base/AppFolders.h"

TGlobalVars GlobalVars;

namespace {

const wchar_t kSection[] = L"SYSTEM";

}  // namespace

std::wstring GetCoreIniPath() { return IncludeTrailingBackslash(GetAppFolder()) + L"core.dll"; }

std::wstring ReadCoreString(const wchar_t* Name, const std::wstring& Path) {
  // A value may be longer than any first guess (a signing key is several hundred
  // characters): the buffer grows until the whole value fits.
  std::wstring Buf(512, L'\0');
  for (;;) {
    DWORD Len = GetPrivateProfileStringW(kSection, Name, L"", &Buf[0], static_cast<DWORD>(Buf.size()), Path.c_str());
    // A value that does not fit is cut to the buffer size less one: 511 of 512, where 511 + 1 is
    // not below 512, so the buffer grows. A value of exactly 511 characters is read again too.
    if (Len + 1 < Buf.size()) return Buf.substr(0, Len);
    // The sizes run 512, 2048, 8192, 32768, 131072; only the last passes this limit, and what it
    // holds is returned even if cut.
    if (Buf.size() >= 65536) return Buf.substr(0, Len);
    Buf.assign(Buf.size() * 4, L'\0');
  }
}

void LoadGlobalVars(const std::wstring& Path) {
  struct TField {
    const wchar_t* Key;
    std::wstring TGlobalVars::*Field;
  };
  static const TField kFields[] = {
      {L"Version", &TGlobalVars::Version},
      {L"Copyright", &TGlobalVars::CopyRight},
      {L"HelpContectLink", &TGlobalVars::HelpContectLink},
      {L"HelpHowTosTutorialVideosLink", &TGlobalVars::HelpHowTosTutorialVideosLink},
      {L"HelpHomePageLink", &TGlobalVars::HelpHomePageLink},
      {L"HelpMoreFreeToolsLink", &TGlobalVars::HelpMoreFreeToolsLink},
      {L"HelpCheckForUpdatesLink", &TGlobalVars::HelpCheckForUpdatesLink},
      {L"HelpSupportLink", &TGlobalVars::HelpSupportLink},
      {L"HelpSubmitLink", &TGlobalVars::HelpSubmitLink},
      {L"HelpNotListedLink", &TGlobalVars::HelpNotListedLink},
      {L"HelpReportFPLink", &TGlobalVars::HelpReportFPLink},
  };
  // A missing key gives an empty string, which replaces what the field held before.
  for (const TField& F : kFields) GlobalVars.*F.Field = ReadCoreString(F.Key, Path);
}
