/*
 * Moves a page's scan choices between memory and prefixed option keys. Load and Save both take the
 * area keys from ScopeAreaKey, so the two directions cannot drift apart. Save passes over a size
 * that is not taken and a mode or region that is not chosen, so the stored value survives.
 */
#include "ScanScope.h"

#include "areas/ScanAreas.h"
#include "base/Options.h"
#include "base/Trim.h"
#include "scan/ScanPathes.h"

const wchar_t* ScopeAreaKey(TScopeArea Area) {
  // The settings flag of each check box's areas, in the order of TScopeArea.
  static bool TScanSettings::* const Flags[kScopeAreaCount] = {
      &TScanSettings::Files,   &TScanSettings::RegKeys, &TScanSettings::Processes, &TScanSettings::Cookies,
      &TScanSettings::Folders, &TScanSettings::Startup, &TScanSettings::Hosts};
  // Area indexes the table unchecked, so it must be below kScopeAreaCount.
  return AreaKey(Flags[Area]);
}

void TScanScope::Load(const TOptions& Options, const std::wstring& Prefix, TOtherMode OtherMode) {
  for (int i = 0; i < kScopeAreaCount; ++i)
    Areas[i] = Options.GetOption(Prefix + ScopeAreaKey(static_cast<TScopeArea>(i)), true);
  LoadMaxFileSize(Options, Prefix);
  Region = ToScanRegion(Options.GetOption(Prefix + L"ScanRegion", 1));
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

void TScanScope::Save(TOptions& Options, const std::wstring& Prefix) const {
  // Lives until the function returns, so the folder lists written last belong to the same save as
  // the flags.
  TOptionsChanges Changes(Options);
  Options.SetOption(Prefix + ScopeAreaKey(kAreaFiles), Areas[kAreaFiles]);
  if (MaxFileSizeTaken()) Options.SetOption(Prefix + L"MaxFileSize", TrimControls(MaxFileSize));
  for (int i = kAreaFiles + 1; i < kScopeAreaCount; ++i)
    Options.SetOption(Prefix + ScopeAreaKey(static_cast<TScopeArea>(i)), Areas[i]);
  // A stored mode of 7 loaded with Clear becomes kModeNone, and saving then leaves the 7 in place.
  if (Mode != kModeNone) Options.SetOption(Prefix + L"ScanMode", static_cast<int>(Mode));
  if (Region != kRegionNone) Options.SetOption(Prefix + L"ScanRegion", static_cast<int>(Region));
  // The custom area's folders in their sorted order, with its excluded folders.
  TScanPathes Custom;
  if (Region == kRegionCustomArea) {
    Custom.AddPathes(CustomArea.IndexList());
    Custom.AddExcludePathes(CustomArea.ExcludeList());
  }
  RegionPathes(Region, Custom).Save(Options, Prefix);
}

bool TScanScope::MaxFileSizeTaken() const {
  const std::wstring Size = TrimControls(MaxFileSize);
  if (Size.empty()) return true;
  // At most three digits reach stoi, so it can neither throw nor overflow: "1000" and "-5" are
  // refused here, "007" passes as 7, and "0" fails the range below.
  if (Size.size() > 3 || Size.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
  const int Megabytes = std::stoi(Size);
  return Megabytes >= kMinMaxFileSize && Megabytes <= kMaxMaxFileSize;
}

void TScanScope::LoadMaxFileSize(const TOptions& Options, const std::wstring& Prefix) {
  MaxFileSize = Options.GetOption(Prefix + L"MaxFileSize", L"5");
}
