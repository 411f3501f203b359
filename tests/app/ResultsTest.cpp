// The results list, the tree model behind the results tree, the report, the scan
// control's states and the reminder periods: the window's logic without a window.
#include <gtest/gtest.h>

#include "app/settings/Reminder.h"
#include "app/results/Report.h"
#include "app/results/ResultsController.h"
#include "app/results/ScanControl.h"
#include "TestSupport.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "items/FileProduct.h"
#include "items/RegKeyProduct.h"
#include "system/VersionInfo.h"
#include "win/Handle.h"

using namespace vnktest;
using TNode = TResultsTree::TNode;

namespace {

// Drives the results model, the report writer, the scan link's rules and the reminder periods
// directly, with no window. The controller tests pass products and threat records through
// AddResult, then check that the threat list, the tree of rows and the counters agree. PlanSolve
// picks the checked items, CommitSolve takes them out of the tree, and ItemsLeft puts back those
// that were not fixed. The tests that export a report run in a temporary data folder, because the
// report's header depends on the database file and options found there.
std::shared_ptr<TSpyware> Threat(const std::wstring& Name, const std::wstring& Category = L"Adware") {
  return std::make_shared<TSpyware>(Name, Category, 1);
}

std::unique_ptr<TScanProduct> File(const std::wstring& Path) { return std::make_unique<TFileProduct>(Path); }

std::vector<std::wstring> RootCaptions(const TResultsController& R) {
  std::vector<std::wstring> Captions;
  for (const auto& Root : R.Tree().Roots()) Captions.push_back(Root->Data.Caption);
  return Captions;
}

}  // namespace

// A threat is identified by its exact name together with its category. The same name under Trojan
// is a second threat and the lower-case name a third, so five results give three rows.
TEST(ResultsController, ReportsOfOneThreatAreMergedByNameAndCategory) {
  TResultsController R;
  auto A1 = Threat(L"A"), A2 = Threat(L"A");
  R.AddResult(File(L"c:\\1"), A1);
  R.AddResult(File(L"c:\\2"), A2);  // another detection, an equal record
  R.AddResult(File(L"c:\\3"), A1);  // the same record again
  R.AddResult(File(L"c:\\4"), Threat(L"A", L"Trojan"));
  R.AddResult(File(L"c:\\5"), Threat(L"a"));
  EXPECT_EQ(RootCaptions(R), (std::vector<std::wstring>{L"A", L"A", L"a"}));
  ASSERT_EQ(R.SpywaresCount(), 3);
  // Compared by address: the first record handed in stays the list's own, and the equal A2 is
  // merged into it.
  EXPECT_EQ(R.GetSpyware(0), A1.get());
  EXPECT_EQ(R.GetSpyware(0)->GetPartsCount(), 3);
  EXPECT_EQ(R.Tree().Roots()[0]->Children.size(), 3u);
  EXPECT_EQ(R.GetSpyware(1)->Category(), L"Trojan");
  EXPECT_EQ(R.ResultsCount(), 5);
  // The merged record stays usable by its sender, which may hand it in again.
  R.AddResult(File(L"c:\\6"), A2);
  EXPECT_EQ(R.GetSpyware(0)->GetPartsCount(), 4);
  // The lookup by name respects case too, so it must pass over the two threats named A and find
  // the third.
  EXPECT_EQ(R.FindSpyware(L"a"), R.GetSpyware(2));
  EXPECT_EQ(R.FindSpywareById(A1->Id()), A1.get());

  // This item arrived with A2, yet its row must point to A1, the record that survived the merge.
  const TNode& Item = *R.Tree().Roots()[0]->Children[1];
  EXPECT_EQ(Item.Data.Caption, L"c:\\2");
  EXPECT_EQ(Item.Data.ImageIndex, 2);
  EXPECT_EQ(Item.Data.TypeText, L"File");
  EXPECT_EQ(Item.Data.Spyware, A1.get());
  const TNode& Root = *R.Tree().Roots()[0];
  EXPECT_EQ(Root.Data.TypeText, L"Adware");
  // A threat row carries no product; only item rows do.
  EXPECT_EQ(Root.Data.Product, nullptr);

  R.ClearAll();
  EXPECT_EQ(R.SpywaresCount(), 0);
  EXPECT_EQ(R.ResultsCount(), 0);
  EXPECT_TRUE(R.Tree().Roots().empty());
}

TEST(ResultsController, FixedItemsLeaveTheCountButStayInTheReport) {
  TTempDataFolder Data;
  TResultsController R;
  R.AddResult(File(L"c:\\1"), Threat(L"A"));
  R.AddResult(File(L"c:\\2"), Threat(L"B"));
  R.AddResult(File(L"c:\\3"), Threat(L"B"));
  // Unchecking the threat row spreads to its item, so the plan holds only the two items of B.
  R.Tree().SetCheckState(R.SpywareNodes()[0], TCheckState::Unchecked);
  R.CommitSolve(R.PlanSolve());
  EXPECT_EQ(R.ResultsCount(), 1);
  EXPECT_EQ(R.FixedCount(), 2);
  ASSERT_EQ(R.Tree().Roots().size(), 1u) << "the emptied threat row goes";
  EXPECT_EQ(R.Tree().Roots()[0]->Data.Caption, L"A");

  std::vector<std::wstring> Report;
  R.ExportResultsList(Report);
  // Four header lines, the last one empty, then each threat as its name, its items and an empty
  // line: 3 for A with one item, 4 for B with two. B is still listed although its row has left the
  // tree.
  ASSERT_EQ(Report.size(), 4u + 3u + 4u);
  const std::wstring Version = GetVersionInfo(GetModuleFileNameString()).FileVersion;
  ASSERT_FALSE(Version.empty()) << "the program carries the scanner's version resource";
  EXPECT_EQ(Report[0], L"Version:\t" + Version);
  EXPECT_EQ(Report[1], L"DB size:\t-1") << "no database.db in the data folder";
  EXPECT_EQ(Report[2], L"Last update:\t");
  EXPECT_EQ(std::vector<std::wstring>(Report.begin() + 3, Report.end()),
            (std::vector<std::wstring>{L"", L"A", L"\tc:\\1", L"", L"B", L"\tc:\\2", L"\tc:\\3", L""}));
}

// What the elevated copy left comes back unchecked with its reason: under its threat's
// row where that stayed (mixed beside a checked row), under a row made again where the
// solve took it out.
TEST(ResultsController, ItemsLeftComeBackUncheckedWithTheirReason) {
  TResultsController R;
  R.AddResult(File(L"c:\\1"), Threat(L"A"));
  R.AddResult(File(L"c:\\2"), Threat(L"A"));
  R.AddResult(File(L"c:\\3"), Threat(L"B"));
  // One of A's two items is unchecked, so the solve takes c:\2 and c:\3 and A keeps its row, while
  // B loses its only item and its row with it.
  R.Tree().SetCheckState(R.SpywareNodes()[0]->Children[0].get(), TCheckState::Unchecked);
  const TResultsController::TSolvePlan Plan = R.PlanSolve();
  ASSERT_EQ(Plan.Items.size(), 2u);
  R.CommitSolve(Plan);
  ASSERT_EQ(R.Tree().Roots().size(), 1u);
  // Checks the item that stayed, so that A is fully checked before c:\2 returns. A new item would
  // normally take that state, so the returned one has to be unchecked explicitly.
  R.Tree().SetCheckState(R.SpywareNodes()[0]->Children[0].get(), TCheckState::Checked);

  // The plan runs from the bottom of the tree up: Items[0] is c:\3 of B and Items[1] is c:\2 of A,
  // which is why the reasons are given in this order.
  R.ItemsLeft({{Plan.Items[0].Product, Plan.Items[0].Spyware, L"why 3"},
               {Plan.Items[1].Product, Plan.Items[1].Spyware, L"why 2"}});
  EXPECT_EQ(R.ResultsCount(), 3);
  // Returned items move from the fixed count back to the results: 1 + 2 = 3 found and 2 - 2 = 0
  // fixed.
  EXPECT_EQ(R.FixedCount(), 0);
  ASSERT_EQ(R.Tree().Roots().size(), 2u);
  ASSERT_EQ(R.SpywareNodes().size(), 2u);
  const TNode& A = *R.Tree().Roots()[0];
  ASSERT_EQ(A.Children.size(), 2u);
  EXPECT_EQ(A.Children[1]->Data.Caption, L"c:\\2");
  EXPECT_EQ(A.Children[1]->Data.Note, L"why 2");
  EXPECT_EQ(A.Children[1]->CheckState, TCheckState::Unchecked);
  EXPECT_EQ(A.CheckState, TCheckState::Mixed);
  const TNode& B = *R.Tree().Roots()[1];
  EXPECT_EQ(B.Data.Caption, L"B");
  ASSERT_EQ(B.Children.size(), 1u);
  EXPECT_EQ(B.Children[0]->Data.Note, L"why 3");
  EXPECT_EQ(B.CheckState, TCheckState::Unchecked);
}

TEST(ResultsController, EmptyReportIsTheHeaderAndOneEmptyLine) {
  TTempDataFolder Data;
  WriteFileBytes(Data.Path() + L"database.db", std::string(1234, 'x'));
  // The date is a count of days whose fraction is the time of day, so .5 is noon.
  TOptions().SetOption(L"LastUpdate", 45000.5);
  TResultsController R;
  std::vector<std::wstring> Report;
  R.ExportResultsList(Report);
  ASSERT_EQ(Report.size(), 4u);
  EXPECT_EQ(Report[1], L"DB size:\t1234");
  EXPECT_EQ(Report[2], L"Last update:\t" + DateTimeToLocaleText(45000.5));
  EXPECT_EQ(Report[3], L"");
}

TEST(ResultsTree, ChecksSpreadDownAndSumUp) {
  TResultsTree Tree;
  int Changes = 0;
  Tree.OnChanged = [&] { ++Changes; };
  TNode* T = Tree.AddRoot({L"T"});
  TNode* I1 = Tree.AddChild(T, {L"1"});
  TNode* I2 = Tree.AddChild(T, {L"2"});
  TNode* U = Tree.AddRoot({L"U"});
  TNode* J1 = Tree.AddChild(U, {L"j"});
  EXPECT_EQ(T->CheckState, TCheckState::Checked) << "new rows start checked";
  // Only items count, not the two threat rows: two under T and one under U.
  EXPECT_EQ(Tree.GetFoundItemsCount(), 3);

  Tree.ToggleCheck(I2);
  EXPECT_EQ(T->CheckState, TCheckState::Mixed);
  EXPECT_EQ(Tree.GetFoundItemsCount(), 2) << "mixed threat rows do not count";
  Tree.ToggleCheck(T);  // a mixed row becomes checked with all below it
  EXPECT_EQ(I2->CheckState, TCheckState::Checked);
  Tree.ToggleCheck(I1);
  Tree.ToggleCheck(I2);
  EXPECT_EQ(T->CheckState, TCheckState::Unchecked);

  // Uncheck all, then one threat: only its items count.
  Tree.SetChildrenCheckState(nullptr, TCheckState::Unchecked);
  EXPECT_EQ(Tree.GetFoundItemsCount(), 0);
  Tree.ToggleCheck(U);
  EXPECT_EQ(J1->CheckState, TCheckState::Checked);
  EXPECT_EQ(Tree.GetFoundItemsCount(), 1);
  // Only asks that the callback ran; how often it runs per change is left open.
  EXPECT_GT(Changes, 0);

  // A new item takes its threat's state; under a mixed threat it starts checked.
  EXPECT_EQ(Tree.AddChild(T, {L"3"})->CheckState, TCheckState::Unchecked);
  // Unchecking its only item makes U unchecked, so k starts unchecked as well. Toggling k then
  // leaves j off and k on, which is the mixed state the last check needs.
  Tree.ToggleCheck(J1);
  Tree.AddChild(U, {L"k"});
  Tree.ToggleCheck(U->Children[1].get());
  ASSERT_EQ(U->CheckState, TCheckState::Mixed);
  EXPECT_EQ(Tree.AddChild(U, {L"l"})->CheckState, TCheckState::Checked);
}

TEST(ResultsTree, VisibleRowsFollowExpansionAndDeletion) {
  TResultsTree Tree;
  TNode* T = Tree.AddRoot({L"T"});
  Tree.AddChild(T, {L"1"});
  TNode* I2 = Tree.AddChild(T, {L"2"});
  TNode* U = Tree.AddRoot({L"U"});
  EXPECT_EQ(Tree.VisibleCount(), 2) << "threats start collapsed";
  Tree.SetExpanded(T, true);
  ASSERT_EQ(Tree.VisibleCount(), 4);
  EXPECT_EQ(Tree.VisibleRow(2), I2);
  EXPECT_EQ(Tree.VisibleRow(3), U);
  EXPECT_EQ(Tree.VisibleRow(4), nullptr);
  EXPECT_EQ(Tree.VisibleIndexOf(U), 3);
  EXPECT_EQ(I2->Level(), 1);
  Tree.DeleteNode(I2);
  EXPECT_EQ(Tree.VisibleCount(), 3);
  // Deleting a threat removes its remaining item too, so U moves from row 2 to row 0.
  Tree.DeleteNode(T);
  EXPECT_EQ(Tree.VisibleRow(0), U);
  EXPECT_EQ(Tree.VisibleIndexOf(I2), -1);
}

TEST(Report, AnsiWhenItHoldsEveryCharacterElseUtf8WithMark) {
  TTempFolder Folder;
  const std::wstring File = Folder.Path() + L"report.txt";
  ASSERT_TRUE(SaveReport(File, {L"Version:\t1", L"C:\\plain.exe"}));
  EXPECT_EQ(ReadFileBytes(File), "Version:\t1\r\nC:\\plain.exe\r\n");
  ASSERT_TRUE(SaveReport(File, {L"C:\\\u65E5\u672C.exe"}));
  // The literal is split after the byte order mark because a hex escape takes every hex digit that
  // follows, and the C of the path would be read as part of \xBF.
  EXPECT_EQ(ReadFileBytes(File), "\xEF\xBB\xBF" "C:\\\xE6\x97\xA5\xE6\x9C\xAC.exe\r\n");
}

TEST(Report, AFailedWriteLeavesTheOldReportWhole) {
  TTempFolder Folder;
  const std::wstring File = Folder.Path() + L"report.txt";
  WriteFileBytes(File, "old report\r\n");
  {
    // A reader that lets nobody write, move or delete the old report.
    NWindows::CHandle Reader(
        CreateFileW(File.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Reader.IsValid());
    // Proves the lock holds before SaveReport is tried. This handle shares both reading and
    // writing, so only the reader's sharing mode can refuse it.
    NWindows::CHandle Writer(
        CreateFileW(File.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_FALSE(Writer.IsValid()) << "the old report cannot be written now";
    EXPECT_FALSE(SaveReport(File, {L"new"}));
  }
  EXPECT_EQ(ReadFileBytes(File), "old report\r\n");
}

TEST(ScanControl, StatesAndWhatTheScanLinkDoes) {
  struct TCase {
    bool Exists, Active, Completed;
    TScanState State;
  };
  // A scan object that exists but is neither active nor completed is still stopping; once
  // completed it counts as idle even while the object remains.
  const TCase States[] = {
      {false, false, false, TScanState::Idle},    {true, true, false, TScanState::Scanning},
      {true, false, true, TScanState::Idle},      {true, false, false, TScanState::Stopping},
  };
  for (const TCase& C : States) EXPECT_EQ(ScanStateOf(C.Exists, C.Active, C.Completed), C.State);
  EXPECT_EQ(ScanStateOf(nullptr), TScanState::Idle);

  EXPECT_EQ(ScanLinkAction(false, TScanState::Idle), TScanLinkAction::StartScan);
  EXPECT_EQ(ScanLinkAction(false, TScanState::Scanning), TScanLinkAction::StopScan);
  EXPECT_EQ(ScanLinkAction(false, TScanState::Stopping), TScanLinkAction::ShowAbortingMessage);
  // A true first argument decides alone, whatever the scan is doing.
  for (TScanState S : {TScanState::Idle, TScanState::Scanning, TScanState::Stopping})
    EXPECT_EQ(ScanLinkAction(true, S), TScanLinkAction::BackToResults);

  EXPECT_EQ(ElapsedTimeText(0), L"00:00:00");
  // Elapsed time is passed in days, so 3723 seconds are divided by the 86400 of a day.
  EXPECT_EQ(ElapsedTimeText((3600.0 + 2 * 60 + 3) / 86400), L"01:02:03");
  EXPECT_EQ(ElapsedTimeText(25.0 / 24), L"01:00:00") << "a scan longer than a day shows the hours modulo 24";

  // The file walk's position passes 100 before its count is done; the bar and the
  // caption stop at 100.
  const int64_t Positions[][2] = {{0, 0}, {57, 57}, {100, 100}, {305, 100}, {-1, 0}};
  for (const auto& P : Positions) EXPECT_EQ(ShownPercent(P[0]), P[1]) << P[0];
}

TEST(Reminder, PeriodsAndWhenTheyRunOut) {
  // Indexed by the position in the period list. The last entry, 0 days, means no reminder, and
  // positions outside the list give the same 0.
  const int Days[] = {3, 7, 14, 21, 30, 60, 90, 180, 365, 0};
  for (int I = 0; I <= 9; ++I) EXPECT_EQ(RemindPeriodDays(I), Days[I]) << I;
  EXPECT_EQ(RemindPeriodDays(-1), 0);
  EXPECT_EQ(RemindPeriodDays(10), 0);
  // The arguments are the period's position, the current day and the day of the last reminder.
  // Here 103 - 100 equals the 3 days of position 0, and the reminder is due only beyond that.
  EXPECT_FALSE(ReminderDue(0, 103.0, 100.0)) << "exactly the period is not yet past";
  EXPECT_TRUE(ReminderDue(0, 103.01, 100.0));
  EXPECT_TRUE(ReminderDue(2, 45000.0, 0.0)) << "never reminded: due at once";
  // A period of 0 days must be ruled out before the dates are compared; otherwise 45000 days since
  // the last reminder would make it due.
  EXPECT_FALSE(ReminderDue(9, 45000.0, 0.0));
  EXPECT_FALSE(ReminderDue(42, 45000.0, 0.0));
}
