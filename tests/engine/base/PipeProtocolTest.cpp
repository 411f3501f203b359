/*
 * Pins the byte layout of a pipe frame from both ends: BuildPipeFrame must produce exact bytes,
 * and WalkPipeFrames must split hand-written bytes back into frames. A frame is a four-byte size,
 * low byte first, that counts the data only, then one command byte, then the data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/PipeProtocol.h"

namespace {

std::vector<BYTE> Bytes(std::initializer_list<int> List) { return std::vector<BYTE>(List.begin(), List.end()); }

// What a walk hands on, one "command:data" string a frame.
std::vector<std::string> Walk(const std::vector<BYTE>& Data) {
  std::vector<std::string> Frames;
  WalkPipeFrames(Data.data(), Data.size(), [&](BYTE Command, const BYTE* FrameData, DWORD Size) {
    // The explicit Size keeps zero bytes in the data, which a plain C string would end at.
    Frames.push_back(std::to_string(Command) + ":" + std::string(reinterpret_cast<const char*>(FrameData), Size));
  });
  return Frames;
}

}  // namespace

TEST(PipeFrame, ScheduleUpdatedIsFiveBytes) {
  std::vector<BYTE> Frame;
  ASSERT_TRUE(BuildPipeFrame(SCHEDULE_UPDATED, nullptr, 0, Frame));
  EXPECT_EQ(Frame, Bytes({0, 0, 0, 0, 0x7A}));

  // Frame still holds the previous five bytes, so this also shows that building replaces the
  // contents rather than appending.
  ASSERT_TRUE(BuildPipeFrame(9, "ab", 2, Frame));
  EXPECT_EQ(Frame, Bytes({2, 0, 0, 0, 9, 'a', 'b'}));
}

TEST(PipeFrame, LargestFrameFillsOneRead) {
  std::vector<BYTE> Data(kPipeMaxDataSize + 1, 'x');
  std::vector<BYTE> Frame;
  ASSERT_TRUE(BuildPipeFrame(1, Data.data(), kPipeMaxDataSize, Frame));
  EXPECT_EQ(Frame.size(), 10240u);
  // 10235 is 0x27FB, stored as FB 27; with the five header bytes it makes 10240.
  EXPECT_EQ(Frame[0] | Frame[1] << 8, 10235);
  EXPECT_FALSE(BuildPipeFrame(1, Data.data(), kPipeMaxDataSize + 1, Frame));
  EXPECT_TRUE(Frame.empty());
}

TEST(PipeFrame, WalkOfOneRead) {
  const std::vector<BYTE> Update = Bytes({0, 0, 0, 0, 122});
  auto Join = [](std::vector<BYTE> A, const std::vector<BYTE>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
  };
  // A cut or overlong frame ends the walk, but whole frames before it still count. In the wrapping
  // case 0xFFFFFFFB + 5 is 0 in 32 bits, so a sum taken that way would seem to fit.
  const struct {
    const char* Name;
    std::vector<BYTE> Read;
    std::vector<std::string> Frames;
  } Cases[] = {
      {"empty read", {}, {}},
      {"three bytes", Bytes({0, 0, 0}), {}},
      {"one command 122", Update, {"122:"}},
      {"two frames in one read", Join(Update, Update), {"122:", "122:"}},
      {"another command is skipped with its data",
       Join(Bytes({3, 0, 0, 0, 7, 0, 0, 0}), Update),
       {"7:" + std::string(3, '\0'), "122:"}},
      {"data reaching past the read", Bytes({10, 0, 0, 0, 122, 1, 2, 3, 4}), {}},
      {"a whole frame, then a cut header", Join(Update, Bytes({0, 0, 0})), {"122:"}},
      {"a whole frame, then a cut frame", Join(Update, Bytes({1, 0, 0, 0, 122})), {"122:"}},
      {"size near 4 GiB", Join(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 122}), Update), {}},
      {"size that wraps to the frame's own start", Join(Bytes({0xFB, 0xFF, 0xFF, 0xFF, 122}), Update), {}},
  };
  for (const auto& C : Cases) EXPECT_EQ(Walk(C.Read), C.Frames) << C.Name;
}
