// Scan settings from options.ini, and the stored custom scan paths.
#include <gtest/gtest.h>

#include <algorithm>

#include "areas/ScanAreas.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "TestSupport.h"
#include "scan/ScanPathes.h"
#include "scan/ScanSettings.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"

using namespace vnktest;

TEST(ScanSettings, EmptyFileGivesExpressScanOfEverything) {
  TTempDataFolder Data;
  InitPathMacros();
  TOptions Options;
  auto Settings = LoadScanSettings(Options, L"", ScanAreas());
  EXPECT_EQ(Settings->scanType, L"express");
  EXPECT_EQ(Settings->MaxFileSize, 12);
  // The setting counts megabytes and the helper turns it into bytes: 12 * 1048576 = 12582912.
  EXPECT_EQ(MaxFileSizeBytes(Settings->MaxFileSize), 12 * 1048576);
  for (bool Flag : {Settings->Files, Settings->Processes, Settings->Folders, Settings->RegKeys, Settings->RegValues,
                    Settings->Startup, Settings->Cookies, Settings->Hosts, Settings->AutorunInf, Settings->Recursive})
    EXPECT_TRUE(Flag);
  // Stops here on an empty list, because the checks inside the loop below would then pass without
  // having run.
  ASSERT_FALSE(Settings->Pathes.empty());
  // Every express path ends in a backslash; the Windows folder itself is walked
  // without its subfolders, its listed subfolders with theirs.
  const std::wstring Windows = GetWindowsDir() + L"\\";
  // The checks for these two folders sit inside ifs, so a list without them would skip the checks
  // silently. The flags turn that into a failure after the loop.
  bool SawWindows = false, SawSystem32 = false;
  for (const TScanPath& Entry : Settings->Pathes) {
    EXPECT_EQ(Entry.Path.back(), L'\\') << Narrow(Entry.Path);
    std::wstring Lower = Entry.Path;
    CharLowerBuffW(&Lower[0], static_cast<DWORD>(Lower.size()));
    // The names are in lower case because the path was lowered first, and the backslash on both
    // sides makes them match a whole folder name, not a part of a longer one.
    for (const wchar_t* Skipped : {L"\\fonts\\", L"\\help\\", L"\\winsxs\\", L"\\prefetch\\"})
      EXPECT_EQ(Lower.find(Skipped), std::wstring::npos) << Narrow(Entry.Path);
    if (_wcsicmp(Entry.Path.c_str(), Windows.c_str()) == 0) {
      SawWindows = true;
      EXPECT_FALSE(Entry.WalkSubFolders());
    }
    if (_wcsicmp(Entry.Path.c_str(), (Windows + L"system32\\").c_str()) == 0) {
      SawSystem32 = true;
      EXPECT_TRUE(Entry.WalkSubFolders());
    }
    // Three characters is the length of a drive root such as "C:\".
    if (Entry.Path.size() == 3) {
      EXPECT_FALSE(Entry.WalkSubFolders());  // drive roots
    }
  }
  EXPECT_TRUE(SawWindows);
  EXPECT_TRUE(SawSystem32);
}

TEST(ScanSettings, ASizeLimitOfZeroOrBelowIsTheDefaultWithALogLine) {
  struct TCase {
    const wchar_t* Stored;
    int64_t Loaded;
    bool Logged;
  };
  // Only a number of zero or below is logged. Text that is no number, such as "abc", also gives 12
  // but without a line, and a positive number is kept as it is, even one as large as 5242880.
  const TCase Cases[] = {
      {L"0", 12, true},      {L"-5", 12, true},         {L"-2147483648", 12, true}, {L"1", 1, false},
      {L"abc", 12, false},   {L"5242880", 5242880, false},
  };
  for (const wchar_t* Prefix : {L"", L"Schedule"}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(Narrow(std::wstring(Prefix) + L"MaxFileSize=" + C.Stored));
      TTempDataFolder Data;
      InitLog(true);
      TOptions Options;
      Options.SetOption(std::wstring(Prefix) + L"MaxFileSize", std::wstring(C.Stored));
      auto Settings = LoadScanSettings(Options, Prefix, ScanAreas());
      const std::string Log = ReadFileBytes(GetLogFileName());
      InitLog(false);
      EXPECT_EQ(Settings->MaxFileSize, C.Loaded);
      // The line names the key with its prefix and the stored text, for example
      // "ScheduleMaxFileSize -5 is no size limit, 12 MB is used". The search result is compared
      // with Logged, so an unexpected line fails as well as a missing one.
      EXPECT_EQ(Log.find(Narrow(std::wstring(Prefix) + L"MaxFileSize " + C.Stored + L" is no size limit, 12 MB is used")) !=
                    std::string::npos,
                C.Logged)
          << Log;
    }
  }
}

// The keys options.ini has always kept: each switches off exactly its areas, under
// either prefix.
TEST(ScanSettings, EachStoredKeySwitchesOffItsAreas) {
  using TFlag = bool TScanSettings::*;
  // Pointers to members let one loop check these nine flags for each key: those listed in Off must
  // be false and the others must stay true, which catches a key that switches off too much.
  // ScanRegistry is the one key here with two flags.
  const TFlag All[] = {&TScanSettings::Files,   &TScanSettings::Processes, &TScanSettings::Folders,
                       &TScanSettings::RegKeys, &TScanSettings::RegValues, &TScanSettings::Startup,
                       &TScanSettings::Cookies, &TScanSettings::Hosts,     &TScanSettings::AutorunInf};
  const struct {
    const wchar_t* Key;
    std::vector<TFlag> Off;
  } Cases[] = {
      {L"ScanFiles", {&TScanSettings::Files}},
      {L"ScanProcesses", {&TScanSettings::Processes}},
      {L"ScanDeep", {&TScanSettings::Folders}},
      {L"ScanRegistry", {&TScanSettings::RegKeys, &TScanSettings::RegValues}},
      {L"ScanStartup", {&TScanSettings::Startup}},
      {L"ScanCookies", {&TScanSettings::Cookies}},
      {L"ScanHosts", {&TScanSettings::Hosts}},
      {L"ScanAutorunInf", {&TScanSettings::AutorunInf}},
  };
  for (const wchar_t* Prefix : {L"", L"Schedule"}) {
    for (const auto& Case : Cases) {
      TTempDataFolder Data;
      // New options for each case, so that just one key is switched off at a time.
      TOptions Options;
      Options.SetOption(Prefix + std::wstring(Case.Key), false);
      auto Settings = LoadScanSettings(Options, Prefix, ScanAreas());
      for (TFlag Flag : All) {
        const bool Off = std::find(Case.Off.begin(), Case.Off.end(), Flag) != Case.Off.end();
        EXPECT_EQ((*Settings).*Flag, !Off) << Narrow(Prefix) << Narrow(Case.Key);
      }
    }
  }
}

TEST(ScanSettings, PrefixModesAndRegions) {
  TTempDataFolder Data;
  TOptions Options;
  // Both keys are stored without a prefix. If the scheduled load fell back to them, it would come
  // out as a deep scan with the registry switched off.
  Options.SetOption(L"ScanMode", 2);
  Options.SetOption(L"ScanRegistry", false);
  // The scheduled scan reads its own keys only.
  auto Scheduled = LoadScanSettings(Options, L"Schedule", ScanAreas());
  EXPECT_EQ(Scheduled->scanType, L"express");
  EXPECT_TRUE(Scheduled->RegKeys);

  struct TCase {
    int Mode, Region;
    size_t Paths;
  };
  // The first two characters are the drive, so "C:\Windows" gives "C:" and then "C:\".
  const std::wstring WindowsDrive = GetWindowsDir().substr(0, 2) + L"\\";
  // Modes 0, 2 and 3 all load as a deep scan. Region 2 gives the Windows drive as the single path.
  // Region 3 is the custom area, empty here because no paths are stored, and the unknown region 7
  // gives no path either. ScanRegistry is still false from above, so both registry flags stay off
  // in each case.
  for (TCase Case : {TCase{0, 2, 1}, TCase{3, 2, 1}, TCase{2, 7, 0}, TCase{2, 3, 0}}) {
    Options.SetOption(L"ScanMode", Case.Mode);
    Options.SetOption(L"ScanRegion", Case.Region);
    auto Settings = LoadScanSettings(Options, L"", ScanAreas());
    EXPECT_EQ(Settings->scanType, L"deep");
    EXPECT_FALSE(Settings->RegKeys);
    EXPECT_FALSE(Settings->RegValues);
    ASSERT_EQ(Settings->Pathes.size(), Case.Paths) << Case.Mode << " " << Case.Region;
    if (Case.Paths) {
      EXPECT_EQ(Settings->Pathes[0].Path, WindowsDrive);
    }
  }
}

TEST(ScanPathes, SaveReplacesLoadSkipsEmptyAndCapsCount) {
  TTempDataFolder Data;
  TOptions Options;
  TScanPathes Five;
  // Five paths are saved first and three after them under the same prefix, so that keys 3 and 4
  // would be left over if a save only overwrote.
  for (int i = 0; i < 5; ++i) Five.AddPath(L"C:\\p" + std::to_wstring(i));
  Five.Save(Options, L"Schedule");
  TScanPathes Three;
  Three.AddPathes({L"C:\\a", L"D:\\b", L"E:\\c"});
  Three.Save(Options, L"Schedule");
  EXPECT_EQ(Options.GetOption(L"ScheduleScanIncludePathesCount", 0), 3);
  EXPECT_EQ(Options.GetOption(L"ScheduleScanIncludePath2", L"?"), L"E:\\c");
  // GetOption returns the given default when the key is absent, so reading back "gone" means that
  // the key was removed.
  EXPECT_EQ(Options.GetOption(L"ScheduleScanIncludePath3", L"gone"), L"gone");
  EXPECT_EQ(Options.GetOption(L"ScheduleScanIncludePath4", L"gone"), L"gone");

  // A missing or empty path would make the walker list the current folder.
  Options.SetOption(L"ScanIncludePathesCount", 2);
  // The count says two but only index 1 is stored. Index 0 reads as empty and is skipped, without
  // ending the load before "F:\only".
  Options.SetOption(L"ScanIncludePath1", L"F:\\only");
  TScanPathes Loaded;
  // Load adds to the paths the object already holds and does not clear them, so "kept" stays in
  // front.
  Loaded.AddPath(L"kept");
  Loaded.Load(Options, L"");
  EXPECT_EQ(Loaded.Pathes(), (std::vector<std::wstring>{L"kept", L"F:\\only"}));

  Options.SetOption(L"ScanMode", 2);
  Options.SetOption(L"ScanRegion", 3);
  // A damaged count must not make the load run through two billion keys. It stops at the cap, and
  // index 1 is still the one path found.
  Options.SetOption(L"ScanIncludePathesCount", 2000000000);
  auto Settings = LoadScanSettings(Options, L"", ScanAreas());
  ASSERT_EQ(Settings->Pathes.size(), 1u);
  EXPECT_EQ(Settings->Pathes[0].Path, L"F:\\only");
  EXPECT_TRUE(Settings->Pathes[0].WalkSubFolders());
}

// More paths than a load reads: the count and the keys stop at the same cap, so the
// stored count is what a load reads and a shorter save later leaves no key behind.
TEST(ScanPathes, SaveOfMoreThanTheCapStoresTheCapAndLeavesNoKeyBehind) {
  TTempDataFolder Data;
  TOptions Options;
  TScanPathes Many;
  // The <= adds one path more than MaxPathCount, the smallest list that goes over the cap.
  for (int i = 0; i <= TScanPathes::MaxPathCount; ++i) Many.AddPath(L"C:\\p" + std::to_wstring(i));
  Many.Save(Options, L"");
  // Indexes start at 0, so the last stored key is MaxPathCount - 1 and the key numbered
  // MaxPathCount must not exist.
  const std::wstring Last = L"ScanIncludePath" + std::to_wstring(TScanPathes::MaxPathCount - 1);
  const std::wstring Beyond = L"ScanIncludePath" + std::to_wstring(TScanPathes::MaxPathCount);
  EXPECT_EQ(Options.GetOption(L"ScanIncludePathesCount", 0), TScanPathes::MaxPathCount);
  EXPECT_EQ(Options.GetOption(Last, L"?"), L"C:\\p" + std::to_wstring(TScanPathes::MaxPathCount - 1));
  EXPECT_EQ(Options.GetOption(Beyond, L"none"), L"none");

  TScanPathes One;
  One.AddPath(L"C:\\only");
  One.Save(Options, L"");
  EXPECT_EQ(Options.GetOption(L"ScanIncludePathesCount", 0), 1);
  EXPECT_EQ(Options.GetOption(Last, L"gone"), L"gone");
  EXPECT_EQ(Options.GetOption(Beyond, L"gone"), L"gone");
}

// The folders left out of a custom area are stored beside the included ones, under the
// same prefix, and only a deep scan of the custom area takes them.
TEST(ScanPathes, ExcludedFoldersStoredBesideTheIncludedOnes) {
  TTempDataFolder Data;
  TOptions Options;
  TScanPathes Area;
  Area.AddPathes({L"C:\\", L"C:\\Windows\\System32\\"});
  Area.AddExcludePathes({L"C:\\Windows\\", L"C:\\Temp\\", L"C:\\Old\\"});
  Area.Save(Options, L"Schedule");
  EXPECT_EQ(Options.GetOption(L"ScheduleScanExcludePathesCount", 0), 3);
  EXPECT_EQ(Options.GetOption(L"ScheduleScanExcludePath0", L"?"), L"C:\\Windows\\");
  // The default of -1 tells an absent count from a stored 0.
  EXPECT_EQ(Options.GetOption(L"ScanExcludePathesCount", -1), -1);  // the other prefix untouched

  // A shorter save has to drop the leftover exclude keys, as it does for the included paths: three
  // were stored, so indexes 1 and 2 must go.
  TScanPathes Fewer;
  Fewer.AddPath(L"C:\\");
  Fewer.AddExcludePathes({L"C:\\Windows\\"});
  Fewer.Save(Options, L"Schedule");
  EXPECT_EQ(Options.GetOption(L"ScheduleScanExcludePath1", L"gone"), L"gone");
  EXPECT_EQ(Options.GetOption(L"ScheduleScanExcludePath2", L"gone"), L"gone");
  TScanPathes Loaded;
  Loaded.Load(Options, L"Schedule");
  EXPECT_EQ(Loaded.Pathes(), std::vector<std::wstring>{L"C:\\"});
  EXPECT_EQ(Loaded.ExcludePathes(), std::vector<std::wstring>{L"C:\\Windows\\"});

  Options.SetOption(L"ScheduleScanMode", 2);
  // The exclusions stay stored the whole time. Region 3, the custom area, takes them, while region
  // 1 must ignore them.
  for (int Region : {1, 3}) {
    Options.SetOption(L"ScheduleScanRegion", Region);
    auto Settings = LoadScanSettings(Options, L"Schedule", ScanAreas());
    EXPECT_EQ(Settings->ExcludePathes, Region == 3 ? std::vector<std::wstring>{L"C:\\Windows\\"}
                                                   : std::vector<std::wstring>{}) << Region;
  }
  // The region is still 3 here, so the empty list is due to the mode alone.
  Options.SetOption(L"ScheduleScanMode", 1);
  EXPECT_TRUE(LoadScanSettings(Options, L"Schedule", ScanAreas())->ExcludePathes.empty());

  // A file written before exclusions were kept: the custom area as it always was.
  TOptions Older(Data.Path() + L"older.ini");
  Older.SetOption(L"ScanMode", 2);
  Older.SetOption(L"ScanRegion", 3);
  Older.SetOption(L"ScanIncludePathesCount", 1);
  Older.SetOption(L"ScanIncludePath0", L"D:\\Data\\");
  auto Settings = LoadScanSettings(Older, L"", ScanAreas());
  ASSERT_EQ(Settings->Pathes.size(), 1u);
  EXPECT_EQ(Settings->Pathes[0].Path, L"D:\\Data\\");
  EXPECT_TRUE(Settings->ExcludePathes.empty());
}
