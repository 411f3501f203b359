#include <gtest/gtest.h>

#include "base/Options.h"
#include "TestSupport.h"

using namespace vnktest;

namespace {

class OptionsTest : public ::testing::Test {
protected:
  void Raw(const wchar_t* Key, const wchar_t* Value) {
    WritePrivateProfileStringW(L"Options", Key, Value, TOptions::GetFileName().c_str());
  }
  TTempDataFolder Data;
};

TEST_F(OptionsTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  TOptions O;
  EXPECT_EQ(O.FileName(), Data.Path() + L"options.ini");
  EXPECT_TRUE(O.GetOption(L"ScanFiles", true));
  EXPECT_EQ(O.GetOption(L"MaxFileSize", 12), 12);
  EXPECT_EQ(O.GetOption(L"MaxFileSize", L"5"), L"5");
  EXPECT_EQ(O.GetOption(L"LastScan", TDateTime(0)), 0);
  EXPECT_FALSE(FileExists(O.FileName()));
  O.DeleteKey(L"Nothing");  // no file: no error, nothing created
  EXPECT_FALSE(FileExists(O.FileName()));

  O.SetOption(L"FirstRun", false);
  std::string Bytes = ReadFileBytes(O.FileName());
  ASSERT_GE(Bytes.size(), 2u);
  EXPECT_EQ(Bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << "a new file is UTF-16 with a byte-order mark";
  EXPECT_FALSE(TOptions().GetOption(L"FirstRun", true));
}

TEST_F(OptionsTest, TypedReadsOfStoredTexts) {
  struct {
    const wchar_t* Stored;  // nullptr: key missing
    int AsInt;              // read with default 12
    bool AsBool;            // read with default true
    const wchar_t* AsText;  // read with default "5"
  } Cases[] = {
      {nullptr, 12, true, L"5"},
      {L"", 12, true, L""},
      {L"7", 7, true, L"7"},
      {L"0", 0, false, L"0"},
      {L"2", 2, true, L"2"},
      {L"-1", -1, true, L"-1"},
      {L"0x1F", 31, true, L"0x1F"},
      {L"0XfF", 255, true, L"0XfF"},
      {L"abc", 12, true, L"abc"},
      {L"true", 12, true, L"true"},
      {L"12abc", 12, true, L"12abc"},
      {L"2147483647", 2147483647, true, L"2147483647"},
      {L"2147483648", 12, true, L"2147483648"},
      {L"-2147483648", INT32_MIN, true, L"-2147483648"},
      {L"99999999999", 12, true, L"99999999999"},
      {L"0x", 12, true, L"0x"},
  };
  TOptions O;
  for (auto& C : Cases) {
    Raw(L"Key", C.Stored);
    const std::string What = C.Stored ? Narrow(C.Stored) : "(missing)";
    EXPECT_EQ(O.GetOption(L"Key", 12), C.AsInt) << What;
    EXPECT_EQ(O.GetOption(L"key", true), C.AsBool) << What;
    EXPECT_EQ(O.GetOption(L"KEY", L"5"), C.AsText) << What;
  }
  Raw(L"Key", L"0");
  EXPECT_FALSE(O.GetOption(L"Key", true));
  Raw(L"Key", L"yes");
  EXPECT_FALSE(O.GetOption(L"Key", false));
}

TEST_F(OptionsTest, DatesReadBackWhateverTheDecimalSeparator) {
  struct {
    const wchar_t* Stored;
    double Expected;
  } Cases[] = {
      {L"1.25", 1.25},     {L"1,25", 1.25},   {L"41275.5", 41275.5}, {L"41275,5", 41275.5},
      {L"-2.75", -2.75},   {L"3", 3.0},       {L"abc", 9.0},         {L"1.2.3", 9.0},
      {L"1,2.3", 9.0},     {L"", 9.0},
  };
  TOptions O;
  for (auto& C : Cases) {
    Raw(L"LastScan", C.Stored);
    EXPECT_DOUBLE_EQ(O.GetOption(L"LastScan", TDateTime(9)), C.Expected) << Narrow(C.Stored);
  }
  O.SetOption(L"LastScan", TDateTime(41275.123456789));
  EXPECT_NEAR(O.GetOption(L"LastScan", TDateTime(0)), 41275.123456789, 1e-9);
}

TEST_F(OptionsTest, DateTimeText) {
  TOptions O;
  EXPECT_EQ(O.GetDateTimeStr(L"LastScan", L"Never"), L"Never");
  Raw(L"LastScan", L"0");
  EXPECT_EQ(O.GetDateTimeStr(L"LastScan", L"Never"), L"Never");
  Raw(L"LastScan", L"garbage");
  EXPECT_EQ(O.GetDateTimeStr(L"LastScan", L"Never"), L"Never");

  SYSTEMTIME Midnight = {2014, 3, 0, 5};
  wchar_t Date[128];
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &Midnight, nullptr, Date, 128, nullptr);
  O.SetOption(L"LastScan", SystemTimeToDateTime(Midnight));
  EXPECT_EQ(O.GetDateTimeStr(L"LastScan", L"Never"), Date) << "midnight shows the date alone";

  SYSTEMTIME Later = Midnight;
  Later.wHour = 9, Later.wMinute = 7, Later.wSecond = 2;
  O.SetOption(L"LastScan", SystemTimeToDateTime(Later));
  std::wstring Text = O.GetDateTimeStr(L"LastScan", L"Never");
  EXPECT_EQ(Text.rfind(std::wstring(Date) + L" ", 0), 0u) << Narrow(Text);
  EXPECT_GT(Text.size(), wcslen(Date) + 1);
}

TEST_F(OptionsTest, DateTimeConversionRoundTrips) {
  EXPECT_DOUBLE_EQ(SystemTimeToDateTime({1899, 12, 0, 31, 6}), 1.25);
  SYSTEMTIME T = {2013, 11, 0, 21, 14, 3, 7, 9}, Back;
  ASSERT_TRUE(DateTimeToSystemTime(SystemTimeToDateTime(T), Back));
  EXPECT_EQ(Back.wYear, 2013);
  EXPECT_EQ(Back.wMonth, 11);
  EXPECT_EQ(Back.wDay, 21);
  EXPECT_EQ(Back.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(Back.wHour, 14);
  EXPECT_EQ(Back.wMinute, 3);
  EXPECT_EQ(Back.wSecond, 7);
  EXPECT_EQ(Back.wMilliseconds, 9);
}

TEST_F(OptionsTest, WritesAndNonAnsiRoundTrip) {
  TOptions O;
  const std::wstring Path = L"C:\\Données\\Пути\\日本語";
  O.SetOption(L"ScanIncludePath0", Path);
  O.SetOption(L"ScanMode", 2);
  O.SetOption(L"Schedule", true);
  O.SetOption(L"ScheduleDay", L"");
  TOptions Other;  // a second object sees the writes at once
  EXPECT_EQ(Other.GetOption(L"ScanIncludePath0", L""), Path);
  EXPECT_EQ(Other.GetOption(L"ScanMode", 1), 2);
  EXPECT_TRUE(Other.GetOption(L"Schedule", false));
  EXPECT_EQ(Other.GetOption(L"ScheduleDay", 2), 2) << "an empty day reads as the default";
  Other.DeleteKey(L"ScanMode");
  EXPECT_EQ(O.GetOption(L"ScanMode", 1), 1);

  O.SetOption(L"Long", std::wstring(3000, L'x'));
  EXPECT_EQ(O.GetOption(L"Long", L"").size(), 2047u);
}

TEST_F(OptionsTest, ExistingAnsiFileStillWorks) {
  WriteFileBytes(TOptions::GetFileName(), "[Options]\r\nScanMode=2\r\nMaxFileSize=abc\r\n");
  TOptions O;
  EXPECT_EQ(O.GetOption(L"ScanMode", 1), 2);
  EXPECT_EQ(O.GetOption(L"MaxFileSize", 12), 12);
  EXPECT_EQ(O.GetOption(L"MaxFileSize", L"5"), L"abc");
  O.SetOption(L"ScanRegion", 3);
  EXPECT_EQ(TOptions().GetOption(L"ScanRegion", 1), 3);
  EXPECT_EQ(TOptions().GetOption(L"ScanMode", 1), 2);
}

TEST_F(OptionsTest, UnwritableFileDropsTheWrite) {
  TOptions O(Data.Path() + L"missing-folder\\options.ini");
  O.SetOption(L"ScanMode", 2);
  EXPECT_EQ(O.GetOption(L"ScanMode", 1), 1);
}

}  // namespace
