#pragma once
// The Customize page without its window: what a scan started by the user covers, kept
// under the empty key prefix.
#include "ScanScope.h"
#include "base/Options.h"

class TScanSettingsPage {
public:
  TScanScope Scope;
  // Save and Cancel are enabled: the page was changed since it was opened, saved or
  // cancelled.
  bool Edited = false;

  // A stored mode other than 1 and 2 leaves both mode buttons unchecked.
  void Load(const TOptions& Options) { Scope.Load(Options, L"", TScanScope::TOtherMode::Clear); }
  void Save(TOptions& Options) const { Scope.Save(Options, L""); }
  // The region group, its three buttons and the custom area link: only a deep scan has
  // a region.
  bool RegionEnabled() const { return Scope.Mode == kModeDeep; }
};
