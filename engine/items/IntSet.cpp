/*
 * Add and InSet probe alike, from slot Key modulo table size up to the key or a free slot. That
 * home slot changes with the size, so Grow places the keys anew instead of copying slots.
 */
#include "items/IntSet.h"

namespace {
bool Wraps(size_t Size) { return Size >= TIntSet::kWrapSize; }
}  // namespace

// At least one slot: the modulo needs a nonzero size, and doubling zero would never grow.
TIntSet::TIntSet(int Size) : FHashTable(Size > 0 ? static_cast<size_t>(Size) : 1, 0) {}

TIntSet::TPlace TIntSet::Place(std::vector<int32_t>& Table, int32_t Key) {
  const size_t Size = Table.size();
  size_t I = static_cast<size_t>(Key) % Size;
  // A wrapping table is kept at most half full, so a free slot is always reached.
  for (size_t Steps = 0; Steps < Size; ++Steps) {
    if (Table[I] == 0) {
      Table[I] = Key;
      return TPlace::Added;
    }
    if (Table[I] == Key) return TPlace::Present;
    if (++I == Size) {
      if (!Wraps(Size)) return TPlace::OffTheEnd;
      I = 0;
    }
  }
  return TPlace::OffTheEnd;
}

void TIntSet::Grow(size_t NewSize) {
  if (NewSize < FHashTable.size()) return;
  for (;;) {
    std::vector<int32_t> Table(NewSize, 0);
    bool AllPlaced = true;
    for (int32_t Key : FHashTable) {
      if (Key != 0 && Place(Table, Key) == TPlace::OffTheEnd) {
        AllPlaced = false;
        break;
      }
    }
    if (AllPlaced) {
      FHashTable.swap(Table);
      return;
    }
    NewSize *= 2;
  }
}

void TIntSet::Add(int Key) {
  if (Key <= 0) return;
  for (;;) {
    // Tested before the key is looked up, so at 65536 slots holding 32768 members even a duplicate
    // doubles the table.
    if (Wraps(FHashTable.size()) && (FCount + 1) * 2 > FHashTable.size()) Grow(FHashTable.size() * 2);
    switch (Place(FHashTable, Key)) {
      case TPlace::Added: ++FCount; return;
      case TPlace::Present: return;
      // One doubling may not do: with 15 in 8 slots, 31 runs off the end at 8 and 16 slots and
      // fits at 32.
      case TPlace::OffTheEnd: Grow(FHashTable.size() * 2); break;
    }
  }
}

bool TIntSet::InSet(int Key) const {
  if (Key <= 0) return false;
  const size_t Size = FHashTable.size();
  size_t I = static_cast<size_t>(Key) % Size;
  // Keys are never removed, so a free slot proves the key absent.
  for (size_t Steps = 0; Steps < Size && FHashTable[I] != 0; ++Steps) {
    if (FHashTable[I] == Key) return true;
    if (++I == Size) {
      if (!Wraps(Size)) return false;
      I = 0;
    }
  }
  return false;
}
