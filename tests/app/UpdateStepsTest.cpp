// The progress line of the update page.
#include <gtest/gtest.h>

#include "app/update/UpdateSteps.h"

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

}  // namespace
