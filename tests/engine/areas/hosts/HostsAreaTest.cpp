// The hosts file area and the hosts item: lines of a real file judged against the
// table, the solve pass's rewrite, and the restore into the system's hosts file.
#include <gtest/gtest.h>

#include "AreaRecorder.h"
#include "HostsFileGuard.h"
#include "TestSignatures.h"
#include "base/Logger.h"
#include "RestoreAt.h"
#include "TestSupport.h"
#include "backup/BackupsManager.h"
#include "areas/hosts/HostsScanAlgorithm.h"
#include "areas/hosts/HostsScanProcessor.h"
#include "items/HostsScanProduct.h"
#include "win/Handle.h"

using namespace vnktest;

namespace {

std::string Lines(const std::vector<std::string>& L) {
  std::string S;
  for (const std::string& Line : L) S += Line + "\r\n";
  return S;
}

// Hosts items as the solve pass hands them to the remover: backed up (from a system
// hosts file that holds their line) and solved.
class TSolvedItems {
public:
  THostsScanProduct& Add(const wchar_t* IP, const wchar_t* Host, int EntryPos) {
    Items.push_back(std::make_unique<THostsScanProduct>(IP, Host, EntryPos));
    WriteFileBytes(Guard.FileName(), Narrow(std::wstring(IP) + L" " + Host + L"\r\n"));
    TBackupsManager Store;
    Items.back()->Backup(Store);
    Items.back()->Solve();
    EXPECT_EQ(Items.back()->Outcome().Solve.State, TSolveState::Pending);
    return *Items.back();
  }

private:
  TTempDataFolder Data;
  THostsFileGuard Guard;
  std::vector<std::unique_ptr<THostsScanProduct>> Items;
};

class HostsAreaTest : public ::testing::Test {
protected:
  void SetUp() override {
    Db.Exec(
        "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (1, 'Ad Hijack', 'Adware', 2);"
        "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (2, 'Bad Resolver', 'Trojan', 3);"
        "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (3, 'Bank Phish', 'Trojan', 3);"
        "INSERT INTO HOST VALUES ('', 'ads.example', 1);"
        "INSERT INTO HOST VALUES ('6.6.6.6', NULL, 2);"
        "INSERT INTO HOST VALUES ('7.7.7.7', 'bank.example', 3);");
  }
  void Scan(const std::string& Text) {
    WriteFileBytes(File, Text);
    THostsScanProcessor P(std::make_unique<THostsScanIterator>(File));
    Recorder.Wire(P);
    P.Work();
  }
  const THostsScanProduct& Item(size_t i) { return static_cast<THostsScanProduct&>(*Recorder.Found.at(i).Item); }

  TTestSignatures Db;
  TTempFolder Folder;
  std::wstring File = Folder.Path() + L"hosts";
  TAreaRecorder Recorder;
};

TEST_F(HostsAreaTest, RowRulesOnRealLines) {
  Scan(Lines({
      "# comment 6.6.6.6 ads.example",  // 0
      "127.0.0.1 ads.example",          // 1 blocking entry: fine
      "0.0.0.0 ads.example",            // 2 host row
      "",                               // 3
      "127.0.0.1 localhost",            // 4
      " \t6.6.6.6\t\tanything.example", // 5 address row, indented
      "7.7.7.7 other.example",          // 6 pair row, other host
      "7.7.7.7 bank.example",           // 7 pair row
      "6.6.6.6",                        // 8 one field
      "0.0.0.0 ADS.EXAMPLE",            // 9 letter case differs: the same host
      "1.1.1.1 good.example ads.example # ads.example again", // 10 alias
      "127.0.0.1 Ads.Example",          // 11 blocking entry in other letters: fine
  }));
  ASSERT_EQ(Recorder.Found.size(), 5u);
  EXPECT_EQ(Item(0).EntryPos(), 2);
  EXPECT_EQ(Item(0).GetDescription(), L"0.0.0.0 -> ads.example");
  EXPECT_EQ(Recorder.Found[0].Spyware->Name(), L"Ad Hijack");
  EXPECT_EQ(Item(1).EntryPos(), 5);
  EXPECT_EQ(Item(1).HostName(), L"anything.example");
  EXPECT_EQ(Recorder.Found[1].Spyware->Name(), L"Bad Resolver");
  EXPECT_EQ(Item(2).EntryPos(), 7);
  EXPECT_EQ(Recorder.Found[2].Spyware->Name(), L"Bank Phish");
  EXPECT_EQ(Item(3).EntryPos(), 9);
  EXPECT_EQ(Item(3).HostName(), L"ADS.EXAMPLE") << "the line's own letters";
  EXPECT_EQ(Recorder.Found[3].Spyware->Name(), L"Ad Hijack");
  EXPECT_EQ(Item(4).EntryPos(), 10);
  EXPECT_EQ(Item(4).HostName(), L"ads.example") << "reported under the alias that is listed";
  // Lines with both fields get a progress event; comments, empty and one-field lines not.
  ASSERT_EQ(Recorder.Progress.size(), 9u);
  EXPECT_EQ(Recorder.Progress[0].Title, L"Scanning hosts file: ");
  EXPECT_EQ(Recorder.Progress[0].Path, L"127.0.0.1 -> ads.example");
  EXPECT_EQ(Recorder.Progress[0].Position, 1 * 100 / 12);
}

// An address-only row for this computer's own or the unspecified address would take
// every such line, "127.0.0.1 localhost" first: refused with the row in the log; the
// rows next to it still judge their lines.
TEST_F(HostsAreaTest, AddressRowsForThisComputerAreRefused) {
  TTempDataFolder Data;
  InitLog(true);
  const char* Addresses[] = {"127.0.0.1", "127.4.5.6", "127.1", "0x7f.0.0.1", "0.0.0.0", "::1", "::",
                             "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1"};
  Db.Exec("INSERT INTO SPYWARE_NAME_CATEGORY VALUES (9, 'Loopback', 'Trojan', 3);"
          "INSERT INTO HOST VALUES ('10.1.1.1' || char(0), '', 9);");
  for (const char* A : Addresses) Db.Exec("INSERT INTO HOST VALUES ('" + std::string(A) + "', '', 9);");
  std::vector<std::string> L;
  for (const char* A : Addresses) L.push_back(std::string(A) + " localhost");
  L.push_back("0.0.0.0 ads.example");
  L.push_back("6.6.6.6 evil.example");
  L.push_back("10.1.1.1 other.example");
  Scan(Lines(L));
  InitLog(false);
  ASSERT_EQ(Recorder.Found.size(), 2u);
  EXPECT_EQ(Item(0).GetDescription(), L"0.0.0.0 -> ads.example");
  EXPECT_EQ(Item(1).GetDescription(), L"6.6.6.6 -> evil.example");
  const std::string Log = ReadFileBytes(GetLogFileName());
  for (const char* A : Addresses)
    EXPECT_NE(Log.find("HostsScan: refused HOST row of threat 9: an address-only row for this computer's own or the "
                       "unspecified address: " + std::string(A) + " \r\n"),
              std::string::npos)
        << A;
  EXPECT_NE(Log.find("refused HOST row of threat 9: control character in the row: 10.1.1.1<U+0000> \r\n"),
            std::string::npos);
}

TEST_F(HostsAreaTest, ProgressPositionsAndAbort) {
  std::vector<std::string> L(200, "# filler");
  L[0] = "0.0.0.0 ads.example";
  L[100] = "0.0.0.0 ads.example";
  Scan(Lines(L));
  ASSERT_EQ(Recorder.Progress.size(), 2u);
  EXPECT_EQ(Recorder.Progress[0].Position, 0);
  EXPECT_EQ(Recorder.Progress[1].Position, 50);

  TAreaRecorder Aborting;
  Aborting.AbortAfterPolls = 1;
  THostsScanProcessor P(std::make_unique<THostsScanIterator>(File));
  Aborting.Wire(P);
  P.Work();
  EXPECT_EQ(Aborting.Found.size(), 1u);
}

TEST_F(HostsAreaTest, EncodingsAndLineEnds) {
  // UTF-16 with a mark, and the three kinds of line end.
  std::wstring Text = L"\xFEFF# x\r\n0.0.0.0 ads.example\r127.0.0.1 a\n6.6.6.6 b";
  Scan(std::string(reinterpret_cast<const char*>(Text.data()), Text.size() * 2));
  ASSERT_EQ(Recorder.Found.size(), 2u);
  EXPECT_EQ(Item(0).EntryPos(), 1);
  EXPECT_EQ(Item(1).EntryPos(), 3);
}

TEST_F(HostsAreaTest, MissingFileIsEmptyAndLogged) {
  TTempDataFolder Data;
  InitLog(true);
  THostsScanProcessor P(std::make_unique<THostsScanIterator>(Folder.Path() + L"no-hosts"));
  Recorder.Wire(P);
  EXPECT_NO_THROW(P.Work());
  InitLog(false);
  EXPECT_TRUE(Recorder.Found.empty());
  EXPECT_NE(ReadFileBytes(GetLogFileName()).find("Hosts file not scanned, taken as empty"), std::string::npos);
}

TEST_F(HostsAreaTest, SystemHostsFileIsScanned) {
  THostsFileGuard Guard;
  WriteFileBytes(Guard.FileName(), Lines({"127.0.0.1 localhost", "0.0.0.0 ads.example"}));
  THostsScanAlgorithm Algorithm;
  RunArea(Algorithm, Recorder);
  ASSERT_EQ(Recorder.Found.size(), 1u);
  EXPECT_EQ(Item(0).EntryPos(), 1);
}

TEST(HostsEntryRemover, MarkedLinesGoAndTheRestKeepsItsOrder) {
  TTempFolder Folder;
  std::wstring File = Folder.Path() + L"hosts";
  WriteFileBytes(File, Lines({"# head", "1.1.1.1 a.example", "", "#delete", "keep", "2.2.2.2 b.example", "x",
                              "y", "# z", "3.3.3.3  c.example d.example", "tail"}));
  ASSERT_TRUE(SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  const DWORD Protected = GetFileAttributesW(File.c_str());
  TSolvedItems Solved;
  THostsEntryRemover Remover(File);
  EXPECT_TRUE(Remover.Mark(Solved.Add(L"1.1.1.1", L"a.example", 1)));
  EXPECT_TRUE(Remover.Mark(Solved.Add(L"2.2.2.2", L"b.example", 5)));
  EXPECT_TRUE(Remover.Mark(Solved.Add(L"3.3.3.3", L"d.example", 9)));
  EXPECT_TRUE(Remover.Mark(Solved.Add(L"3.3.3.3", L"c.example", 9))) << "a second item of one line";
  EXPECT_EQ(GetFileAttributesW(File.c_str()), Protected) << "protected until the save itself";
  EXPECT_TRUE(Remover.Finish());
  // The user's own "#delete" line is a line like any other.
  EXPECT_EQ(ReadFileBytes(File), Lines({"# head", "", "#delete", "keep", "x", "y", "# z", "tail"}));
  EXPECT_EQ(GetFileAttributesW(File.c_str()), Protected) << "still protected";
  SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(HostsEntryRemover, AFileChangedSinceTheScanLosesOnlyTheItemsLines) {
  TTempFolder Folder;
  std::wstring File = Folder.Path() + L"hosts";
  // Two lines were inserted above the entry after the scan.
  WriteFileBytes(File, Lines({"new one", "new two", "# head", "1.1.1.1 a.example", "tail"}));
  TSolvedItems Solved;
  THostsEntryRemover Remover(File);
  EXPECT_TRUE(Remover.Mark(Solved.Add(L"1.1.1.1", L"a.example", 1)));
  EXPECT_FALSE(Remover.Mark(Solved.Add(L"9.9.9.9", L"gone.example", 2)));
  EXPECT_FALSE(Remover.Mark(Solved.Add(L"9.9.9.9", L"gone.example", 1000)));
  EXPECT_TRUE(Remover.Finish());
  EXPECT_EQ(ReadFileBytes(File), Lines({"new one", "new two", "# head", "tail"}));

  THostsEntryRemover Nothing(Folder.Path() + L"missing");
  EXPECT_TRUE(Nothing.Finish());
  EXPECT_FALSE(Nothing.Mark(Solved.Add(L"1.1.1.1", L"a.example", 0)));
  EXPECT_FALSE(Nothing.Finish());
}

TEST(HostsEntryRemover, TheFileKeepsItsEncoding) {
  TTempFolder Folder;
  std::wstring File = Folder.Path() + L"hosts";
  auto Utf16 = [](const std::wstring& T, bool BigEndian) {
    std::string B;
    for (wchar_t C : T) {
      char Lo = static_cast<char>(C & 0xFF), Hi = static_cast<char>(C >> 8);
      B += BigEndian ? Hi : Lo;
      B += BigEndian ? Lo : Hi;
    }
    return B;
  };
  // The same lines, with a name that has a non-ASCII letter, in each encoding.
  const std::wstring Before = L"# h\u00F6sts\r\n1.1.1.1 a.example\r\n2.2.2.2 b\u00E9.example\r\n";
  const std::wstring After = L"# h\u00F6sts\r\n2.2.2.2 b\u00E9.example\r\n";
  struct {
    std::string In, Out;
  } Cases[] = {
      {"\xEF\xBB\xBF" + Narrow(Before), "\xEF\xBB\xBF" + Narrow(After)},
      {"\xFF\xFE" + Utf16(Before, false), "\xFF\xFE" + Utf16(After, false)},
      {"\xFE\xFF" + Utf16(Before, true), "\xFE\xFF" + Utf16(After, true)},
      {"# h\xF6sts\n1.1.1.1 a.example\r2.2.2.2 b\xE9.example", "# h\xF6sts\r\n2.2.2.2 b\xE9.example\r\n"},  // ANSI 1252
  };
  for (const auto& C : Cases) {
    if (C.In[0] == '#' && GetACP() != 1252) continue;
    WriteFileBytes(File, C.In);
    TSolvedItems Solved;
    THostsEntryRemover Remover(File);
    ASSERT_TRUE(Remover.Mark(Solved.Add(L"1.1.1.1", L"a.example", 1)));
    ASSERT_TRUE(Remover.Finish());
    EXPECT_EQ(ReadFileBytes(File), C.Out);
  }
}

TEST(HostsScanProduct, BackupKeepsTheWholeLineAndRestoreGivesItBack) {
  TTempDataFolder Data;
  THostsFileGuard Guard;
  WriteFileBytes(Guard.FileName(), Lines({"# hosts", "6.6.6.6 evil.example", "127.0.0.1 localhost"}));
  THostsScanProduct Item(L"6.6.6.6", L"evil.example", 1);
  EXPECT_EQ(Item.GetBackupDescription(), L"Unwanted hosts file entry 6.6.6.6 -> evil.example");
  EXPECT_EQ(Item.GetType(), L"Hosts entry");
  EXPECT_EQ(Item.GetIcon(), 4);
  {
    TBackupsManager Store;
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();  // the solve pass removes the line
    EXPECT_EQ(Item.Outcome().Solve.State, TSolveState::Pending);
    Store.WriteRun();  // as the pass does once its list is carried out
    TBackupsManager Listed;
    EXPECT_EQ(Listed.GetBackupedString(0, L"Type"), L"THostsScanProduct");
    EXPECT_EQ(Listed.GetBackupedString(0, L"IP"), L"6.6.6.6");
    EXPECT_EQ(Listed.GetBackupedString(0, L"HostName"), L"evil.example");
    EXPECT_EQ(Listed.GetBackupedString(0, L"Line"), L"6.6.6.6 evil.example");
    EXPECT_EQ(Listed.GetBackupedString(0, L"BackupFolder"), L"");
  }
  THostsEntryRemover Remover;
  ASSERT_TRUE(Remover.Mark(Item));
  ASSERT_TRUE(Remover.Finish());
  EXPECT_EQ(Item.Outcome().Solve.State, TSolveState::Solved);
  EXPECT_EQ(ReadFileBytes(Guard.FileName()), Lines({"# hosts", "127.0.0.1 localhost"}));

  TBackupsManager Store;
  ASSERT_TRUE(RestoreAt(Store, 0));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
  EXPECT_EQ(ReadFileBytes(Guard.FileName()), Lines({"# hosts", "127.0.0.1 localhost", "6.6.6.6 evil.example"}));
  // A line whose mapping is gone makes no entry.
  EXPECT_FALSE(THostsScanProduct(L"7.7.7.7", L"none.example", 0).Backup(Store));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
}

// A line that maps several names: only the listed name goes, every other name and the
// comment stay; the undo gives the name back in its line, and never a second line for a
// mapping the file holds.
TEST(HostsScanProduct, OnlyTheListedNameLeavesItsLineAndComesBack) {
  struct {
    const char* Name;
    std::vector<std::string> Before;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> Items;  // address, name
    size_t CutShort;  // the first items' pass was cut short after their backup, before the rewrite
    std::vector<std::string> Solved;
    std::vector<int> Undo;  // the items' entries, in this order
    std::vector<std::string> After;
  } Cases[] = {
      {"an alias among the user's names",
       {"# hosts", "10.0.0.5 intranet.local evil.example  # office proxy"},
       {{L"10.0.0.5", L"evil.example"}},
       0,
       {"# hosts", "10.0.0.5 intranet.local  # office proxy"},
       {0},
       {"# hosts", "10.0.0.5 intranet.local evil.example  # office proxy"}},
      {"two listed names of one line, undone one by one",
       {"6.6.6.6\ta.example b.example # ads", "127.0.0.1 localhost"},
       {{L"6.6.6.6", L"a.example"}, {L"6.6.6.6", L"b.example"}},
       0,
       {"127.0.0.1 localhost"},
       {1, 0},
       {"127.0.0.1 localhost", "6.6.6.6\ta.example b.example # ads"}},
      {"the first of two undone alone",
       {"6.6.6.6 a.example b.example"},
       {{L"6.6.6.6", L"a.example"}, {L"6.6.6.6", L"b.example"}},
       0,
       {},
       {0},
       {"6.6.6.6 a.example"}},
      {"an undo after a solve cut short",
       {"6.6.6.6 evil.example", "127.0.0.1 localhost"},
       {{L"6.6.6.6", L"evil.example"}},
       1,
       {"6.6.6.6 evil.example", "127.0.0.1 localhost"},
       {0},
       {"6.6.6.6 evil.example", "127.0.0.1 localhost"}},
      {"a second solve after one cut short, undone both",
       {"10.0.0.5 intranet.local evil.example  # office proxy"},
       {{L"10.0.0.5", L"evil.example"}, {L"10.0.0.5", L"evil.example"}},
       1,
       {"10.0.0.5 intranet.local  # office proxy"},
       {1, 0},
       {"10.0.0.5 intranet.local evil.example  # office proxy"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempDataFolder Data;
    THostsFileGuard Guard;
    WriteFileBytes(Guard.FileName(), Lines(C.Before));
    std::vector<std::unique_ptr<THostsScanProduct>> Items;
    THostsEntryRemover Remover;
    std::vector<int> Codes;
    for (const auto& I : C.Items) {
      Items.push_back(std::make_unique<THostsScanProduct>(I.first, I.second, 0));
      TBackupsManager Store;
      ASSERT_TRUE(Items.back()->Backup(Store));
      Codes.push_back(Store.CommittedCode());
      Items.back()->Solve();
      if (Items.size() > C.CutShort) {
        ASSERT_TRUE(Remover.Mark(*Items.back()));
      }
    }
    if (C.Items.size() > C.CutShort) {
      ASSERT_TRUE(Remover.Finish());
    }
    EXPECT_EQ(ReadFileBytes(Guard.FileName()), Lines(C.Solved));
    TBackupsManager Store;
    for (int Item : C.Undo) EXPECT_TRUE(IsBack(RestoreBackupEntry(Store, Codes[Item])));
    EXPECT_EQ(ReadFileBytes(Guard.FileName()), Lines(C.After));
  }
}

// A hosts file that cannot be written (here another program holds it open for reading
// without letting anyone write or delete it) is left as it was, and the entry stays for
// a later restore.
TEST(HostsScanProduct, UnwritableHostsFileIsLeftAsItWasAndTheEntryStays) {
  TTempDataFolder Data;
  InitLog(true);
  THostsFileGuard Guard;
  const std::string Before = Lines({"# hosts"});
  WriteFileBytes(Guard.FileName(), Before);
  TBackupsManager Store;
  WriteFileBytes(Guard.FileName(), Lines({"# hosts", "6.6.6.6 b.example"}));
  ASSERT_TRUE(THostsScanProduct(L"6.6.6.6", L"b.example", 0).Backup(Store));
  WriteFileBytes(Guard.FileName(), Before);
  {
    NWindows::CHandle Holder(CreateFileW(Guard.FileName().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Holder);
    // The file can be read but neither written nor replaced.
    NWindows::CHandle Writer(CreateFileW(Guard.FileName().c_str(), GENERIC_WRITE | DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    ASSERT_FALSE(Writer);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    EXPECT_FALSE(RestoreAt(Store, 0));
  }
  InitLog(false);
  EXPECT_EQ(Store.BackupsCount(), 1);
  EXPECT_EQ(ReadFileBytes(Guard.FileName()), Before);
  // It was the write that failed, not the read.
  bool WriteFailed = false;
  for (const std::string& Line : SplitLines(ReadFileBytes(GetLogFileName())))
    if (Line.find("Hosts entry restore failed: cannot write") != std::string::npos) WriteFailed = true;
  EXPECT_TRUE(WriteFailed) << ReadFileBytes(GetLogFileName());
}

}  // namespace
