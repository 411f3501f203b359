#include "ScanScope.h"

#include "base/Options.h"
#include "base/Trim.h"
#include "scan/ScanPathes.h"
#include "system/Drives.h"
#include "system/SpecialFolders.h"

const wchar_t* const kScopeAreaKeys[kScopeAreaCount] = {L"ScanFiles",   L"ScanRegistry", L"ScanProcesses", L"ScanCookies",
                                                        L"ScanDeep",    L"ScanStartup",  L"ScanHosts"};

void TScanScope::Load(const TOptions& Options, const std::wstring& Prefix, TOtherMode OtherMode) {
  for (int i = 0; i < kScopeAreaCount; ++i) Areas[i] = Options.GetOption(Prefix + kScopeAreaKeys[i], true);
  MaxFileSize = Options.GetOption(Prefix + L"MaxFileSize", L"5");
  const int StoredRegion = Options.GetOption(Prefix + L"ScanRegion", 1);
  Region = StoredRegion >= kRegionWholeComputer && StoredRegion <= kRegionCustomArea ? static_cast<TScanRegion>(StoredRegion)
                                                                                     : kRegionNone;
  const int StoredMode = Options.GetOption(Prefix + L"ScanMode", 1);
  if (StoredMode == kModeExpress || StoredMode == kModeDeep)
    Mode = static_cast<TScanMode>(StoredMode);
  else if (OtherMode == TOtherMode::Clear)
    Mode = kModeNone;
  if (Region == kRegionCustomArea) {
    TScanPathes Stored;
    Stored.Load(Options, Prefix);
    CustomArea.Assign(Stored.Pathes(), Stored.ExcludePathes());
  }
}

TScanPathes TScanScope::RegionPathes() const {
  TScanPathes Pathes;
  switch (Region) {
    case kRegionWholeComputer: {
      std::vector<std::wstring> Drives;
      GetDrivesList(Drives);
      Pathes.AddPathes(Drives);
      break;
    }
    case kRegionWindowsDrive: {
      const std::wstring Windows = GetWindowsDir();
      if (Windows.size() >= 2) Pathes.AddPath(Windows.substr(0, 2) + L"\\");
      break;
    }
    case kRegionCustomArea:
      Pathes.AddPathes(CustomArea.IndexList());
      Pathes.AddExcludePathes(CustomArea.ExcludeList());
      break;
    case kRegionNone:
      break;
  }
  return Pathes;
}

void TScanScope::Save(TOptions& Options, const std::wstring& Prefix) const {
  Options.SetOption(Prefix + kScopeAreaKeys[kAreaFiles], Areas[kAreaFiles]);
  Options.SetOption(Prefix + L"MaxFileSize", TrimControls(MaxFileSize));
  for (int i = kAreaFiles + 1; i < kScopeAreaCount; ++i) Options.SetOption(Prefix + kScopeAreaKeys[i], Areas[i]);
  if (Mode != kModeNone) Options.SetOption(Prefix + L"ScanMode", static_cast<int>(Mode));
  if (Region != kRegionNone) Options.SetOption(Prefix + L"ScanRegion", static_cast<int>(Region));
  RegionPathes().Save(Options, Prefix);
}
