/*
 * Checks quantised scalar and vector streams, whose blocks open with an absolute key followed by
 * deltas. One block is written by hand so its numbers can be followed; the others come from the
 * encoder and must return their source within a tolerance. A stream keeps what it last decoded, so
 * some tests compare one walked through many times or masks with a fresh one. Damaged blocks and
 * too small a pose must be refused.
 */
#include "anim/channels/quantised_stream.h"

#include <gtest/gtest.h>

#include <cmath>

#include "anim/anim_fixture.h"

namespace {

namespace enc = modgen::anim;

// K = 3 keys at frames 0, 10, 20; one track into float 13 (bone 1); blocks of
// 2 keys; base 0, range 65535 (value step 1), delta low 32768 (minimum 1),
// span 255 (step 2); block 0: 100 then delta byte 3 (key 1 = 100 + 1 + 6);
// block 1: 200. One constant track: float 0 = 42.
enc::Block HandScalarStream() {
  // Counted in bytes, the header has the float index address at 4, the frame address at 8, the key
  // count at 12 and the track count at 14. At 16 the low byte is the block shift and the high byte
  // the number of constants. The delta byte 3 is padded to a word, so block 1 starts on a word.
  enc::Block block = HandBlock({21, 0, 44, 0, 46, 0, 3, 1, 0x0101, 0,  // header
                                0, 0, 0xFF00, 0x477F, 32768, 255,       // base 0.0, range 65535.0, L, D
                                100, 0x0003, 200,                       // blocks
                                0, 0, 0x4228,                           // constant index 0, value 42.0
                                13, 10, 20});                           // float indexes, frames
  // These two 32-bit fields hold offsets into the block, 44 for the float indexes and 46 for the
  // frames.
  block.addressFields = {4, 8};
  return block;
}

class StreamTest : public AnimTest {};

TEST_F(StreamTest, AHandWrittenScalarStreamDecodesKeysAndInterpolatesBetweenFrames) {
  PlacedBlock placed(HandScalarStream());
  QXGLAnim::AnimObject* stream = Make(placed);
  struct Case {
    float time;
    float value;
  };
  // Time 15 averages 107 from block 0 and 200 from block 1, so it spans a block border. Time 12
  // follows 25 to make the stream go back.
  for (const Case& c : {Case{0, 100}, Case{5, 103.5f}, Case{10, 107}, Case{15, 153.5f}, Case{20, 200}, Case{25, 200},
                        Case{12, 107 + 0.2f * 93}}) {
    const std::vector<float> pose = Sampled(stream, c.time, 2);
    EXPECT_FLOAT_EQ(pose[13], c.value) << c.time;
    EXPECT_EQ(pose[0], 42.0f);
    EXPECT_EQ(pose[1], -99.0f);
  }
  float frames = 0;
  EXPECT_TRUE(stream->GetDuration(&frames));
  EXPECT_EQ(frames, 21.0f);
}

TEST_F(StreamTest, OneKeyNeverInterpolates) {
  PlacedBlock placed(enc::ScalarStream({}, {4}, {{2.5f}}));
  QXGLAnim::AnimObject* stream = Make(placed);
  for (float t : {-0.5f, 0.0f, 0.5f, 3.0f}) EXPECT_FLOAT_EQ(Sampled(stream, t, 1)[4], 2.5f) << t;
  float frames = 0;
  EXPECT_TRUE(stream->GetDuration(&frames));
  EXPECT_EQ(frames, 1.0f);
}

// Values are indexed by key, then track. The phase shifts by one radian a track, so swapped tracks
// would show.
std::vector<std::vector<float>> Sines(int keys, int tracks) {
  std::vector<std::vector<float>> values(keys);
  for (int k = 0; k < keys; ++k)
    for (int t = 0; t < tracks; ++t) values[k].push_back(5.0f * std::sin(0.1f * k + t));
  return values;
}

TEST_F(StreamTest, SinesRoundTripWithinTheQuantisation) {
  const int keys = 120, tracks = 6;
  const auto values = Sines(keys, tracks);
  std::vector<uint16_t> indexes;
  for (int t = 0; t < tracks; ++t) indexes.push_back(static_cast<uint16_t>(12 * t + 8));
  // Shift 0 makes blocks of one key with no deltas; shift 5 makes blocks of 32, where up to 31
  // deltas add up and the same 0.01 must hold.
  for (int shift : {0, 3, 5}) {
    PlacedBlock placed(enc::ScalarStream({shift, {}}, indexes, values));
    QXGLAnim::AnimObject* stream = Make(placed);
    // Stops one key early because the half-frame sample needs key k + 1.
    for (int k = 0; k + 1 < keys; ++k) {
      const std::vector<float> at = Sampled(stream, float(k), tracks);
      const std::vector<float> half = Sampled(stream, k + 0.5f, tracks);
      for (int t = 0; t < tracks; ++t) {
        ASSERT_NEAR(at[indexes[t]], values[k][t], 0.01f) << "key " << k << " shift " << shift;
        ASSERT_NEAR(half[indexes[t]], (values[k][t] + values[k + 1][t]) / 2, 0.01f) << "key " << k;
      }
    }
  }
}

TEST_F(StreamTest, VectorSinesRoundTripWithFrameNumbers) {
  const int keys = 60, tracks = 4;
  std::vector<std::vector<std::array<float, 3>>> values(keys);
  std::vector<uint16_t> frames;
  for (int k = 0; k < keys; ++k) {
    for (int t = 0; t < tracks; ++t)
      values[k].push_back({std::sin(0.2f * k + t), 3 * std::cos(0.2f * k), 0.5f * k});
    if (k) frames.push_back(static_cast<uint16_t>(3 * k));
  }
  std::vector<uint16_t> indexes = {8, 20, 32, 44};
  PlacedBlock placed(enc::VectorStream({2, frames}, indexes, values, {56}, {{1, 2, 3}}));
  QXGLAnim::AnimObject* stream = Make(placed);
  for (int k = 0; k + 1 < keys; ++k) {
    // Keys are 3 frames apart, so 1.5 further on is halfway to the next.
    const std::vector<float> at = Sampled(stream, 3.0f * k + 1.5f, 5);
    for (int t = 0; t < tracks; ++t)
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(at[indexes[t] + c], (values[k][t][c] + values[k + 1][t][c]) / 2, 0.01f) << k << " " << t;
    EXPECT_EQ(at[56], 1.0f);
    EXPECT_EQ(at[58], 3.0f);
  }
  float duration = 0;
  EXPECT_TRUE(stream->GetDuration(&duration));
  EXPECT_EQ(duration, 3.0f * (keys - 1) + 1);
}

TEST_F(StreamTest, StepsForwardAndBackwardGiveWhatAFreshDecodeGives) {
  std::vector<uint16_t> indexes = {0, 13, 26};
  PlacedBlock scalar(enc::ScalarStream({3, {}}, indexes, Sines(40, 3)));
  ExpectWalkMatchesFresh(pool, scalar, 3, 40, 1e-4f);
  std::vector<uint16_t> frames;
  // Frames are 2 apart except for one gap of 3, from key 20 at 40 to key 21 at 43, so even spacing
  // cannot be assumed. The last is 79.
  for (int k = 1; k < 40; ++k) frames.push_back(static_cast<uint16_t>(k * 2 + (k > 20)));
  PlacedBlock timed(enc::ScalarStream({2, frames}, indexes, Sines(40, 3)));
  ExpectWalkMatchesFresh(pool, timed, 3, 80, 1e-4f);
}

TEST_F(StreamTest, MaskedSamplesWriteOnlyTheirBonesAndAnUnmaskedOneRedecodesAll) {
  std::vector<uint16_t> indexes = {8, 20, 32};  // bones 0, 1, 2
  PlacedBlock placed(enc::ScalarStream({3, {}}, indexes, Sines(30, 3)));
  QXGLAnim::AnimObject* stream = Make(placed);
  QXGLAnim::BoneMask mask;
  BoneMask_SetAll(&mask, false);
  BoneMask_Set(&mask, 1, true);
  for (float t : {1.0f, 2.5f, 4.0f, 6.0f}) {
    const std::vector<float> masked = Sampled(stream, t, 3, &mask);
    EXPECT_EQ(masked[8], -99.0f);
    EXPECT_EQ(masked[32], -99.0f);
    EXPECT_NE(masked[20], -99.0f);
  }
  QXGLAnim::AnimObject* fresh = Make(placed);
  // The masked samples needed bone 1 alone. Stale state for bones 0 and 2 would make this differ
  // from the fresh stream.
  EXPECT_EQ(Sampled(stream, 7.0f, 3), Sampled(fresh, 7.0f, 3));
  BoneMask_Set(&mask, 0, true);  // another mask: every key is decoded again
  EXPECT_EQ(Sampled(stream, 7.5f, 3, &mask)[8], Sampled(fresh, 7.5f, 3)[8]);
}

TEST_F(StreamTest, HostileStreamsAreRefused) {
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
    bool word;
  };
  for (const Case& c : {Case{"keys past the block", 12, 40, false}, Case{"no keys", 12, 0, false},
                        Case{"tracks past the block", 14, 9, false}, Case{"2^16 keys a block", 16, 0x0110, false},
                        Case{"float indexes outside", 4, 0x1000, true}, Case{"frames outside", 8, 0x1000, true},
                        Case{"float index past 256 bones", 44, 3072, false}, Case{"frames falling", 48, 5, false},
                        Case{"constants past the block", 16, 0x0901, false}}) {
    // At 16, 0x0110 asks for a shift of 16 and 0x0901 for nine constants. Index 3072 is the first
    // float past 256 * 12, and a frame 5 after frame 10 breaks the rising order.
    PlacedBlock placed(HandScalarStream());
    if (c.word)
      placed.Set32(c.offset, c.value);
    else
      placed.Set16(c.offset, static_cast<uint16_t>(c.value));
    EXPECT_TRUE(Refused(placed)) << c.what;
  }
  PlacedBlock cut(HandScalarStream(), 1);
  EXPECT_TRUE(Refused(cut));
  PlacedBlock placed(HandScalarStream());
  TestPose small(1);  // the track writes bone 1
  EXPECT_FALSE(Make(placed)->Sample(0, small.pose(), nullptr));
  // The constant's float 0 would fit in this pose, yet stays unwritten: a refused sample leaves
  // the pose as it was.
  EXPECT_EQ(small.floats[0], -99.0f);
}

TEST_F(StreamTest, EvaluateAtWritesThePoseOfTheTime) {
  PlacedBlock placed(HandScalarStream());
  QXGLAnim::AnimObject* stream = Make(placed);
  TestPose pose(2);
  EXPECT_TRUE(stream->EvaluateAt(15, pose.pose()));
  EXPECT_FLOAT_EQ(pose.floats[13], 153.5f);
}

}  // namespace
