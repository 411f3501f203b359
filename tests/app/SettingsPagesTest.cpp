// The Customize page, the scan schedule page and the database update settings page
// without their windows: what they show for options.ini, what they store, their
// schedules and enable rules, and the notification after each save.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/settings/ScanSettingsPage.h"
#include "app/settings/SchedulePages.h"
#include "TestSupport.h"
#include "areas/ScanAreas.h"
#include "base/Options.h"
#include "base/Trim.h"
#include "scan/ScanPathes.h"
#include "scan/ScanSettings.h"
#include "system/Drives.h"
#include "system/SpecialFolders.h"

using namespace vnktest;

namespace {

using TList = std::vector<std::wstring>;

const LCID kEnglishUS = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
const LCID kGerman = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);

// Whether the key is in the file at all.
bool HasKey(const TOptions& Options, const std::wstring& Key) {
  return Options.GetOption(Key, L"\x01missing") != L"\x01missing";
}

TList StoredPathes(const TOptions& Options, const std::wstring& Prefix) {
  TScanPathes Pathes;
  Pathes.Load(Options, Prefix);
  return Pathes.Pathes();
}

struct TNotifyCount {
  int Count = 0;
  TScheduleNotify Notify() {
    return [this] { ++Count; };
  }
};

}  // namespace

TEST(ScanSettingsPage, WithoutOptionsIniEveryAreaExpressAndWholeComputer) {
  TTempDataFolder Data;
  ASSERT_FALSE(FileExists(TOptions::GetFileName()));
  TScanSettingsPage Page;
  Page.Scope.Mode = kModeDeep;  // what the controls showed before
  Page.Load(TOptions());
  for (bool Area : Page.Scope.Areas) EXPECT_TRUE(Area);
  EXPECT_EQ(Page.Scope.MaxFileSize, L"5");
  EXPECT_EQ(Page.Scope.Mode, kModeExpress);
  EXPECT_EQ(Page.Scope.Region, kRegionWholeComputer);
  EXPECT_FALSE(Page.RegionEnabled());
  EXPECT_FALSE(FileExists(TOptions::GetFileName()));  // loading writes nothing
}

TEST(ScanSettingsPage, StoredValuesAndThoseOutsideTheirButtons) {
  TTempDataFolder Data;
  TOptions Options;
  Options.SetOption(L"ScanMode", 2);
  Options.SetOption(ScopeAreaKey(kAreaCookies), false);
  Options.SetOption(L"MaxFileSize", L"40");
  TScanSettingsPage Page;
  Page.Load(Options);
  EXPECT_EQ(Page.Scope.Mode, kModeDeep);
  EXPECT_TRUE(Page.RegionEnabled());
  EXPECT_FALSE(Page.Scope.Areas[kAreaCookies]);
  EXPECT_EQ(Page.Scope.MaxFileSize, L"40");

  // A mode or region outside the buttons leaves them unchecked, and saving the page
  // writes neither key while the path list becomes empty.
  Options.SetOption(L"ScanMode", 0);
  Options.SetOption(L"ScanRegion", 7);
  Options.SetOption(L"ScanIncludePathesCount", 1);
  Options.SetOption(L"ScanIncludePath0", L"C:");
  Page.Load(Options);
  EXPECT_EQ(Page.Scope.Mode, kModeNone);
  EXPECT_EQ(Page.Scope.Region, kRegionNone);
  EXPECT_FALSE(Page.RegionEnabled());
  Page.Save(Options);
  EXPECT_EQ(Options.GetOption(L"ScanMode", -1), 0);
  EXPECT_EQ(Options.GetOption(L"ScanRegion", -1), 7);
  EXPECT_EQ(Options.GetOption(L"ScanIncludePathesCount", -1), 0);
}

// What a save stores for each region, in express mode too (the region buttons are only
// disabled there).
TEST(ScanSettingsPage, SaveStoresTheRegionsFolders) {
  TTempDataFolder Data;
  TList ReadyDrives;
  GetDrivesList(ReadyDrives);
  ASSERT_NE(std::find(ReadyDrives.begin(), ReadyDrives.end(), L"C:"), ReadyDrives.end());
  const std::wstring WindowsDrive = GetWindowsDir().substr(0, 2) + L"\\";
  ASSERT_EQ(WindowsDrive.size(), 3u);

  struct TCase {
    TScanRegion Region;
    TList Pathes, Excluded;
  };
  const TCase Cases[] = {
      {kRegionWholeComputer, ReadyDrives, {}},
      {kRegionWindowsDrive, {WindowsDrive}, {}},
      {kRegionCustomArea, {L"C:\\Data\\", L"d:\\b\\", L"D:\\C\\"}, {L"C:\\Data\\Old\\"}},
      {kRegionNone, {}, {}},
  };
  for (const TCase& C : Cases) {
    TOptions Options;
    TScanSettingsPage Page;
    Page.Scope.Mode = kModeExpress;
    Page.Scope.Region = C.Region;
    Page.Scope.CustomArea.Assign({L"D:\\C\\", L"C:\\Data\\", L"d:\\b\\"}, {L"C:\\Data\\Old\\"});
    Page.Scope.MaxFileSize = L" 7";
    Page.Save(Options);
    EXPECT_EQ(Options.GetOption(L"ScanMode", 0), 1);
    EXPECT_EQ(Options.GetOption(L"ScanRegion", 0), static_cast<int>(C.Region)) << C.Region;
    EXPECT_EQ(Options.GetOption(L"MaxFileSize", L"?"), L"7");
    EXPECT_EQ(StoredPathes(Options, L""), C.Pathes) << C.Region;
    TScanPathes Stored;
    Stored.Load(Options, L"");
    EXPECT_EQ(Stored.ExcludePathes(), C.Excluded) << C.Region;
    DeleteFileW(Options.FileName().c_str());
  }
  // Ready CD-ROM drives are never stored.
  TList AllDrives;
  GetAllDrivesList(AllDrives);
  for (const std::wstring& Drive : AllDrives) {
    if (GetDriveTypeW((Drive + L"\\").c_str()) == DRIVE_CDROM) {
      EXPECT_EQ(std::find(ReadyDrives.begin(), ReadyDrives.end(), Drive), ReadyDrives.end()) << Narrow(Drive);
    }
  }
  for (const std::wstring& Drive : ReadyDrives) EXPECT_EQ(Drive.size(), 2u) << Narrow(Drive);
}

TEST(ScanSettingsPage, KeysInTheirOrderAndAnEmptySize) {
  TTempDataFolder Data;
  TOptions Options;
  TScanSettingsPage Page;
  Page.Scope.Areas = {true, false, true, false, true, false, true};
  Page.Scope.MaxFileSize = L"";
  Page.Save(Options);
  EXPECT_TRUE(HasKey(Options, L"MaxFileSize"));
  EXPECT_EQ(Options.GetOption(L"MaxFileSize", L"?"), L"");
  // An empty size scans with the builder's own default.
  EXPECT_EQ(LoadScanSettings(Options, L"", ScanAreas())->MaxFileSize, 12);
  EXPECT_FALSE(HasKey(Options, AreaKey(&TScanSettings::AutorunInf)));  // no control of this page
  const std::string File = ReadFileBytes(Options.FileName());
  std::wstring Text(reinterpret_cast<const wchar_t*>(File.data()), File.size() / 2);
  // The area keys are the area table's (their stored names are pinned by the scan
  // settings' tests); here their order and values.
  auto Area = [&](TScopeArea A) { return ScopeAreaKey(A) + std::wstring(Page.Scope.Areas[A] ? L"=1" : L"=0"); };
  size_t Last = 0;
  for (const std::wstring& Key : {Area(kAreaFiles), std::wstring(L"MaxFileSize="), Area(kAreaRegistry),
                                  Area(kAreaProcesses), Area(kAreaCookies), Area(kAreaFolders), Area(kAreaNonMalicious),
                                  Area(kAreaHosts), std::wstring(L"ScanMode=1"), std::wstring(L"ScanRegion=1"),
                                  std::wstring(L"ScanIncludePathesCount=")}) {
    const size_t At = Text.find(Key);
    ASSERT_NE(At, std::wstring::npos) << Narrow(Key);
    EXPECT_GT(At, Last) << Narrow(Key);
    Last = At;
  }
}

// A size is taken when it is empty (the scans' default) or 1 to 999 megabytes, blanks
// around it aside; a save keeps the stored size in place of any other text.
TEST(ScanSettingsPage, SizesTakenAndRefused) {
  const struct {
    const wchar_t* Text;
    bool Taken;
  } Cases[] = {
      {L"", true},     {L" 7 ", true},  {L"1", true},    {L"999", true},  {L"012", true},
      {L"0", false},   {L"000", false}, {L"1000", false}, {L"-7", false}, {L"-7e", false},
      {L"7 7", false}, {L"1e2", false}, {L"+5", false},  {L"abc", false}, {L"\u0667", false},
  };
  for (const auto& C : Cases) {
    TTempDataFolder Data;
    TOptions Options;
    Options.SetOption(L"MaxFileSize", L"40");
    TScanSettingsPage Page;
    Page.Scope.MaxFileSize = C.Text;
    EXPECT_EQ(Page.Scope.MaxFileSizeTaken(), C.Taken) << Narrow(C.Text);
    Page.Save(Options);
    EXPECT_EQ(Options.GetOption(L"MaxFileSize", L"?"), C.Taken ? TrimControls(C.Text) : L"40") << Narrow(C.Text);
  }
}

// The custom area comes from the file only when the stored region is the custom area;
// otherwise the page keeps the one it has in memory.
TEST(ScanSettingsPage, CustomAreaLoadedOnlyForTheCustomRegion) {
  TTempDataFolder Data;
  TOptions Options;
  TScanSettingsPage Page;
  Page.Scope.Region = kRegionCustomArea;
  Page.Scope.CustomArea.Assign({L"D:\\Data\\"}, {L"D:\\Data\\Cache\\"});
  Page.Save(Options);

  TScanSettingsPage Other;
  Other.Scope.CustomArea.Assign({L"E:\\"}, {});
  Options.SetOption(L"ScanRegion", 1);
  Other.Load(Options);
  EXPECT_EQ(Other.Scope.CustomArea.IndexList(), TList{L"E:\\"});
  Options.SetOption(L"ScanRegion", 3);
  Other.Load(Options);
  EXPECT_EQ(Other.Scope.CustomArea.IndexList(), TList{L"D:\\Data\\"});
  EXPECT_EQ(Other.Scope.CustomArea.ExcludeList(), TList{L"D:\\Data\\Cache\\"});
}

// ---- schedules ----

TEST(Schedule, WeekdayListsOfRealLocalesAndTheStoredNumbers) {
  const TWeekDays US = TWeekDays::OfLocale(kEnglishUS), German = TWeekDays::OfLocale(kGerman);
  ASSERT_EQ(US.FirstDay, 6);
  ASSERT_EQ(German.FirstDay, 0);
  EXPECT_EQ(US.Items(), (TList{L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"}));
  EXPECT_EQ(German.Items(),
            (TList{L"Montag", L"Dienstag", L"Mittwoch", L"Donnerstag", L"Freitag", L"Samstag", L"Sonntag"}));

  struct TCase {
    const TWeekDays* Days;
    int Item;
    int Number;
  };
  const TCase Cases[] = {{&US, 0, 1}, {&US, 1, 2}, {&US, 6, 7}, {&German, 6, 1}, {&German, 0, 2}, {&German, 5, 7}};
  for (const TCase& C : Cases) {
    EXPECT_EQ(C.Days->NumberOfItem(C.Item), C.Number) << C.Days->FirstDay << " " << C.Item;
    EXPECT_EQ(C.Days->ItemOfNumber(C.Number), C.Item) << C.Days->FirstDay << " " << C.Number;
  }
  // Sunday chosen stores 1 in both, and 1 selects Sunday again in either order.
  for (const TWeekDays* Days : {&US, &German}) {
    TTempDataFolder Data;
    TOptions Options;
    TSchedulePlan Plan(L"Schedule", 14);
    Plan.PeriodChanged(*Days);
    Plan.Day = Days->FirstDay == 6 ? 0 : 6;
    Plan.Save(Options, *Days);
    EXPECT_EQ(Options.GetOption(L"ScheduleDay", 0), 1);
    TSchedulePlan Loaded(L"Schedule", 14);
    Loaded.Load(Options, *Days);
    EXPECT_EQ(Loaded.DayItems[Loaded.Day], Days->Names[6]);
  }

  // A first day the list cannot start with gives no list, and no day is stored.
  TWeekDays Odd = US;
  Odd.FirstDay = 7;
  EXPECT_TRUE(Odd.Items().empty());
  TTempDataFolder Data;
  TOptions Options;
  Options.SetOption(L"UpdateDay", 5);
  TSchedulePlan Plan(L"Update", 13);
  Plan.PeriodChanged(Odd);
  EXPECT_EQ(Plan.Day, -1);
  Plan.Save(Options, Odd);
  EXPECT_EQ(Options.GetOption(L"UpdateDay", 0), 5);
}

TEST(Schedule, StoredDaysPeriodsAndHoursReadBack) {
  const TWeekDays US = TWeekDays::OfLocale(kEnglishUS);
  struct TCase {
    int Period, Day, Time;
    int ExpectPeriod;
    const wchar_t* ExpectDay;  // nullptr: no selection
    int ExpectTime;
  };
  const TCase Cases[] = {
      {2, 31, 0, 2, L"31", 0},
      {2, 40, 23, 2, L"1", 23},
      {2, 0, 5, 2, L"1", 5},
      {1, 0, 14, 1, L"Sunday", 14},
      {1, 9, 14, 1, L"Sunday", 14},
      {1, 6, 14, 1, L"Friday", 14},
      {0, 3, 7, 0, nullptr, 7},
      {3, 3, 24, -1, nullptr, -1},  // outside the lists: nothing selected
      {-1, 3, -2, -1, nullptr, -1},
  };
  for (const TCase& C : Cases) {
    TTempDataFolder Data;
    TOptions Options;
    Options.SetOption(L"SchedulePeriod", C.Period);
    Options.SetOption(L"ScheduleDay", C.Day);
    Options.SetOption(L"ScheduleTime", C.Time);
    TSchedulePlan Plan(L"Schedule", 14);
    Plan.Load(Options, US);
    EXPECT_EQ(Plan.Period, C.ExpectPeriod) << C.Period;
    if (C.ExpectDay) {
      ASSERT_GE(Plan.Day, 0) << C.Period << " " << C.Day;
      EXPECT_EQ(Plan.DayItems[Plan.Day], C.ExpectDay) << C.Period << " " << C.Day;
    } else {
      EXPECT_EQ(Plan.Day, -1) << C.Period << " " << C.Day;
    }
    EXPECT_EQ(Plan.Time, C.ExpectTime) << C.Time;

    // Saved unchanged: a list without selection stores -1, and a day only for a period.
    Options.SetOption(L"ScheduleDay", L"kept");
    Plan.Save(Options, US);
    EXPECT_EQ(Options.GetOption(L"SchedulePeriod", 99), C.ExpectPeriod);
    EXPECT_EQ(Options.GetOption(L"ScheduleTime", 99), C.ExpectTime);
    const std::wstring Day = Options.GetOption(L"ScheduleDay", L"?");
    if (C.ExpectPeriod == 0)
      EXPECT_EQ(Day, L"");
    else if (C.ExpectPeriod < 0)
      EXPECT_EQ(Day, L"kept");
    else
      EXPECT_NE(Day, L"kept");
  }
}

TEST(Schedule, HoursInTheLocalesShortTimeFormat) {
  const TList US = HourItems(kEnglishUS), German = HourItems(kGerman);
  ASSERT_EQ(US.size(), 24u);
  ASSERT_EQ(German.size(), 24u);
  EXPECT_EQ(US[0], L"12:00 AM");
  EXPECT_EQ(US[14], L"2:00 PM");
  EXPECT_EQ(German[0], L"00:00");
  EXPECT_EQ(German[14], L"14:00");
}

// ---- scan schedule page ----

TEST(ScanSchedulePage, WithoutOptionsIniAScheduleThatTheServiceDoesNotRunYet) {
  TTempDataFolder Data;
  TNotifyCount Notes;
  TScanSchedulePage Page(Notes.Notify(), TWeekDays::OfLocale(kEnglishUS));
  Page.Load(TOptions());
  EXPECT_TRUE(Page.Schedule);
  EXPECT_EQ(Page.Plan.Period, kPeriodWeekly);
  ASSERT_GE(Page.Plan.Day, 0);
  EXPECT_EQ(Page.Plan.DayItems[Page.Plan.Day], L"Monday");
  EXPECT_EQ(Page.Plan.Time, 14);
  for (bool Area : Page.Scope.Areas) EXPECT_TRUE(Area);
  EXPECT_EQ(Page.Scope.MaxFileSize, L"5");
  EXPECT_EQ(Page.Scope.Mode, kModeExpress);
  EXPECT_EQ(Page.Scope.Region, kRegionWholeComputer);
  EXPECT_TRUE(Page.ControlsEnabled());
  EXPECT_TRUE(Page.Plan.DayEnabled);
  EXPECT_FALSE(Page.RegionButtonsEnabled());
  EXPECT_FALSE(Page.RegionGroupEnabled);
  EXPECT_EQ(Notes.Count, 0);  // loading tells the service nothing
  // The service reads its own default, off, until the page is saved.
  EXPECT_FALSE(TOptions().GetOption(L"Schedule", false));
}

TEST(ScanSchedulePage, EnableRulesOfTheCheckBoxAndTheMode) {
  TTempDataFolder Data;
  TScanSchedulePage Page(nullptr, TWeekDays::OfLocale(kEnglishUS));
  Page.Load(TOptions());
  Page.Scope.Mode = kModeDeep;
  Page.ModeClicked();
  EXPECT_TRUE(Page.Edited);
  EXPECT_TRUE(Page.RegionButtonsEnabled());
  EXPECT_TRUE(Page.RegionGroupEnabled);

  Page.Schedule = false;
  Page.ScheduleClicked();
  EXPECT_FALSE(Page.ControlsEnabled());
  EXPECT_FALSE(Page.Plan.DayEnabled);
  EXPECT_FALSE(Page.RegionButtonsEnabled());
  Page.Schedule = true;
  Page.ScheduleClicked();
  EXPECT_TRUE(Page.ControlsEnabled());
  EXPECT_TRUE(Page.RegionButtonsEnabled());

  // Daily: the day list is emptied and disabled; the check box turns it on again.
  Page.Plan.Period = kPeriodDaily;
  Page.Edited = false;
  Page.PeriodChanged();
  EXPECT_TRUE(Page.Edited);
  EXPECT_TRUE(Page.Plan.DayItems.empty());
  EXPECT_FALSE(Page.Plan.DayEnabled);
  Page.Schedule = false;
  Page.ScheduleClicked();
  Page.Schedule = true;
  Page.ScheduleClicked();
  EXPECT_TRUE(Page.Plan.DayEnabled);

  // Stored off with a deep scan: nothing of the region can be used.
  TOptions Options;
  Options.SetOption(L"Schedule", false);
  Options.SetOption(L"ScheduleScanMode", 2);
  Page.Load(Options);
  EXPECT_FALSE(Page.ControlsEnabled());
  EXPECT_FALSE(Page.Plan.DayEnabled);
  EXPECT_FALSE(Page.RegionButtonsEnabled());
  EXPECT_FALSE(Page.RegionGroupEnabled);
  // A stored mode outside the buttons leaves them as they were.
  Options.SetOption(L"ScheduleScanMode", 9);
  Page.Scope.Mode = kModeExpress;
  Page.Load(Options);
  EXPECT_EQ(Page.Scope.Mode, kModeExpress);
}

// Saved with the schedule off, the page still writes every key from its controls; a
// scheduled scan then uses what the page saved, and the service is told once per save.
TEST(ScanSchedulePage, SaveWritesEveryKeyAndNotifiesOnce) {
  TTempDataFolder Data;
  TNotifyCount Notes;
  TScanSchedulePage Page(Notes.Notify(), TWeekDays::OfLocale(kGerman));
  TOptions Options;
  Page.Load(Options);
  Page.Schedule = false;
  Page.ScheduleClicked();
  Page.Plan.Period = kPeriodMonthly;
  Page.PeriodChanged();
  Page.Plan.Day = 30;
  Page.Plan.Time = 3;
  Page.Scope.Areas[kAreaProcesses] = false;
  Page.Scope.MaxFileSize = L"20 ";
  Page.Scope.Mode = kModeDeep;
  Page.Scope.Region = kRegionCustomArea;
  Page.Scope.CustomArea.Assign({Data.Path()}, {Data.Path() + L"skip\\"});
  Page.Save(Options);
  EXPECT_EQ(Notes.Count, 1);
  EXPECT_FALSE(Options.GetOption(L"Schedule", true));
  EXPECT_EQ(Options.GetOption(L"SchedulePeriod", 0), 2);
  EXPECT_EQ(Options.GetOption(L"ScheduleDay", 0), 31);
  EXPECT_EQ(Options.GetOption(L"ScheduleTime", 0), 3);
  EXPECT_EQ(Options.GetOption(L"ScheduleMaxFileSize", L"?"), L"20");
  EXPECT_EQ(Options.GetOption(L"ScheduleScanRegion", 0), 3);
  // The user's own scan keys are another page's.
  EXPECT_FALSE(HasKey(Options, L"ScanMode"));
  EXPECT_FALSE(HasKey(Options, L"ScanIncludePathesCount"));

  auto Settings = LoadScanSettings(Options, L"Schedule", ScanAreas());
  EXPECT_EQ(Settings->scanType, L"deep");
  EXPECT_FALSE(Settings->Processes);
  EXPECT_EQ(Settings->MaxFileSize, 20);
  ASSERT_EQ(Settings->Pathes.size(), 1u);
  EXPECT_EQ(Settings->Pathes[0].Path, Data.Path());
  EXPECT_EQ(Settings->ExcludePathes, TList{Data.Path() + L"skip\\"});

  // Unchanged saves notify all the same; loading again does not.
  Page.Save(Options);
  Page.Load(Options);
  Page.Save(Options);
  EXPECT_EQ(Notes.Count, 3);
}

// ---- database update settings page ----

TEST(UpdateSettingsPage, DefaultsEnableRulesAndOneNotificationPerSave) {
  TTempDataFolder Data;
  TNotifyCount Notes;
  TUpdateSettingsPage Page(Notes.Notify(), TWeekDays::OfLocale(kEnglishUS));
  TOptions Options;
  Page.Load(Options, L"Never");
  EXPECT_EQ(Page.LastUpdate, L"Never");
  EXPECT_EQ(Page.RemindPeriod, 2);
  EXPECT_FALSE(Page.RemindEnabled());
  EXPECT_TRUE(Page.Schedule);
  EXPECT_TRUE(Page.ScheduleListsEnabled());
  EXPECT_EQ(Page.Plan.Period, kPeriodWeekly);
  EXPECT_EQ(Page.Plan.DayItems[Page.Plan.Day], L"Monday");
  EXPECT_EQ(Page.Plan.Time, 13);

  Page.Schedule = false;
  Page.ScheduleClicked();
  EXPECT_TRUE(Page.Edited);
  EXPECT_TRUE(Page.RemindEnabled());
  EXPECT_FALSE(Page.ScheduleListsEnabled());
  EXPECT_FALSE(Page.Plan.DayEnabled);
  Page.RemindPeriod = 9;
  Page.Save(Options);
  EXPECT_EQ(Notes.Count, 1);
  EXPECT_EQ(Options.GetOption(L"UpdateRemindPeriod", 0), 9);
  EXPECT_FALSE(Options.GetOption(L"UpdateSchedule", true));
  EXPECT_EQ(Options.GetOption(L"UpdatePeriod", 0), 1);
  EXPECT_EQ(Options.GetOption(L"UpdateDay", 0), 2);
  EXPECT_EQ(Options.GetOption(L"UpdateTime", 0), 13);

  // Loaded with scheduled updates off and a weekly period: the day list is disabled.
  TUpdateSettingsPage Again(Notes.Notify(), TWeekDays::OfLocale(kEnglishUS));
  Options.SetOption(L"UpdateRemindPeriod", 12);
  Options.SetOption(L"LastUpdate", 41640.5);  // 1 January 2014, noon
  Again.Load(Options, L"Never");
  EXPECT_EQ(Again.Plan.Period, kPeriodWeekly);
  EXPECT_FALSE(Again.Plan.DayEnabled);
  EXPECT_TRUE(Again.RemindEnabled());
  EXPECT_EQ(Again.RemindPeriod, -1);
  EXPECT_NE(Again.LastUpdate, L"Never");
  EXPECT_NE(Again.LastUpdate.find(L"2014"), std::wstring::npos) << Narrow(Again.LastUpdate);
  Again.Save(Options);
  EXPECT_EQ(Notes.Count, 2);
  EXPECT_EQ(Options.GetOption(L"UpdateRemindPeriod", 0), -1);
}
