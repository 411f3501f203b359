#pragma once
// What a settings page says a scan covers: the seven area check boxes, the size limit,
// the scan mode and the region with its custom area. The Customize page keeps the
// user's scan under the empty key prefix, the scan schedule page the scheduled scan
// under "Schedule"; the keys are otherwise the same.
#include <array>
#include <string>

#include "CustomArea.h"
#include "scan/ScanSettings.h"

class TOptions;

// The stored values of the mode buttons; None when no button is checked. The region
// buttons store a TScanRegion (scan/ScanSettings.h).
enum TScanMode { kModeNone = 0, kModeExpress = 1, kModeDeep = 2 };

// The area check boxes, in their order on the pages.
enum TScopeArea { kAreaFiles, kAreaRegistry, kAreaProcesses, kAreaCookies, kAreaFolders, kAreaNonMalicious, kAreaHosts };
constexpr int kScopeAreaCount = 7;
// The options.ini key (without prefix) of a check box: the key of its areas in the area
// table (areas/ScanAreas.h).
const wchar_t* ScopeAreaKey(TScopeArea Area);

class TScanScope {
public:
  // The size limits a page takes, in megabytes: its edit holds three digits, and a limit
  // of 0 would pass over every file that has contents.
  static constexpr int kMinMaxFileSize = 1;
  static constexpr int kMaxMaxFileSize = 999;

  std::array<bool, kScopeAreaCount> Areas{true, true, true, true, true, true, true};
  // The size edit's text. A page shows 5 without a stored value, while the scan
  // settings use 12 megabytes: the two defaults are meant to differ.
  std::wstring MaxFileSize = L"5";
  TScanMode Mode = kModeExpress;
  TScanRegion Region = kRegionWholeComputer;
  TCustomArea CustomArea;

  // How a stored mode other than 1 and 2 is shown: both buttons cleared (the Customize
  // page) or left as they were (the scan schedule page).
  enum class TOtherMode { Clear, Keep };
  // Every value from its key; the custom area only when the stored region is the
  // custom area (with another region it stays as it is in memory).
  void Load(const TOptions& Options, const std::wstring& Prefix, TOtherMode OtherMode);
  // Every key; the size only when it is taken, mode and region only when a button of
  // theirs is checked. The folder lists are always written, so they are empty when no
  // region is checked.
  void Save(TOptions& Options, const std::wstring& Prefix) const;

  // The size edit's text, blanks around it aside, is empty (scans then use their
  // default) or a whole number of megabytes from kMinMaxFileSize to kMaxMaxFileSize.
  bool MaxFileSizeTaken() const;
  // The size that options.ini holds, in place of the edit's text.
  void LoadMaxFileSize(const TOptions& Options, const std::wstring& Prefix);

};
