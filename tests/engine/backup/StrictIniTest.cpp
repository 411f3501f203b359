/*
 * Checks that what TStrictIni writes it also reads back, first in memory and then through files on
 * disk. The in-memory tests pass text between GetText and SetText, covering escaping, lenient
 * parsing, name matching and section order. The file tests use a temporary folder to cover
 * encodings, replacing an existing file, and telling a missing file from one that cannot be read.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "backup/StrictIni.h"

using namespace vnktest;

namespace {

TEST(StrictIniTest, ValuesComeBackExactlyAndNeverMakeLinesOfTheirOwn) {
  // The string with the zero needs its length, 10, because a bare literal would end at the zero.
  // The literal after it is split so that the hex escape does not take in the following 0 and A as
  // more digits.
  const std::wstring Values[] = {
      L"",
      L"  blanks kept  ",
      L"\"quoted\"",
      L"a=b=c",
      L"HKCU\\Software\\x",
      L"line1\r\n[9]\r\nType=TFileProduct",
      L"\nLastCode=0",
      L"\rcr",
      std::wstring(L"nul\0inside", 10),
      L"\x1B" L"0A is no line break",
      L"tab\there",
      L"\x00e9\x4e2d\xd83d\xde00",
  };
  TStrictIni Ini;
  int i = 0;
  for (auto& V : Values) Ini.WriteString(L"0", L"K" + std::to_wstring(i++), V);
  const std::wstring Text = Ini.GetText();

  // Only the section line and one line per key.
  std::vector<std::string> Lines = SplitLines(Narrow(Text));
  while (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
  // Twelve values and one section line make 13; a value whose line break got through raw would
  // raise the count.
  EXPECT_EQ(Lines.size(), 1 + std::size(Values));
  // The first break character of either kind must begin a CR LF pair, so no lone CR or LF comes
  // before it.
  EXPECT_EQ(Text.find_first_of(L"\r\n"), Text.find(L"\r\n"));

  TStrictIni Back;
  Back.SetText(Text);
  ASSERT_EQ(Back.Sections().size(), 1u);
  i = 0;
  for (auto& V : Values) {
    std::wstring Read;
    ASSERT_TRUE(Back.ReadString(L"0", L"K" + std::to_wstring(i++), Read));
    EXPECT_EQ(Read, V) << i;
  }
}

TEST(StrictIniTest, ReadsFilesWrittenByHandOrByOtherWriters) {
  TStrictIni Ini;
  Ini.SetText(
      L"junk before any section\n"
      L"[Count]\r\n"
      L"Count=2\r\n"
      L"\r\n"
      L"; a comment\r\n"
      L"[ 0 ]\n"
      L"  Type =TFileProduct\n"
      L"Desc= spaced \n"
      L"Type=Second\n"
      L"no equals sign\n"
      L"[other]\r"
      L"x=1\r"
      L"[count]\r\n"
      L"LastCode=5");
  // Count, 0 and other: the blanks inside "[ 0 ]" are dropped, and the later "[count]" joins the
  // first section.
  ASSERT_EQ(Ini.Sections().size(), 3u);
  EXPECT_EQ(Ini.Sections()[1].Name, L"0");
  std::wstring V;
  ASSERT_TRUE(Ini.ReadString(L"0", L"type", V));
  EXPECT_EQ(V, L"TFileProduct") << "the first of repeated keys counts";
  ASSERT_TRUE(Ini.ReadString(L"0", L"Desc", V));
  // Blanks around a key go, but those after the equals sign belong to the value.
  EXPECT_EQ(V, L" spaced ");
  ASSERT_TRUE(Ini.ReadString(L"OTHER", L"x", V));
  EXPECT_EQ(V, L"1");
  ASSERT_TRUE(Ini.ReadString(L"Count", L"LastCode", V)) << "a repeated section adds to the first";
  EXPECT_EQ(V, L"5");
  EXPECT_FALSE(Ini.ReadString(L"0", L"no equals sign", V));

  // Names match without regard to case beyond ASCII too, as every lookup compares them.
  Ini.SetText(L"[\x00C4]\n\x00C9t\x00E9=1\n[\x00E4]\n\x00E9T\x00C9=2\nx=3\n");
  ASSERT_EQ(Ini.Sections().size(), 1u);
  // The first two keys differ only in case and count as one, x is the second; the sections read
  // earlier are gone.
  ASSERT_EQ(Ini.Sections()[0].Keys.size(), 2u);
  ASSERT_TRUE(Ini.ReadString(L"\x00E4", L"\x00E9t\x00E9", V));
  EXPECT_EQ(V, L"1");
}

TEST(StrictIniTest, SectionOrderAndErase) {
  TStrictIni Ini;
  Ini.WriteString(L"0", L"Type", L"a");
  Ini.WriteString(L"1", L"Type", L"b");
  // No such section exists yet, so this makes it at the front; the later write to "count" finds it
  // and keeps this spelling.
  Ini.MoveSectionToFront(L"Count");
  Ini.WriteString(L"count", L"Count", L"2");
  Ini.EraseSection(L"0");
  Ini.EraseSection(L"missing");
  ASSERT_EQ(Ini.Sections().size(), 2u);
  EXPECT_EQ(Ini.Sections()[0].Name, L"Count");
  EXPECT_EQ(Ini.Sections()[1].Name, L"1");
  EXPECT_EQ(Ini.GetText(), L"[Count]\r\nCount=2\r\n\r\n[1]\r\nType=b\r\n");
}

TEST(StrictIniTest, KeyNames) {
  for (auto K : {L"Type", L"BackupFolder", L"Key with blank"}) EXPECT_TRUE(TStrictIni::IsValidKeyName(K));
  // Each of these would read back as something else: "a=b" would end at the equals sign, and outer
  // blanks would be trimmed.
  for (auto K : {L"", L"a=b", L"[x]", L";c", L" lead", L"trail ", L"a\nb", L"a\rb"})
    EXPECT_FALSE(TStrictIni::IsValidKeyName(K)) << Narrow(K);
}

TEST(StrictIniTest, FilesInEveryEncodingItMeets) {
  TTempFolder Dir;
  const std::wstring Name = Dir.Path() + L"t.ini";
  // The UTF-16 bytes contain zeros, so their length is given: 2 for the mark plus 8 characters of
  // 2 bytes, 18.
  struct {
    std::string Bytes;
    const wchar_t* Expected;
  } Cases[] = {
      {std::string("\xFF\xFE[\0a\0]\0\r\0\n\0k\0=\0\xE9\0", 18), L"\x00e9"},  // UTF-16LE with mark
      {"\xEF\xBB\xBF[a]\r\nk=\xC3\xA9", L"\x00e9"},          // UTF-8 with mark
      {"[a]\r\nk=\xC3\xA9", L"\x00e9"},                      // UTF-8 without
      {"[a]\r\nk=plain", L"plain"},
  };
  for (auto& C : Cases) {
    WriteFileBytes(Name, C.Bytes);
    TStrictIni Ini;
    DWORD Error;
    ASSERT_EQ(Ini.LoadFromFile(Name, Error), TStrictIni::TLoad::Loaded);
    std::wstring V;
    ASSERT_TRUE(Ini.ReadString(L"a", L"k", V));
    EXPECT_EQ(V, C.Expected);
  }
}

TEST(StrictIniTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  TTempFolder Dir;
  const std::wstring Name = Dir.Path() + L"backups.ini";
  TStrictIni Ini;
  DWORD Error;
  EXPECT_EQ(Ini.LoadFromFile(Name, Error), TStrictIni::TLoad::Missing);
  Ini.WriteString(L"Count", L"Count", L"0");
  ASSERT_TRUE(Ini.SaveToFile(Name, Error)) << Error;
  std::string Bytes = ReadFileBytes(Name);
  EXPECT_EQ(Bytes.substr(0, 2), std::string("\xFF\xFE", 2));
  // The second save meets an existing file, the case where replacing matters.
  Ini.WriteString(L"0", L"Type", L"x");
  ASSERT_TRUE(Ini.SaveToFile(Name, Error));
  TStrictIni Back;
  ASSERT_EQ(Back.LoadFromFile(Name, Error), TStrictIni::TLoad::Loaded);
  EXPECT_EQ(Back.GetText(), Ini.GetText());

  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Dir.Path() + L"*.tmp").c_str(), &Data);
  EXPECT_EQ(Find, INVALID_HANDLE_VALUE);
  if (Find != INVALID_HANDLE_VALUE) FindClose(Find);

  // A file held open without sharing cannot be read: that is no empty store.
  HANDLE Held = CreateFileW(Name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Back.LoadFromFile(Name, Error), TStrictIni::TLoad::Failed);
  EXPECT_EQ(Error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Until this handle closes, Windows also refuses to delete the file.
  CloseHandle(Held);
}

}  // namespace
