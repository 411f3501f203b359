/*
 * Checks how a spyware id becomes a name, category and severity read from SPYWARE_NAME_CATEGORY.
 * The fixture fills three rows, and the first test compares found rows, a row of NULLs and ids
 * without a row, then reads row 7 again through a TSpyware. The second test takes away the table
 * and then the connection, and expects ESQLite3 both times.
 */
#include <gtest/gtest.h>

#include "TestSignatures.h"
#include "db/Database.h"
#include "items/Spyware.h"

namespace {

// The process-wide connection pointed at a small database of the test's own.
class SpywareInfoTest : public ::testing::Test {
protected:
  vnktest::TTestSignatures Signatures{"INSERT INTO SPYWARE_NAME_CATEGORY VALUES (7, 'Bad.Thing', 'Trojan', 4);"
                                      "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (8, NULL, NULL, NULL);"
                                      "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (9, 'W\xC3\xA9ird', 'Adware', 2);"};
};

TEST_F(SpywareInfoTest, RowsAndEveryKindOfMissingRow) {
  struct {
    int Id;
    const wchar_t* Name;
    const wchar_t* Category;
    int Severity;
  } Cases[] = {
      {7, L"Bad.Thing", L"Trojan", 4},
      {9, L"W\x00e9ird", L"Adware", 2},
      {8, L"", L"", 0},  // NULL columns read as empty and 0
      {10, L"", L"", 1},
      {0, L"", L"", 1},
      {-7, L"", L"", 1},
  };
  for (auto& C : Cases) {
    // Seeded with junk so that a field the load leaves untouched fails the comparison; id 10,
    // which has no row, must still end as two empty strings and severity 1.
    TSpywareInfo Info{L"stale", L"stale", 99};
    LoadSpywareInfo(C.Id, Info);
    EXPECT_EQ(Info.Name, C.Name) << C.Id;
    EXPECT_EQ(Info.Category, C.Category) << C.Id;
    EXPECT_EQ(Info.Severity, C.Severity) << C.Id;
  }
  TSpyware Record(7);
  EXPECT_EQ(Record.Name(), L"Bad.Thing");
  EXPECT_EQ(Record.Category(), L"Trojan");
  EXPECT_EQ(Record.Severity(), 4);
  EXPECT_EQ(Record.GetPartsCount(), 0);
}

TEST_F(SpywareInfoTest, DatabaseProblemsRaiseInsteadOfANamelessRecord) {
  Signatures.Exec("DROP TABLE SPYWARE_NAME_CATEGORY");
  TSpywareInfo Info{L"stale", L"stale", 99};
  EXPECT_THROW(LoadSpywareInfo(7, Info), ESQLite3);
  EXPECT_THROW(TSpyware NoTable(7), ESQLite3);
  ASSERT_TRUE(CloseDatabase());
  EXPECT_THROW(LoadSpywareInfo(7, Info), ESQLite3);
}

}  // namespace
