#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "items/IntSet.h"

namespace {

TEST(IntSetTest, MembersWithTheSameHomeSlot) {
  TIntSet Set(1024);
  Set.Add(5);
  Set.Add(2053);  // home slot 5 too
  Set.Add(3077);
  EXPECT_TRUE(Set.InSet(5));
  EXPECT_TRUE(Set.InSet(2053));
  EXPECT_TRUE(Set.InSet(3077));
  EXPECT_FALSE(Set.InSet(1029));  // same home slot, never added
  EXPECT_EQ(Set.Size(), 1024);
  Set.Add(2053);
  EXPECT_EQ(Set.Count(), 3) << "adding a member again changes nothing";
}

TEST(IntSetTest, RunningOffTheEndDoublesTheTable) {
  TIntSet Set(1024);
  Set.Add(1023);
  Set.Add(2047);  // home slot 1023, the last one, is taken
  EXPECT_EQ(Set.Size(), 2048);
  EXPECT_TRUE(Set.InSet(1023));
  EXPECT_TRUE(Set.InSet(2047));
  EXPECT_FALSE(Set.InSet(3071)) << "a probe that reaches the last slot ends there";
  EXPECT_FALSE(Set.InSet(4095));
}

TEST(IntSetTest, GrowingKeepsMembersThatShareHomeSlotsInTheNewSize) {
  TIntSet Set(4);
  // 3, 7, 11, 15 share home slot 3 in 4 slots; 1, 9, 17, 33 share slot 1 in 8 and 16.
  std::vector<int> Keys = {3, 7, 11, 15, 1, 9, 17, 33, 2, 4};
  for (int K : Keys) Set.Add(K);
  for (int K : Keys) EXPECT_TRUE(Set.InSet(K)) << K;
  EXPECT_EQ(Set.Count(), static_cast<int>(Keys.size()));
  for (int K : {5, 6, 8, 10, 12, 13, 14, 16, 25, 41}) EXPECT_FALSE(Set.InSet(K)) << K;
}

TEST(IntSetTest, IdsOfZeroAndBelowAreNeverMembersAndBreakNothing) {
  TIntSet Set(8);
  for (int K : {0, -1, -8, -9, INT_MIN}) {
    Set.Add(K);
    EXPECT_FALSE(Set.InSet(K)) << K;
  }
  EXPECT_EQ(Set.Count(), 0);
  EXPECT_EQ(Set.Size(), 8);
  // A later chain through slot 0 still works.
  Set.Add(8);
  Set.Add(16);
  EXPECT_TRUE(Set.InSet(8));
  EXPECT_TRUE(Set.InSet(16));
}

TEST(IntSetTest, ASizeBelowOneStillMakesAUsableSet) {
  for (int Size : {0, -5}) {
    TIntSet Set(Size);
    Set.Add(3);
    Set.Add(INT_MAX);
    EXPECT_TRUE(Set.InSet(3));
    EXPECT_TRUE(Set.InSet(INT_MAX));
  }
}

TEST(IntSetTest, GrowthStaysBoundedWhenHomeSlotsPileUpAtTheEnd) {
  // Each of these ids lands on the last slot of every table size up to 2^30: the
  // plain doubling would double the table for each one until memory runs out.
  TIntSet Set(1024);
  std::vector<int> Keys;
  for (int Bits = 10; Bits <= 30; ++Bits) Keys.push_back((1 << Bits) - 1);
  Keys.push_back(INT_MAX);
  for (int K : Keys) Set.Add(K);
  for (int K : Keys) EXPECT_TRUE(Set.InSet(K)) << K;
  EXPECT_LE(static_cast<size_t>(Set.Size()), TIntSet::kWrapSize);

  // Past the wrap size the table grows with the number of members only.
  TIntSet Big(1024);
  const int N = static_cast<int>(TIntSet::kWrapSize);  // as many members as slots
  for (int K = 1; K <= N; ++K) Big.Add(K * 7919);
  EXPECT_EQ(Big.Count(), N);
  EXPECT_LE(Big.Size(), 4 * N);
  for (int K = 1; K <= N; K += 97) EXPECT_TRUE(Big.InSet(K * 7919)) << K;
  EXPECT_FALSE(Big.InSet(7919 * (N + 1)));
}

}  // namespace
