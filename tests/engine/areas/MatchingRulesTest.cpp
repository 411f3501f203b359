// The text rules of the startup, cookie and hosts areas: what a stored pattern or a
// hosts row means for a given name or line.
#include <gtest/gtest.h>

#include "items/HostsEntry.h"
#include "areas/startup/StartupCommand.h"
#include "areas/startup/StartupScanProcessor.h"
#include "areas/Wildcard.h"
#include "TestSupport.h"

using vnktest::Narrow;

namespace {

// A run of text after a star is taken at its first occurrence, with no second try further on. In
// "a.txt.txt" the mask "*.txt" finds ".txt" at position 1, the second ".txt" is left over, and the
// match fails. Case counts, and an empty mask matches only an empty name.
TEST(MatchesWildcard, StoredPatternsMeanWhatTheyAlwaysMeant) {
  struct {
    const wchar_t* Str;
    const wchar_t* Mask;
    bool Match;
  } Cases[] = {
      {L"ab", L"a*b", true},
      {L"aXXb", L"a*b", true},
      {L"abxb", L"ab*b", false},  // the run "b" is found first at position 1
      {L"a.txt.txt", L"*.txt", false},  // first occurrence only
      {L"x.txt", L"*.txt", true},
      {L"ab", L"ab?", true},  // "?" is satisfied past the end
      {L"ABC", L"abc", false},
      {L"abc", L"abc", true},
      {L"abcd", L"abc", false},
      {L"", L"", true},
      {L"x", L"", false},
      {L"", L"*", true},
      {L"anything at all", L"*", true},
      {L"owner@adserver[2].txt", L"*adserver*", true},
      {L"owner@adserver[2].txt", L"*adserver", false},
      {L"agent.exe", L"agent.*", true},
      {L"ab", L"a**b", false},   // the run after the first star is the literal "*b"
      {L"a*b", L"a**b", true},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(MatchesWildcard(C.Str, C.Mask), C.Match) << Narrow(C.Str) << " / " << Narrow(C.Mask);
}

// A quoted command gives the text between its quotes, and nothing if the quote never closes. An
// unquoted one ends at its first blank, so a leading blank gives an empty file.
TEST(ExtractCommandFile, ProgramOfACommandLine) {
  struct {
    const wchar_t* Command;
    const wchar_t* File;
    const wchar_t* Name;
  } Cases[] = {
      {L"\"C:\\Program Files\\Vendor\\upd.exe\" /silent", L"C:\\Program Files\\Vendor\\upd.exe", L"upd.exe"},
      {L"C:\\Tools\\agent.exe -q", L"C:\\Tools\\agent.exe", L"agent.exe"},
      {L"rundll32.exe C:\\x\\y.dll,Run", L"rundll32.exe", L"rundll32.exe"},
      {L"\"C:\\never closed.exe /x", L"", L""},
      {L" C:\\lead\\blank.exe", L"", L""},
      {L"", L"", L""},
      {L"C:agent.exe", L"C:agent.exe", L"agent.exe"},
      {L"\"\"", L"", L""},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ExtractCommandFile(C.Command), C.File) << Narrow(C.Command);
    // The name is taken from the extracted file, not from the whole command, so "C:\x\y.dll" in
    // the arguments of rundll32.exe plays no part. A colon ends the folder part too: "C:agent.exe"
    // gives "agent.exe".
    EXPECT_EQ(CommandFileName(ExtractCommandFile(C.Command)), C.Name) << Narrow(C.Command);
  }
}

// Each row has its own program name, which shows the row that won. "agent" with "x.exe" fits rows
// A and C and gets A, the earlier. "Agent" with "a.exe" misses "ag*" because case counts, and
// reaches D through "?g*". Row E, with two empty patterns, takes only an empty value with an empty
// file.
TEST(StartupRules, FirstMatchingRowInTableOrderWins) {
  TStartupRules Rules;
  Rules.Add({L"*", L"x.exe", L"A"});
  Rules.Add({L"ag*", L"a.exe", L"B"});
  Rules.Add({L"ag*", L"*", L"C"});
  Rules.Add({L"", L"", L"E"});
  Rules.Add({L"?g*", L"a.exe", L"D"});
  struct {
    const wchar_t* Value;
    const wchar_t* File;
    const wchar_t* Program;  // nullptr: no row
  } Cases[] = {
      {L"agent", L"a.exe", L"B"}, {L"agent", L"z.exe", L"C"}, {L"", L"", L"E"},
      {L"Agent", L"a.exe", L"D"}, {L"bgx", L"x.exe", L"A"},   {L"agent", L"x.exe", L"A"},
      {L"Agent", L"z.exe", nullptr},
  };
  for (const auto& C : Cases) {
    const TStartupRule* R = Rules.Find(C.Value, C.File);
    EXPECT_EQ(R ? R->ProgramName : L"(none)", C.Program ? C.Program : L"(none)")
        << Narrow(C.Value) << " " << Narrow(C.File);
  }
}

TEST(ParseHostsLine, FieldsOfALine) {
  struct {
    const wchar_t* Line;
    const wchar_t* IP;
    const wchar_t* Host;
    std::vector<std::wstring> Aliases;
  } Cases[] = {
      {L"1.2.3.4 evil.example", L"1.2.3.4", L"evil.example", {}},
      {L" \t 1.2.3.4\t\t evil.example \r", L"1.2.3.4", L"evil.example", {}},
      {L"# 1.2.3.4 evil.example", L"", L"", {}},
      {L"", L"", L"", {}},
      {L"   ", L"", L"", {}},
      {L"1.2.3.4", L"1.2.3.4", L"", {}},
      {L"abc def", L"abc", L"def", {}},
      {L"1.2.3.4 a.example b.example", L"1.2.3.4", L"a.example", {L"b.example"}},
      {L"1.2.3.4 a.example #b.example c", L"1.2.3.4", L"a.example", {}},
      {L"1.2.3.4 #comment", L"1.2.3.4", L"", {}},
  };
  for (const auto& C : Cases) {
    THostsEntry E = ParseHostsLine(C.Line);
    EXPECT_EQ(E.IP, C.IP) << Narrow(C.Line);
    EXPECT_EQ(E.HostName, C.Host) << Narrow(C.Line);
    EXPECT_EQ(E.Aliases, C.Aliases) << Narrow(C.Line);
  }
}

TEST(HostsTable, RowRules) {
  struct {
    THostsRow Row;
    const wchar_t* IP;
    const wchar_t* Host;
    bool Match;
  } Cases[] = {
      {{L"", L"ads.example", 1}, L"127.0.0.1", L"ads.example", false},  // a blocking entry
      {{L"", L"ads.example", 1}, L"0.0.0.0", L"ads.example", true},
      {{L"6.6.6.6", L"", 2}, L"6.6.6.6", L"any.example", true},
      {{L"127.0.0.1", L"", 2}, L"127.0.0.1", L"any.example", true},  // an address row judges every line
      {{L"6.6.6.6", L"bank.example", 3}, L"6.6.6.6", L"bank.example", true},
      {{L"6.6.6.6", L"bank.example", 3}, L"6.6.6.6", L"other.example", false},
      {{L"6.6.6.6", L"bank.example", 3}, L"7.7.7.7", L"bank.example", false},
      {{L"", L"ads.example", 1}, L"0.0.0.0", L"ADS.EXAMPLE", true},  // host names compare without case
      {{L"", L"ADS.Example", 1}, L"0.0.0.0", L"ads.example", true},
      {{L"", L"ads.example", 1}, L"127.0.0.1", L"ADS.EXAMPLE", false},  // still a blocking entry
      {{L"6.6.6.6", L"bank.example", 3}, L"6.6.6.6", L"Bank.Example", true},
      {{L"6.6.6.6", L"bank.example", 3}, L"6.6.6.7", L"Bank.Example", false},
      {{L"", L"ads.example", 1}, L"0.0.0.0", L"ads.example.", false},
      {{L"127.0.0.1", L"ads.example", 4}, L"127.0.0.1", L"ads.example", true},
  };
  for (const auto& C : Cases) {
    // Each case is asked twice, of the rule for a single row and of a table holding just that row,
    // so the table's lookup can't drift away from the rule.
    EXPECT_EQ(HostsRowMatches(C.Row, C.IP, C.Host), C.Match) << Narrow(C.IP) << " " << Narrow(C.Host);
    THostsTable T;
    T.Add(C.Row);
    EXPECT_EQ(T.Find(C.IP, C.Host) != nullptr, C.Match) << Narrow(C.IP) << " " << Narrow(C.Host);
  }
}

TEST(HostsTable, FirstMatchingRowInTableOrderWins) {
  THostsTable T;
  T.Add({L"9.9.9.9", L"x.example", 10});  // the exact pair
  T.Add({L"", L"x.example", 11});         // host only
  T.Add({L"9.9.9.9", L"", 12});           // address only
  T.Add({L"", L"y.example", 13});
  const THostsRow* R = T.Find(L"9.9.9.9", L"x.example");
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->SpywareId, 10) << "the exact pair comes first in the table";
  R = T.Find(L"9.9.9.9", L"z.example");
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->SpywareId, 12);
  R = T.Find(L"5.5.5.5", L"x.example");
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->SpywareId, 11);
  EXPECT_EQ(T.Find(L"127.0.0.1", L"x.example"), nullptr);
  EXPECT_EQ(T.Find(L"5.5.5.5", L"q.example"), nullptr);
}

}  // namespace
