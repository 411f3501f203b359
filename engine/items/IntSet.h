#pragma once
// The threat ids found in the file system during one scan: an open-addressing hash
// set of positive integers with linear probing. The registry scans that run later
// report a trace only when its threat id is a member.
//
// While the table is small the probe never wraps around: running off the end doubles
// the table instead. That alone would let a few ids whose home slots lie at the end
// double the table again and again, so from kWrapSize slots on the probe wraps around
// to slot 0 and the table grows only when it is half full: its size stays within the
// largest of its starting size, kWrapSize and four times the number of members.
#include <cstddef>
#include <cstdint>
#include <vector>

class TIntSet {
public:
  static constexpr size_t kWrapSize = size_t(1) << 16;

  explicit TIntSet(int Size);

  // Makes Key a member. Ids of 0 and below are no threat ids (an empty database
  // field reads as 0) and are ignored, so they can never disturb a probe chain.
  void Add(int Key);
  bool InSet(int Key) const;

  int Size() const { return static_cast<int>(FHashTable.size()); }
  int Count() const { return static_cast<int>(FCount); }

private:
  enum class TPlace { Added, Present, OffTheEnd };
  // Probes for Key in Table from its home slot and stores it in the first free slot.
  static TPlace Place(std::vector<int32_t>& Table, int32_t Key);
  // Rebuilds the table with at least NewSize slots; never shrinks it.
  void Grow(size_t NewSize);

  // The key held by each slot; 0 marks a free slot (members are above 0).
  std::vector<int32_t> FHashTable;
  size_t FCount = 0;
};
