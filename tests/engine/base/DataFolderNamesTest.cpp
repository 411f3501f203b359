#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/DataFolderNames.h"
#include "base/WholeFile.h"

using namespace vnktest;

namespace {

// The names the data folder's table takes, in every form and letter case, beside near
// misses that are anybody's files (an update may bring them, a start leaves them).
TEST(DataFolderNames, TheTableTakesTheProductsNamesAndFormsAndNothingBeside) {
  const std::pair<const wchar_t*, bool> Names[] = {
      {L"options.ini", true},
      {L"OPTIONS.INI", true},
      {L"backuped", true},
      {L"solve.dat", true},
      {L"solve.dat.4242.taken", true},
      {L"Restore.Dat.7.TAKEN", true},
      {L"dbaseup_run.db.12.vnkapply", true},
      {L"backups.ini.99.vnknew", true},
      {L"anything.1.vnkcopy", true},
      {L"database.db-journal", true},
      {L"tempfile.db-wal", true},
      {L"Varnokel.exe.log", true},
      {L"~vnkupdate3-1.tmp", true},
      {L"rf1A2B.tmp", true},
      // Near misses.
      {L"dbaseup.db", false},  // the archive the update brings
      {L"descs_1033.ini", false},
      {L"options.ini.bak", false},
      {L"solve.dat.taken", false},
      {L"solve.dat.x1.taken", false},
      {L"mysolve.dat", false},
      {L"backuped.txt", false},
      {L"log", false},
      {L"rf12345.tmp", false},
      {L"readme.txt", false},
  };
  for (const auto& N : Names) EXPECT_EQ(IsDataFolderOwnName(N.first), N.second) << Narrow(N.first);
}

// Every name the product makes beside a file fits the table's row for it.
TEST(DataFolderNames, NamesMadeBesideAFileAreTheTablesOwn) {
  for (const std::wstring& Made : {NewFileBeside(L"restore.dat"), CopyBeside(L"x"),
                                   PidMadeName(kPendingUpdateFileName, kClaimedSuffix),
                                   PidMadeName(kSolveListName, kTakenSuffix),
                                   PidMadeName(kSolveListName, kAsideSuffix)})
    EXPECT_TRUE(IsDataFolderOwnName(Made)) << Narrow(Made);
}

}  // namespace
