#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/DataFolderNames.h"
#include "base/FilesBeside.h"
#include "base/ProcessGone.h"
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
      {L"backups.ini.99-0123456789abcdef.vnknew", true},
      {L"solve.dat.7-FEDCBA9876543210.vnkaside", true},
      {L"anything.1.vnkcopy", true},
      {L"database.db-journal", true},
      {L"tempfile.db-wal", true},
      {L"Varnokel.exe.log", true},
      {L"rf1A2B.tmp", true},
      // Near misses.
      {L"dbaseup.db", false},  // the archive the update brings
      {L"descs_1033.ini", false},
      {L"options.ini.bak", false},
      {L"solve.dat.taken", false},
      {L"solve.dat.x1.taken", false},
      {L"backups.ini.99-0123456789abcde.vnknew", false},   // a digit short
      {L"backups.ini.99-0123456789abcdefa.vnknew", false},  // a digit more
      {L"backups.ini.99-0123456789abcdeg.vnknew", false},
      {L"backups.ini.-0123456789abcdef.vnknew", false},     // no process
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
  for (const std::wstring& Made : {NameBeside(L"restore.dat", kNewSuffix), CopyBeside(L"x"),
                                   NameBeside(kBackupFolderName, kAsideSuffix),
                                   PidMadeName(kPendingUpdateFileName, kClaimedSuffix),
                                   PidMadeName(kSolveListName, kTakenSuffix),
                                   NameBeside(kSolveListName, kAsideSuffix)})
    EXPECT_TRUE(IsDataFolderOwnName(Made)) << Narrow(Made);
}

// A name made beside a file tells a later start which process made it (whether its
// maker has ended), and no one can foresee the next one.
TEST(DataFolderNames, ANameMadeBesideAFileTellsItsMakerAndIsNeverTheSameTwice) {
  const std::wstring First = NameBeside(L"backups.ini", kNewSuffix), Second = NameBeside(L"backups.ini", kNewSuffix);
  EXPECT_NE(First, Second);
  for (const std::wstring& Made : {First, Second}) {
    std::wstring Base;
    DWORD Pid = 0;
    ASSERT_TRUE(ParsePidName(Made, kNewSuffix, Base, Pid)) << Narrow(Made);
    EXPECT_EQ(Base, L"backups.ini");
    EXPECT_EQ(Pid, GetCurrentProcessId());
  }
}

}  // namespace
