// The progress line of the update page, and the hand-over of a downloaded archive.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "DbFixtures.h"
#include "TestSupport.h"
#include "app/update/UpdateSteps.h"
#include "base/Options.h"
#include "db/Database.h"

namespace {

TEST(UpdateSteps, ProgressPercent) {
  struct TCase {
    int64_t Downloaded, Total;
    int Percent;
  };
  const TCase Cases[] = {
      {50, 200, 25}, {0, 200, 0}, {199, 200, 99}, {200, 200, 100}, {10, 0, 0}, {10, -5, 0},
      {3000000000LL, 6000000000LL, 50},  // beyond 32 bits
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(UpdateProgressPercent(C.Downloaded, C.Total), C.Percent) << C.Downloaded << " of " << C.Total;
}

TEST(UpdateSteps, ProgressTextCarriesThePercent) {
  EXPECT_EQ(UpdateProgressText(25), L"Downloading databases: 25 % completed...");
}

// A reader (a virus scanner, an indexer) that holds the archive waiting delays the
// hand-over of the newer one for a moment only; one that holds it for good makes the
// hand-over fail, and nothing records an update.
TEST(UpdateSteps, TheHandOverWaitsOutAReaderOfTheArchiveWaiting) {
  struct TCase {
    const char* Name;
    DWORD HeldMs;  // INFINITE: through the whole hand-over
    bool HandedOver;
  };
  const TCase Cases[] = {{"held for a moment", 300, true}, {"held for good", INFINITE, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    vnktest::TTempDataFolder Data;
    const std::wstring Waiting = Data.Path() + kPendingUpdateFileName;
    const std::string Database = vnktest::PlainDatabaseBytes(vnktest::SchemaSql("upd", 2));
    vnktest::WriteArchive(Waiting, "database.db", Database, DatabasePassword(), "5");
    vnktest::WriteArchive(Data.Path() + kDownloadedUpdateFileName, "database.db", Database, DatabasePassword(), "7");
    HANDLE Reader = CreateFileW(Waiting.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Reader, INVALID_HANDLE_VALUE);
    std::thread Release;
    if (C.HeldMs != INFINITE) Release = std::thread([&] {
        Sleep(C.HeldMs);
        CloseHandle(Reader);
      });
    TOptions Options;
    std::wstring Error;
    EXPECT_EQ(TakeOverUpdate(Options, Error), C.HandedOver) << vnktest::Narrow(Error);
    if (Release.joinable()) Release.join();
    else CloseHandle(Reader);
    EXPECT_EQ(GetPendingUpdateCount(), C.HandedOver ? 7 : 5);
    EXPECT_EQ(vnktest::FileExists(Data.Path() + kDownloadedUpdateFileName), !C.HandedOver);
    EXPECT_EQ(Options.GetOption(L"KnownSpywares", -1), C.HandedOver ? 7 : -1);
    EXPECT_EQ(Options.GetOption(L"LastUpdate", 0.0) != 0.0, C.HandedOver);
  }
}

}  // namespace
