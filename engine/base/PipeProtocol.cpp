/*
 * Packs a command and its data into one frame and splits received bytes back into frames, both by
 * the same header layout.
 */
#include "base/PipeProtocol.h"

#include <cstdint>
#include <cstring>

const wchar_t kSchedulePipeName[] = L"\\\\.\\PIPE\\VNKSchedule";
const wchar_t kScheduleStartEventName[] = L"Global\\VNKScheduleCommEvent";

bool BuildPipeFrame(BYTE Command, const void* Data, DWORD DataSize, std::vector<BYTE>& Frame) {
  Frame.clear();
  if (DataSize > kPipeMaxDataSize) return false;
  Frame.resize(kPipeFrameHeaderSize + DataSize);
  // Lowest byte first: a size of 300 is stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) Frame[i] = static_cast<BYTE>(DataSize >> (8 * i));
  Frame[4] = Command;
  if (DataSize) std::memcpy(&Frame[kPipeFrameHeaderSize], Data, DataSize);
  return true;
}

void WalkPipeFrames(const void* Data, size_t DataSize, const TPipeFrameHandler& OnFrame) {
  const BYTE* Bytes = static_cast<const BYTE*>(Data);
  // 64-bit sums: a data size near 4 GiB must not wrap round to a small end.
  uint64_t Pos = 0;
  const uint64_t End = DataSize;
  // Pos never passes End, so the unsigned difference cannot wrap.
  while (End - Pos >= kPipeFrameHeaderSize) {
    const BYTE* Header = Bytes + Pos;
    uint64_t Size = uint64_t(Header[0]) | uint64_t(Header[1]) << 8 | uint64_t(Header[2]) << 16 |
                    uint64_t(Header[3]) << 24;
    uint64_t Next = Pos + kPipeFrameHeaderSize + Size;
    if (Next > End) return;
    // The handler gets a pointer into the caller's buffer, not a copy.
    OnFrame(Header[4], Header + kPipeFrameHeaderSize, static_cast<DWORD>(Size));
    Pos = Next;
  }
}
