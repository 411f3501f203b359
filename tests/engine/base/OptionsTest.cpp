/*
 * Checks TOptions, which keeps settings in the [Options] section of an INI file, against the
 * profile functions of Windows: both must read the same value from the same bytes. A TOptions made
 * without a path uses options.ini in the fixture's temporary data folder, so the objects of a test
 * share one file and see each other's saves. Tests prepare and compare the file as raw bytes where
 * encoding, order or untouched lines matter. Refused and failed saves are recognised by their log
 * lines, so the log is on during each test. The later tests cover the reuse of what was read,
 * grouped saves and writers competing for one file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/CodePage.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/WholeFile.h"
#include "TestSupport.h"
#include "win/Handle.h"
#include "win/Mutex.h"

using namespace vnktest;

namespace {

class OptionsTest : public ::testing::Test {
protected:
  // The members are constructed before SetUp runs, so the data folder that takes the log already
  // exists.
  void SetUp() override { InitLog(true); }
  void TearDown() override { InitLog(false); }
  // Writes past TOptions, with the system's own function, so a test decides what is stored. A null
  // Value deletes the key.
  void Raw(const wchar_t* Key, const wchar_t* Value) {
    WritePrivateProfileStringW(L"Options", Key, Value, TOptions::GetFileName().c_str());
  }
  // What the system's own reader reads: earlier versions and other programs read so.
  static std::wstring SystemRead(const std::wstring& File, const wchar_t* Key) {
    // Room for 2047 characters and the terminator, so longer values come back cut. The default
    // begins with a control character to tell a missing key from an empty value.
    wchar_t Buffer[2048];
    const DWORD Length = GetPrivateProfileStringW(L"Options", Key, L"\x01missing", Buffer, 2048, File.c_str());
    return std::wstring(Buffer, Length);
  }
  // Counts lines, not occurrences: a line holding Text twice adds one.
  size_t LogCount(const std::string& Text) {
    size_t Count = 0;
    for (const std::string& Line : SplitLines(ReadFileBytes(GetLogFileName())))
      Count += Line.find(Text) != std::string::npos;
    return Count;
  }
  // A file of its own for each case: the system's reader keeps what it read of a file.
  std::wstring NewFile() { return Data.Path() + L"options" + std::to_wstring(++Files) + L".ini"; }

  TTempDataFolder Data;
  int Files = 0;
};

// U+0416 becomes 04 16 with BigEndian and 16 04 without, each after the matching byte-order mark.
std::string Utf16(const std::wstring& Text, bool BigEndian) {
  std::string Bytes(BigEndian ? "\xFE\xFF" : "\xFF\xFE");
  for (wchar_t C : Text) {
    const char Hi = static_cast<char>(C >> 8), Lo = static_cast<char>(C & 0xFF);
    Bytes += BigEndian ? Hi : Lo;
    Bytes += BigEndian ? Lo : Hi;
  }
  return Bytes;
}


TEST_F(OptionsTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  TOptions O;
  EXPECT_EQ(O.FileName(), Data.Path() + L"options.ini");
  EXPECT_TRUE(O.GetOption(L"ScanFiles", true));
  EXPECT_EQ(O.GetOption(L"MaxFileSize", 12), 12);
  EXPECT_EQ(O.GetOption(L"MaxFileSize", L"5"), L"5");
  // The type of the default picks the overload: a plain 0 would read an integer, TDateTime(0)
  // reads a date.
  EXPECT_EQ(O.GetOption(L"LastScan", TDateTime(0)), 0);
  EXPECT_FALSE(FileExists(O.FileName()));
  O.DeleteKey(L"Nothing");  // no file: no error, nothing created
  EXPECT_FALSE(FileExists(O.FileName()));

  O.SetOption(L"FirstRun", false);
  std::string Bytes = ReadFileBytes(O.FileName());
  ASSERT_GE(Bytes.size(), 2u);
  EXPECT_EQ(Bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << "a new file is UTF-16 with a byte-order mark";
  // The default is the opposite of what was saved, so false can only come from the file.
  EXPECT_FALSE(TOptions().GetOption(L"FirstRun", true));
}

TEST_F(OptionsTest, TypedReadsOfStoredTexts) {
  // A number must fill the whole text, in decimal or as 0x with digits, and fit 32 bits:
  // 2147483648 is one too many and gives the default 12, as do 12abc and a bare 0x. As a bool, a
  // number is true unless it is 0, and anything else gives the default. An empty value is a
  // default to numbers and bools, but as text it is the empty text, not "5".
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
    // The three reads spell the key in different letter cases and must find the same line.
    EXPECT_EQ(O.GetOption(L"key", true), C.AsBool) << What;
    EXPECT_EQ(O.GetOption(L"KEY", L"5"), C.AsText) << What;
  }
  Raw(L"Key", L"0");
  EXPECT_FALSE(O.GetOption(L"Key", true));
  // With true as the default, the table can't tell a default from a nonzero number. Read with
  // false, a word proves to give the default.
  Raw(L"Key", L"yes");
  EXPECT_FALSE(O.GetOption(L"Key", false));
}

TEST_F(OptionsTest, DatesReadBackWhateverTheDecimalSeparator) {
  // Point and comma both serve as decimal separator, but one at most: 1.2.3 and 1,2.3 are no
  // numbers and give the default 9.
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
  // A billionth of a day is about 0.09 milliseconds, so a saved time keeps its milliseconds.
  EXPECT_NEAR(O.GetOption(L"LastScan", TDateTime(0)), 41275.123456789, 1e-9);
}

TEST_F(OptionsTest, DateTimeText) {
  TOptions O;
  EXPECT_EQ(O.GetDateTimeStr(L"LastScan", L"Never"), L"Never");
  // A stored 0 means no date, just like a missing key or a text that is no number.
  Raw(L"LastScan", L"0");
  EXPECT_EQ(O.GetDateTimeStr(L"LastScan", L"Never"), L"Never");
  Raw(L"LastScan", L"garbage");
  EXPECT_EQ(O.GetDateTimeStr(L"LastScan", L"Never"), L"Never");

  // The fields run year, month, day of week, day: this is 5 March 2014, with the time left at
  // zero.
  SYSTEMTIME Midnight = {2014, 3, 0, 5};
  wchar_t Date[128];
  // Windows formats the expected date with the same user settings, so the test holds under any
  // regional format.
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &Midnight, nullptr, Date, 128, nullptr);
  O.SetOption(L"LastScan", SystemTimeToDateTime(Midnight));
  EXPECT_EQ(O.GetDateTimeStr(L"LastScan", L"Never"), Date) << "midnight shows the date alone";

  SYSTEMTIME Later = Midnight;
  Later.wHour = 9, Later.wMinute = 7, Later.wSecond = 2;
  O.SetOption(L"LastScan", SystemTimeToDateTime(Later));
  std::wstring Text = O.GetDateTimeStr(L"LastScan", L"Never");
  // The text must begin with the date and a blank. How the time looks depends on the user's
  // settings, so the next check asks just that something follows.
  EXPECT_EQ(Text.rfind(std::wstring(Date) + L" ", 0), 0u) << Narrow(Text);
  EXPECT_GT(Text.size(), wcslen(Date) + 1);
}

TEST_F(OptionsTest, DateTimeConversionRoundTrips) {
  // Day 0 is 30 December 1899, so the 31st is day 1, and 6 o'clock adds a quarter of a day: 1.25.
  EXPECT_DOUBLE_EQ(SystemTimeToDateTime({1899, 12, 0, 31, 6}), 1.25);
  // The day of week goes in as 0 and must come back as 4: it is worked out from the date, not
  // carried along.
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

  // Of the 3000 characters 2047 are read, the same limit as a reader with a buffer of 2048 that
  // includes the terminator.
  O.SetOption(L"Long", std::wstring(3000, L'x'));
  EXPECT_EQ(O.GetOption(L"Long", L"").size(), 2047u);
}

TEST_F(OptionsTest, ExistingAnsiFileStillWorks) {
  // Without a byte-order mark the bytes count as ANSI. Adding a key to such a file must leave its
  // other keys readable.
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
  // The folder doesn't exist, so the 2 was not stored and the read falls back to its default 1.
  EXPECT_EQ(O.GetOption(L"ScanMode", 1), 1);
}

// Files as other programs, earlier versions or a hand edit leave them: every key reads
// as the system's own reader reads it.
TEST_F(OptionsTest, ReadsEveryFileAsTheSystemsReaderDoes) {
  const std::string Ansi = "[Options]\r\nA=caf\xE9\r\n";
  // Blanks, tabs and the end-of-file mark 1A are trimmed at the ends, then one pair of equal
  // quotation marks is taken off; a lone or mixed mark stays. The first line of a name decides,
  // even without an equals sign, and so does the first section of a name. The ANSI case computes
  // what it expects, because the meaning of byte E9 depends on the system's code page.
  struct {
    const char* What;
    std::string Bytes;
    const wchar_t* Key;
    std::wstring Expected;  // "\x01missing": no value
  } Cases[] = {
      {"blanks around", "[Options]\r\n  ScanMode =  2  \r\n", L"ScanMode", L"2"},
      {"tabs and the end-of-file mark", "[Options]\r\n\tScanMode\t=\t3\x1A\r\n", L"ScanMode", L"3"},
      {"in quotation marks", "[Options]\r\nA=\"  x  \"\r\n", L"A", L"  x  "},
      {"in single quotation marks", "[Options]\r\nA='y'\r\n", L"A", L"y"},
      {"one quotation mark", "[Options]\r\nA=\"y\r\n", L"A", L"\"y"},
      {"a quotation mark alone", "[Options]\r\nA=\"\r\n", L"A", L"\""},
      {"marks of two kinds", "[Options]\r\nA=\"y'\r\n", L"A", L"\"y'"},
      {"equals signs in the value", "[Options]\r\nA=b=c\r\n", L"A", L"b=c"},
      {"the first of two lines", "[Options]\r\nA=1\r\nA=2\r\n", L"A", L"1"},
      {"a line without equals sign first", "[Options]\r\nA\r\nA=2\r\n", L"A", L"\x01missing"},
      {"an empty value", "[Options]\r\nA=\r\n", L"A", L""},
      {"the key in other letters", "[Options]\r\nscanmode=4\r\n", L"ScanMode", L"4"},
      {"the section in other letters", "[OPTIONS]\r\nA=5\r\n", L"A", L"5"},
      {"blanks inside the brackets", "[ Options ]\r\nA=5\r\n", L"A", L"5"},
      {"text after the brackets", "[Options] x\r\nA=5\r\n", L"A", L"5"},
      {"only the first section of the name",
       "[Options]\r\nA=1\r\n[Other]\r\nB=2\r\n[Options]\r\nB=3\r\n", L"B", L"\x01missing"},
      {"another section's key", "[Other]\r\nA=1\r\n", L"A", L"\x01missing"},
      {"before every section", "A=1\r\n[Options]\r\n", L"A", L"\x01missing"},
      {"lines ending in LF", "[Options]\nA=1\nB=2", L"B", L"2"},
      {"a CR alone ends a line", "[Options]\r\nA=1\rB=2\r\n", L"B", L"2"},
      {"a no-break space is no blank", "\xEF\xBB\xBF[Options]\r\nA=x\xC2\xA0\r\n", L"A", L"x\x00A0"},
      {"a comment line", "[Options]\r\n;A=1\r\nA=2\r\n", L"A", L"2"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[Options]\r\nA=\xC3\xA9\xD0\x96\r\n", L"A", L"\x00E9\x0416"},
      {"UTF-16LE", Utf16(L"[Options]\r\nA=\x0416\x65E5\r\n", false), L"A", L"\x0416\x65E5"},
      {"UTF-16BE", Utf16(L"[Options]\r\nA=\x0416\x65E5\r\n", true), L"A", L"\x0416\x65E5"},
      {"ANSI", Ansi, L"A", FromCodePage("caf\xE9", CP_ACP)},
      {"a long value", "[Options]\r\nA=" + std::string(3000, 'x') + "\r\n", L"A", std::wstring(2047, L'x')},
  };
  for (const auto& C : Cases) {
    const std::wstring File = NewFile();
    WriteFileBytes(File, C.Bytes);
    // The system's reader is checked first, so the expected value is proven to be what Windows
    // reads before TOptions is held to it.
    EXPECT_EQ(SystemRead(File, C.Key), C.Expected) << C.What << ": the system reads so";
    EXPECT_EQ(TOptions(File).GetOption(C.Key, L"\x01missing"), C.Expected) << C.What;
  }
}

// What is saved reads back as it was given, through the system's reader too; what no
// line of the file can hold is not saved at all.
TEST_F(OptionsTest, EverySavedValueReadsBackAsGiven) {
  // Readers trim blanks and take off one pair of quotation marks. So a value with blanks at its
  // ends, or one that has a pair itself, reads back whole only if the save puts another pair
  // around it.
  const std::wstring Values[] = {
      L"",      L"plain",  L"  leading",  L"trailing  ", L"\tboth\t", L"\"quoted\"", L"'single'", L"\"",  L"'",
      L"a\"",   L"\"a",    L"\"a'",       L"x=y",        L"[Other]",  L";x",         L"\x00E9\x00FC", L"\x1A",
      L"\x041F\x0443\x0442\x0438 \x65E5\x672C", L"C:\\Program Files\\",
  };
  const std::wstring File = NewFile();
  TOptions Options(File);
  for (const std::wstring& Value : Values) {
    Options.SetOption(L"Key", Value);
    EXPECT_EQ(Options.GetOption(L"Key", L"\x01missing"), Value) << Narrow(Value);
    EXPECT_EQ(SystemRead(File, L"Key"), Value) << Narrow(Value) << ": the system reads so";
  }
  Options.SetOption(L"Key", L"kept");
  // A line break would end the value early: the first of these would plant a line ScanMode=9 of
  // its own, which the check below looks for. A CR alone ends a line as well.
  for (const wchar_t* Broken : {L"a\r\nScanMode=9", L"a\nb", L"a\rb"}) {
    Options.SetOption(L"Key", Broken);
    EXPECT_EQ(Options.GetOption(L"Key", L""), L"kept") << Narrow(Broken);
  }
  // None of these names could be found again: the first would split at its equals sign into the
  // key Bad, the second would lose its blank, and the last two would read as a comment and a
  // section.
  for (const wchar_t* Name : {L"Bad=Name", L" Padded", L";Comment", L"[Section]"}) Options.SetOption(Name, L"1");
  EXPECT_EQ(SystemRead(File, L"ScanMode"), L"\x01missing");
  EXPECT_EQ(SystemRead(File, L"Bad"), L"\x01missing");
  // Three values with line breaks and four names make seven refusals.
  EXPECT_EQ(LogCount("cannot stand in"), 7u) << "each refusal is logged";
}

// A save changes its one line: other sections, comments, blank lines, the order and
// the spelling of names stay as they were.
TEST_F(OptionsTest, ASaveChangesOnlyItsLine) {
  const std::wstring File = NewFile();
  WriteFileBytes(File,
                 "; the scanner's settings\r\n[Other]\r\nX = 1\r\n\r\n[Options]\r\n  scanmode = 1 \r\nSchedule=1\r\n"
                 "\r\n[Last]\nY=2");
  TOptions Options(File);
  // The line keeps its spelling scanmode but loses the blanks around name and value, as it is
  // written anew.
  Options.SetOption(L"ScanMode", 2);
  // A new key goes behind the last entry of the section, before the blank line that sets off the
  // next one.
  Options.SetOption(L"ScanRegion", 3);
  Options.DeleteKey(L"Schedule");
  Options.DeleteKey(L"Y");  // of another section: stays
  EXPECT_EQ(ReadFileBytes(File),
            "; the scanner's settings\r\n[Other]\r\nX = 1\r\n\r\n[Options]\r\nscanmode=2\r\nScanRegion=3\r\n"
            "\r\n[Last]\nY=2");

  // A file without the section gets it at its end.
  const std::wstring Other = NewFile();
  // The last line has no line end, so the save must add one first, or the section name would run
  // on behind X=1.
  WriteFileBytes(Other, "[Other]\r\nX=1");
  TOptions(Other).SetOption(L"ScanMode", 2);
  EXPECT_EQ(ReadFileBytes(Other), "[Other]\r\nX=1\r\n[Options]\r\nScanMode=2\r\n");

  // Deleting a key deletes every line of it, so no later one shows through.
  const std::wstring Twice = NewFile();
  // Names match whatever their letter case, so a=3 is a line of the key A too and must go with it.
  WriteFileBytes(Twice, "[Options]\r\nA=1\r\nB=2\r\na=3\r\n");
  TOptions(Twice).DeleteKey(L"A");
  EXPECT_EQ(ReadFileBytes(Twice), "[Options]\r\nB=2\r\n");
}

// A file keeps its encoding; an ANSI one takes a character its code page lacks by
// becoming UTF-16LE, where every value it held reads as before.
TEST_F(OptionsTest, AFileKeepsItsEncodingAndNoCharacterIsLost) {
  const std::wstring Foreign = L"C:\\\x041F\x0443\x0442\x0438\\\x65E5\x672C";
  // Some ANSI code pages can hold Cyrillic and Japanese, UTF-8 for one. If the path survives the
  // way there and back, the file has no reason to change its encoding, and the test expects it to
  // stay ANSI.
  const bool AnsiHasIt = FromCodePage(ToCodePage(Foreign, CP_ACP), CP_ACP) == Foreign;
  struct {
    const char* What;
    std::string Bytes;
    const wchar_t* Value;
    // Where a mark contains a NUL byte, half of a UTF-16 bracket, the length 4 is given so that
    // the string doesn't end there.
    std::string Mark;  // the start of the file afterwards
  } Cases[] = {
      {"ANSI, a value of plain letters", "[Options]\r\nA=caf\xE9\r\n", L"plain", "[Options]\r\n"},
      {"ANSI, a value the code page lacks", "[Options]\r\nA=caf\xE9\r\n", Foreign.c_str(),
       AnsiHasIt ? "[Options]\r\n" : "\xFF\xFE[\0"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[Options]\r\nA=caf\xC3\xA9\r\n", Foreign.c_str(), "\xEF\xBB\xBF[Options]"},
      {"UTF-16BE", Utf16(L"[Options]\r\nA=caf\x00E9\r\n", true), Foreign.c_str(), std::string("\xFE\xFF\0[", 4)},
      {"an empty file: new", "", L"plain", std::string("\xFF\xFE[\0", 4)},
  };
  for (const auto& C : Cases) {
    const std::wstring File = NewFile();
    WriteFileBytes(File, C.Bytes);
    // Taken with the system's reader before the save, so the comparison below shows that the old
    // value survives a change of encoding. For the empty file it is the missing text both times.
    const std::wstring Before = SystemRead(File, L"A");
    TOptions(File).SetOption(L"B", C.Value);
    EXPECT_EQ(ReadFileBytes(File).substr(0, C.Mark.size()), C.Mark) << C.What;
    EXPECT_EQ(SystemRead(File, L"B"), C.Value) << C.What;
    EXPECT_EQ(SystemRead(File, L"A"), Before) << C.What << ": the value saved before reads the same";
  }
}

// An object reuses what it read only while the file is the one it read: every change
// since, a save of another object or an edit by hand of the same size, is read.
TEST_F(OptionsTest, AReadSeesEveryChangeSinceTheLast) {
  TOptions Reader, Writer;
  Writer.SetOption(L"ScanMode", 1);
  SetFileTimes(Reader.FileName(), kLongAgo);  // long written: what is read of it may be reused
  // Lets Reader take in the file, so that the next read has something it could wrongly reuse.
  EXPECT_EQ(Reader.GetOption(L"ScanMode", 0), 1);
  Writer.SetOption(L"ScanMode", 2);
  EXPECT_EQ(Reader.GetOption(L"ScanMode", 0), 2);
  SetFileTimes(Reader.FileName(), kLongAgo);
  EXPECT_EQ(Reader.GetOption(L"ScanMode", 0), 2);
  const std::string Saved = ReadFileBytes(Reader.FileName());
  std::string Edited = Saved;
  // In UTF-16LE the digit is the byte 32 followed by a NUL. Replacing that one byte keeps the size
  // the same, so a reader that compared sizes alone would still answer 2.
  Edited.replace(Edited.find(std::string("2\0", 2)), 1, "3");
  WriteFileBytes(Reader.FileName(), Edited);
  EXPECT_EQ(Reader.GetOption(L"ScanMode", 0), 3);
}

// A save that cannot be made says so in the log and leaves the file as it was.
TEST_F(OptionsTest, ASaveThatCannotBeMadeLeavesTheOldSettings) {
  TOptions Options;
  Options.SetOption(L"ScanMode", 2);
  const std::string Saved = ReadFileBytes(Options.FileName());

  // A read-only file makes the save fail with error 5, access denied.
  ASSERT_TRUE(SetFileAttributesW(Options.FileName().c_str(), FILE_ATTRIBUTE_READONLY));
  Options.SetOption(L"ScanMode", 1);
  // Made writable again before the comparison, since the saves further down need a file they can
  // write.
  ASSERT_TRUE(SetFileAttributesW(Options.FileName().c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ReadFileBytes(Options.FileName()), Saved);
  const std::string File = Narrow(Options.FileName());
  EXPECT_EQ(LogCount("Settings: ScanMode not saved, " + File + " cannot be written: Error 5"), 1u);

  {
    // Another program holds the file and lets nobody read it: nothing is written over
    // what could not be read, and the reads say so.
    NWindows::CHandle Held = HoldUnreadable(Options.FileName());
    ASSERT_TRUE(Held.IsValid());
    std::string Ignored;
    DWORD Error;
    // Confirms that the handle really keeps readers out; without this the checks below could pass
    // or fail for another reason.
    ASSERT_FALSE(ReadWholeFile(Options.FileName(), Ignored, Error)) << "it cannot be read";
    Options.SetOption(L"ScanRegion", 3);
    bool Value = false;
    // TryGetOption returns whether the file could be read, which GetOption can't tell: it just
    // gives the default, here 1 although 2 is stored.
    EXPECT_FALSE(Options.TryGetOption(L"FirstRun", true, Value));
    EXPECT_EQ(Options.GetOption(L"ScanMode", 1), 1) << "the default";
  }
  EXPECT_EQ(ReadFileBytes(Options.FileName()), Saved);
  EXPECT_EQ(LogCount("Settings: ScanRegion not saved, " + File + " cannot be read: Error 32"), 1u);
  // Starts as the opposite of the default, so false afterwards shows that the call has set it. A
  // missing key is no failure: the call returns true.
  bool Value = true;
  EXPECT_TRUE(Options.TryGetOption(L"FirstRun", false, Value));
  EXPECT_FALSE(Value) << "no key: the default";
  EXPECT_EQ(Options.GetOption(L"ScanMode", 1), 2);
}

// A group of writes is one save: the file holds the old settings until the group ends,
// the group's reads see its own writes, and a group that cannot be saved leaves all of
// the old settings.
TEST_F(OptionsTest, AGroupOfWritesIsSavedAsOne) {
  TOptions Options;
  Options.SetOption(L"ScanMode", 1);
  const std::string Before = ReadFileBytes(Options.FileName());
  {
    // Collects the writes made through Options until the end of the block, where its destructor
    // saves them together.
    TOptionsChanges Changes(Options);
    for (int i = 0; i < 100; ++i) Options.SetOption(L"Path" + std::to_wstring(i), L"C:\\Folder " + std::to_wstring(i));
    Options.DeleteKey(L"ScanMode");
    {
      // A group within a group saves nothing at its own end; its writes wait for the outer one, as
      // the unchanged bytes below show.
      TOptionsChanges Inner(Options);
      Options.SetOption(L"ScanRegion", 3);
    }
    EXPECT_EQ(ReadFileBytes(Options.FileName()), Before) << "nothing saved before the group ends";
    EXPECT_EQ(Options.GetOption(L"Path7", L""), L"C:\\Folder 7") << "the group reads its own writes";
    // The key deleted within the group already reads as missing here, while a new object still
    // finds the stored 1.
    EXPECT_EQ(Options.GetOption(L"ScanMode", 0), 0);
    EXPECT_EQ(TOptions().GetOption(L"ScanMode", 0), 1) << "others read the old settings";
  }
  TOptions Other;
  EXPECT_EQ(Other.GetOption(L"Path99", L""), L"C:\\Folder 99");
  EXPECT_EQ(Other.GetOption(L"ScanRegion", 0), 3);
  EXPECT_EQ(Other.GetOption(L"ScanMode", 0), 0);

  const std::string Saved = ReadFileBytes(Options.FileName());
  ASSERT_TRUE(SetFileAttributesW(Options.FileName().c_str(), FILE_ATTRIBUTE_READONLY));
  {
    TOptionsChanges Changes(Options);
    Options.SetOption(L"A", 1);
    Options.SetOption(L"B", 2);
  }
  // The save takes place at the closing brace above, so the file must stay read-only until then.
  ASSERT_TRUE(SetFileAttributesW(Options.FileName().c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ReadFileBytes(Options.FileName()), Saved);
  // One failed save of the group gives one line that names both keys.
  EXPECT_EQ(LogCount("Settings: A, B not saved, " + Narrow(Options.FileName()) + " cannot be written: Error 5"), 1u);
}

// Writers at once, each a read of the file, a change and a swap: no one's key is lost
// to another's write.
TEST_F(OptionsTest, WritersAtOnceLoseNoKey) {
  constexpr int kWriters = 4, kKeys = 25;
  std::vector<std::thread> Writers;
  for (int W = 0; W < kWriters; ++W)
    Writers.emplace_back([W] {
      // Each thread has an object of its own, so the threads share nothing but the file, as
      // separate programs would.
      TOptions Options;
      for (int K = 0; K < kKeys; ++K) Options.SetOption(L"W" + std::to_wstring(W) + L"K" + std::to_wstring(K), K);
    });
  for (std::thread& Writer : Writers) Writer.join();
  TOptions Options;
  int Lost = 0;
  // The values run from 0 to 24, so the default -1 can't pass for one: a lost key counts, and so
  // does a wrong value.
  for (int W = 0; W < kWriters; ++W)
    for (int K = 0; K < kKeys; ++K)
      Lost += Options.GetOption(L"W" + std::to_wstring(W) + L"K" + std::to_wstring(K), -1) != K;
  EXPECT_EQ(Lost, 0);
  // No line about settings at all means that none of the 100 saves failed or went ahead without
  // its turn.
  EXPECT_EQ(LogCount("Settings:"), 0u);
}

// Whoever holds the writers' turn for good holds up a save a few seconds once, and
// then hardly at all; every save is still made.
TEST_F(OptionsTest, ATurnHeldForGoodDelaysNoSaveForLong) {
  const std::wstring Name = OptionsTurnName(TOptions::GetFileName());
  EXPECT_EQ(Name, OptionsTurnName(Data.Path() + L"OPTIONS.INI")) << "one turn whatever the letter case";
  EXPECT_NE(Name, OptionsTurnName(Data.Path() + L"other.ini"));
  // Two manual-reset events: Taken tells the test that the turn is held, Release tells the holder
  // to give it up.
  NWindows::CHandle Taken(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  NWindows::CHandle Release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // A Windows mutex belongs to a thread, and its owner may lock it again at once. Held by the
  // test's own thread, it would not delay the saves at all, so another thread has to hold it.
  std::thread Holder([&] {
    NWindows::CMutex Turn;
    // Lock(0) doesn't wait. If the turn can't be had, Taken is never set and the wait below
    // reports it after ten seconds.
    if (!Turn.Create(Name) || !Turn.Lock(0)) return;
    SetEvent(Taken);
    WaitForSingleObject(Release, INFINITE);
    Turn.Unlock();
  });
  ASSERT_EQ(WaitForSingleObject(Taken, 10000), WAIT_OBJECT_0) << "the turn is held";
  TOptions Options;
  const auto Timed = [&](int Value) {
    const ULONGLONG Start = GetTickCount64();
    Options.SetOption(L"ScanMode", Value);
    return GetTickCount64() - Start;
  };
  const ULONGLONG First = Timed(2);
  // GetTickCount64 moves in steps of 10 to 16 milliseconds, so the limits leave some room.
  EXPECT_GE(First, 2900u);
  EXPECT_LT(First, 10000u);
  EXPECT_LT(Timed(1), 1000u) << "the next save waits a moment only";
  EXPECT_EQ(Options.GetOption(L"ScanMode", 0), 1);
  // Both saves were made without the turn, and each has logged it.
  EXPECT_EQ(LogCount("Settings: saved without a writer's turn, another process holds " + Narrow(Name)), 2u);
  SetEvent(Release);
  // The holder unlocks before it ends, so after the join the turn is free and the save below gets
  // it without another log line.
  Holder.join();
  Options.SetOption(L"ScanMode", 2);
  EXPECT_EQ(Options.GetOption(L"ScanMode", 0), 2);
  EXPECT_EQ(LogCount("saved without a writer's turn"), 2u) << "the turn is had again";
}

}  // namespace
