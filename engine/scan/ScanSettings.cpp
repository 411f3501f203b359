/*
 * Turns stored options into the settings of one scan. LoadScanSettings reads the area flags and
 * the size limit, then fills the path list by one of two routes: AddExpressScanPathes for the
 * express scan, or RegionPathes for a deep one. Options that are missing or out of range fall back
 * to a default or to no region, so loading reports no failure to its caller.
 */
#include "scan/ScanSettings.h"

#include <windows.h>

#include <cwctype>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "scan/ScanArea.h"
#include "scan/ScanPathes.h"
#include "system/Drives.h"
#include "system/FileUtils.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"

namespace {

void AddFolder(TScanPathList& List, const std::wstring& Folder, bool SubFolders) {
  if (Folder.empty()) return;
  TScanPath Entry{IncludeTrailingBackslash(Folder), std::nullopt};
  // An entry without Info is walked with its whole subtree, so just the restricted case needs one.
  if (!SubFolders) Entry.Info.emplace(false);
  List.push_back(std::move(Entry));
}

void AddMacroFolders(TScanPathList& List, std::initializer_list<const wchar_t*> Macros, bool SubFolders) {
  for (const wchar_t* Macro : Macros) AddFolder(List, PathMacroValue(Macro), SubFolders);
}

std::wstring Lower(std::wstring Text) {
  // Lowers the text in place by its length; the guard keeps an empty text away from the call.
  if (!Text.empty()) CharLowerBuffW(&Text[0], static_cast<DWORD>(Text.size()));
  return Text;
}

// Folders of the Windows folder that hold no programs worth hashing and many files.
bool IsSkippedWindowsSubfolder(const std::wstring& Folder) {
  // The added backslash lets the last name match as a whole: "C:\Windows\Fonts" becomes
  // "c:\windows\fonts\" and is skipped, while "C:\Windows\FontsOld" is not.
  const std::wstring Path = Lower(IncludeTrailingBackslash(Folder));
  for (const wchar_t* Part : {L"\\prefetch\\", L"\\fonts\\", L"\\help\\", L"\\winsxs\\"})
    if (Path.find(Part) != std::wstring::npos) return true;
  return false;
}

}  // namespace

int64_t MaxFileSizeBytes(int64_t MaxFileSize) {
  const int64_t MiB = 1048576;
  // 12 gives 12,582,912 bytes; 1,048,576 is returned unchanged as bytes, but 1,048,575 still
  // counts as mebibytes.
  return MaxFileSize >= MiB ? MaxFileSize : MaxFileSize * MiB;
}

void AddExpressScanPathes(TScanPathList& List) {
  AddMacroFolders(List, {L"%FAVORITES%", L"%COMMON_FAVORITES%"}, true);

  std::vector<std::wstring> Drives;
  GetDrivesList(Drives);
  for (const std::wstring& Drive : Drives) {
    const std::wstring Root = Drive + L"\\";
    Log(L"Scan path: " + Root);
    AddFolder(List, Root, false);
  }

  const std::wstring WindowsFolder = PathMacroValue(L"%SYSTEMROOT%");
  if (!WindowsFolder.empty()) {
    std::vector<std::wstring> Subfolders;
    ListSubfolders(WindowsFolder, Subfolders);
    // Each kept subfolder gets its own entry with its subtree. The Windows folder itself is added
    // further down without subfolders, since walking it whole would bring the skipped ones back.
    for (const std::wstring& Folder : Subfolders)
      if (!IsSkippedWindowsSubfolder(Folder)) AddFolder(List, Folder, true);
  }

  AddMacroFolders(List,
                  {L"%STARTMENU%", L"%PROGRAMS%", L"%COMMON_FILES%", L"%COMMON_PROGRAMS%", L"%COMMON_STARTMENU%",
                   L"%TEMP%", L"%DESKTOP%", L"%COMMON_DESKTOP%", L"%COMMON_APPDATA%", L"%APPDATA%", L"%STARTUP%",
                   L"%LOCAL_APPDATA%", L"%PERSONAL%", L"%CONTROLS%", L"%COMMON_DOCUMENTS%"},
                  true);
  AddFolder(List, WindowsFolder, false);
  AddMacroFolders(List, {L"%COMMON_STARTUP%", L"%PROGRAMFILES%"}, true);
}

TScanRegion ToScanRegion(int Stored) {
  // The range check comes before the cast, so 4 or -1 becomes kRegionNone and the deep scan gets
  // an empty path list.
  return Stored >= kRegionWholeComputer && Stored <= kRegionCustomArea ? static_cast<TScanRegion>(Stored) : kRegionNone;
}

TScanPathes RegionPathes(TScanRegion Region, const TScanPathes& Custom) {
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
      // "C:\Windows" gives "C:" and then "C:\"; a text too short to hold a drive adds no path.
      if (Windows.size() >= 2) Pathes.AddPath(Windows.substr(0, 2) + L"\\");
      break;
    }
    case kRegionCustomArea:
      Pathes = Custom;
      break;
    case kRegionNone:
      break;
  }
  return Pathes;
}

std::unique_ptr<TScanSettings> LoadScanSettings(const TOptions& Options, const std::wstring& Prefix,
                                                const std::vector<TScanArea>& Areas) {
  auto Settings = std::make_unique<TScanSettings>();
  // Area.Flag is a pointer to a member of TScanSettings, so a row of the table selects the field
  // it sets. An area without a stored key is on.
  for (const TScanArea& Area : Areas) (*Settings).*Area.Flag = Options.GetOption(Prefix + Area.Key, true);
  Settings->MaxFileSize = Options.GetOption(Prefix + L"MaxFileSize", kDefaultMaxFileSize);
  // No file is so small that none of its contents are worth a look: a limit of 0 or
  // below would skip every file without a word.
  if (Settings->MaxFileSize <= 0) {
    LogFmt(L"%sMaxFileSize %d is no size limit, %d MB is used", Prefix, static_cast<int>(Settings->MaxFileSize),
           kDefaultMaxFileSize);
    Settings->MaxFileSize = kDefaultMaxFileSize;
  }
  // A missing ScanMode counts as 1, express; every other value means a deep scan.
  if (Options.GetOption(Prefix + L"ScanMode", 1) == 1) {
    AddExpressScanPathes(Settings->Pathes);
    Settings->scanType = L"express";
  } else {
    Settings->scanType = L"deep";
    const TScanRegion Region = ToScanRegion(Options.GetOption(Prefix + L"ScanRegion", 1));
    TScanPathes Custom;
    // Custom stays empty for the other regions, so stored folders and exclusions cannot leak into
    // them.
    if (Region == kRegionCustomArea) Custom.Load(Options, Prefix);
    const TScanPathes Pathes = RegionPathes(Region, Custom);
    Settings->Pathes = Pathes.ConstructPathesList();
    Settings->ExcludePathes = Pathes.ExcludePathes();
  }
  Settings->Recursive = true;
  return Settings;
}
