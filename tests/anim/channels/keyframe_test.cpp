/*
 * Checks key-frame animations, which store whole frames of floats, and float track sets. A
 * key-frame block holds a header, two sections of per-bone channel codes, one for plain frames and
 * one for blends, and then the frames, which are read in the order of the codes. Most tests place
 * the same five-bone block, sample it into a pose prefilled with -99 and look both at what was
 * written and at what was left alone. FixUpData rewrites the codes inside the block, and the block
 * must still sample afterwards.
 */
#include "anim/channels/keyframe_anim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "anim/anim_fixture.h"

namespace {

namespace enc = modgen::anim;

// Five bones: 0 to 2 list nothing, bone 3 a quaternion then a translation, bone 4 a translation.
enc::Block FiveBoneFrames() {
  // Ten floats a frame: bone 3's quaternion and translation, then bone 4's translation, whose x is
  // 10 plus the frame number, so a result shows which frame or blend it came from.
  std::vector<std::vector<float>> frames;
  for (int f = 0; f < 4; ++f) {
    const float x = static_cast<float>(f);
    frames.push_back({0.1f * x, 0, 0, 1, x, 2 * x, 3 * x, 10 + x, 0, 0});
  }
  return enc::KeyFrameAnim({{}, {}, {}, {0, 2}, {2}}, frames);
}

class KeyFrameTest : public AnimTest {};

TEST_F(KeyFrameTest, TheHeaderCountsSectionWordsFrameWordsAndFrames) {
  PlacedBlock placed(FiveBoneFrames());
  // Each bone takes a count word and one word per code, so bone 3 with two codes takes three.
  EXPECT_EQ(QXGLAnim::Read32(placed.block + 4), 8u);   // 1 + 1 + 1 + 3 + 2 words
  EXPECT_EQ(QXGLAnim::Read32(placed.block + 8), 10u);  // 4 + 3 + 3 floats
  EXPECT_EQ(QXGLAnim::Read32(placed.block + 12), 4u);
  float frames = 0;
  EXPECT_TRUE(Make(placed)->GetDuration(&frames));
  EXPECT_EQ(frames, 4.0f);
}

TEST_F(KeyFrameTest, FrameChoiceClampsAndBlendsOnlyWithAFractionAndTheFlag) {
  PlacedBlock placed(FiveBoneFrames());
  auto* anim = static_cast<QXGLAnim::KeyFrameAnim*>(Make(placed));
  struct Case {
    float time;
    bool flag;
    float bone4x;
  };
  // Frames run from 0 to 3, so -3 gives frame 0 and 7.5 gives frame 3. Time 2.5 gives 12 with the
  // flag off and 12.5 with it on.
  for (const Case& c : {Case{-3, true, 10}, Case{3, true, 13}, Case{7.5f, true, 13}, Case{2, true, 12},
                        Case{2.5f, false, 12}, Case{2.5f, true, 12.5f}, Case{0.25f, true, 10.25f}}) {
    TestPose pose(5);
    anim->interpolate = c.flag;
    ASSERT_TRUE(anim->Sample(c.time, pose.pose(), nullptr));
    EXPECT_FLOAT_EQ(pose.translation(4)[0], c.bone4x) << c.time;
    EXPECT_EQ(pose.bone(0)[0], -99.0f);  // bones without codes are not written
  }
}

TEST_F(KeyFrameTest, ABlendNlerpsRotationsAndLerpsTranslations) {
  PlacedBlock placed(FiveBoneFrames());
  TestPose pose(5);
  ASSERT_TRUE(Make(placed)->Sample(1.5f, pose.pose(), nullptr));
  // Halfway between x = 0.1 and x = 0.2, with w = 1 at both ends. The stored quaternions aren't
  // unit length; the blend divides by the length.
  const float x = 0.15f, length = std::sqrt(x * x + 1);
  EXPECT_FLOAT_EQ(pose.rotation(3)[0], x / length);
  EXPECT_FLOAT_EQ(pose.rotation(3)[3], 1 / length);
  EXPECT_FLOAT_EQ(pose.translation(3)[1], 3.0f);
  EXPECT_FLOAT_EQ(pose.translation(3)[2], 4.5f);
}

TEST_F(KeyFrameTest, AMaskedOffBoneIsSkippedByItsCodesBytes) {
  PlacedBlock placed(FiveBoneFrames());
  QXGLAnim::BoneMask mask;
  BoneMask_SetAll(&mask, true);
  BoneMask_Set(&mask, 3, false);
  // One whole time and one with a fraction, so both plain and blended reads must step over bone
  // 3's seven floats. Otherwise bone 4 would get bone 3's data.
  for (float time : {2.0f, 2.5f}) {
    TestPose pose(5);
    ASSERT_TRUE(Make(placed)->Sample(time, pose.pose(), &mask));
    EXPECT_EQ(pose.rotation(3)[0], -99.0f);
    EXPECT_EQ(pose.translation(3)[0], -99.0f);
    EXPECT_FLOAT_EQ(pose.translation(4)[0], 10 + time);
  }
}

TEST_F(KeyFrameTest, EulerCodesBecomeQuaternions) {
  // Code 1 holds three angles in degrees: 90 about x gives sin 45° in x and cos 45° in w.
  PlacedBlock placed(enc::KeyFrameAnim({{1}}, {{90, 0, 0}}));
  TestPose pose(1);
  ASSERT_TRUE(Make(placed)->Sample(0, pose.pose(), nullptr));
  EXPECT_NEAR(pose.rotation(0)[0], std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(pose.rotation(0)[3], std::sqrt(0.5f), 1e-6f);
}

TEST_F(KeyFrameTest, FixUpBindsKnownCodesAndReportsUnknownOnes) {
  PlacedBlock placed(FiveBoneFrames());
  const QXGLAnim::SpanBounds bounds = placed.Bounds();
  ASSERT_TRUE(pool.FixUpData(placed.block, bounds));
  // Section 1 starts at byte 16 and takes 8 words, so section 2 starts at 16 + 32 = 48. Word 4 of
  // each is bone 3's first code, after the three empty counts and its own.
  EXPECT_EQ(QXGLAnim::Read32(placed.block + 16 + 4 * 4), QXGLAnim::kBoundCode | 0u);   // section 1, code 0
  EXPECT_EQ(QXGLAnim::Read32(placed.block + 16 + 4 * 5), QXGLAnim::kBoundCode | 2u);   // section 1, code 2
  EXPECT_EQ(QXGLAnim::Read32(placed.block + 48 + 4 * 4), QXGLAnim::kBoundCode | 3u);   // section 2 blends
  TestPose pose(5);
  // Samples the block whose codes are now bound: an object must accept these as well as raw ones.
  ASSERT_TRUE(Make(placed)->Sample(2.5f, pose.pose(), nullptr));
  EXPECT_FLOAT_EQ(pose.translation(4)[0], 12.5f);

  PlacedBlock bad(enc::KeyFrameAnim({{0, 7}}, {{0, 0, 0, 1, 0, 0, 0}}));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(pool.FixUpData(bad.block, bad.Bounds()));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Bad signature channel type\n"), std::string::npos);
  EXPECT_EQ(QXGLAnim::Read32(bad.block + 16 + 8), 7u);  // left as it was
  EXPECT_TRUE(Refused(bad));
}

TEST_F(KeyFrameTest, HostileBlocksAreRefused) {
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
    uint32_t cut;
  };
  // Offset 0 means no edit, for the case that only cuts bytes. Byte 16 + 12 is bone 3's count,
  // with just four words left after it in the section. 0x40000000 words of four bytes would wrap
  // to 0 in 32 bits, so the size needs wider arithmetic.
  for (const Case& c : {Case{"frames past the block", 12, 5, 0}, Case{"no frames", 12, 0, 0},
                        Case{"a count past its section", 16 + 12, 9, 0}, Case{"codes past the frame", 8, 3, 0},
                        Case{"truncated", 0, 0, 4}, Case{"sections past the block", 4, 0x40000000, 0}}) {
    PlacedBlock placed(FiveBoneFrames(), c.cut);
    if (c.offset) placed.Set32(c.offset, c.value);
    EXPECT_TRUE(Refused(placed)) << c.what;
  }
  PlacedBlock placed(FiveBoneFrames());
  // Four bones for a five-bone block: refused before the first float is written.
  TestPose small(4);
  EXPECT_FALSE(Make(placed)->Sample(0, small.pose(), nullptr));
  EXPECT_EQ(small.floats[0], -99.0f);
}

TEST_F(KeyFrameTest, FloatTrackSetsWriteEachFloatAtItsIndex) {
  PlacedBlock placed(enc::FloatTrackSet({5, 30, 7}, {{1, 2, 3}, {3, 6, 9}}));
  EXPECT_EQ(QXGLAnim::Read16(placed.block + 14), 0);  // the odd count's pad
  QXGLAnim::AnimObject* tracks = Make(placed);
  std::vector<float> target(31, -1.0f);
  // Half way from frame 0 to frame 1: index 5 gets (1 + 3) / 2 = 2. The target's size is given in
  // bytes.
  tracks->Evaluate(0, 0.5f, {target.data(), 31 * 4});
  EXPECT_FLOAT_EQ(target[5], 2.0f);
  EXPECT_FLOAT_EQ(target[30], 4.0f);
  EXPECT_FLOAT_EQ(target[7], 6.0f);
  EXPECT_EQ(target[6], -1.0f);
  TestPose pose(3);
  EXPECT_FALSE(tracks->Sample(0, pose.pose(), nullptr));
  std::vector<float> small(30, -1.0f);
  tracks->Evaluate(0, 1.0f, {small.data(), 30 * 4});
  EXPECT_EQ(small[5], -1.0f);  // index 30 does not fit: nothing written

  PlacedBlock cut(enc::FloatTrackSet({5, 30, 7}, {{1, 2, 3}, {3, 6, 9}}), 4);
  EXPECT_TRUE(Refused(cut));
}

}  // namespace
