/*
 * Drives the objects that steer other objects: one wraps time, one plays two children in sequence,
 * one runs a group, one fades between two and one mirrors. They are created bare by type and get
 * their children through Set, which has to come before use. The children are not owned, so the
 * tests destroy the controller and then each child. Poses start filled with a known number, -99 or
 * 7, which marks the floats that nothing wrote.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/anim_fixture.h"
#include "anim/objects/control_anims.h"
#include "anim/objects/cross_fade_anim.h"
#include "anim/pose/pose_math.h"

namespace {

namespace enc = modgen::anim;
using QXGLAnim::AnimObject;

// Every bone of four: rotation q and translation (v, v, v), on every one of 31 frames.
enc::Block Held(const enc::Quaternion& q, float v) {
  // Seven floats a bone, 28 a frame. As all frames are equal, the time a child is sampled at does
  // not matter, and only the fade's weight shapes the result.
  std::vector<float> frame;
  for (int bone = 0; bone < 4; ++bone) frame.insert(frame.end(), {q[0], q[1], q[2], q[3], v, v, v});
  return enc::KeyFrameAnim({{0, 2}, {0, 2}, {0, 2}, {0, 2}}, std::vector<std::vector<float>>(31, frame));
}

class ControlTest : public AnimTest {
 protected:
  template <class T>
  T* MakeType(uint32_t type) {
    // The cast is unchecked, so the type number passed in must be the one that belongs to T.
    return static_cast<T*>(pool.CreateByType(type));
  }
};

TEST_F(ControlTest, TimeWrapMapsTimesIntoItsRange) {
  auto* wrap = MakeType<QXGLAnim::TimeWrapAnim>(QXGLAnim::kTimeWrapAnim);
  PlacedBlock ramp(Ramp(11));
  AnimObject* child = Make(ramp);
  wrap->Set(child, 0, 10, 10);
  // Whole periods of 10 are added or taken away until the time lies in the range: -13 + 20 = 7 and
  // 27.5 - 20 = 7.5. Both ends count as inside, so 10 stays 10 and does not become 0.
  const struct {
    float in, out;
  } rows[] = {{12, 2}, {-3, 7}, {5, 5}, {10, 10}, {0, 0}, {-13, 7}, {27.5f, 7.5f}};
  for (const auto& row : rows) {
    EXPECT_FLOAT_EQ(wrap->Wrap(row.in), row.out) << row.in;
    TestPose pose(1);
    ASSERT_TRUE(wrap->Sample(row.in, pose.pose(), nullptr));
    EXPECT_FLOAT_EQ(pose.translation(0)[0], row.out) << row.in;
  }
  float duration;
  EXPECT_FALSE(wrap->GetDuration(&duration));
  pool.DestroyObject(wrap);
  pool.DestroyObject(child);
}

TEST_F(ControlTest, SequencePicksItsChildrenByTimeAndOverlapMode) {
  // The first child writes bones 0 and 1, the second bone 0 only (100 + its frame).
  PlacedBlock firstBlock(enc::KeyFrameAnim({{2}, {2}}, {{1, 1, 1, 1, 1, 1}}));
  PlacedBlock secondBlock(Ramp(31, 100));
  AnimObject* first = Make(firstBlock);
  AnimObject* second = Make(secondBlock);
  auto* sequence = MakeType<QXGLAnim::SequenceAnim>(QXGLAnim::kSequenceAnim);
  // The second child starts at 10, so at time 15 it plays its frame 5 and writes 105. The mode
  // decides only strictly between 10 and 20: at 10 the first child plays alone even in mode 1, and
  // at 20 the second alone even in mode 0. Bone 1 left at -99 shows that the first child did not
  // run.
  const struct {
    int32_t mode;
    float time;
    float bone0, bone1;  // -99: not written
  } rows[] = {
      {2, 15, 105, 1},   // both, the first first
      {0, 15, 1, 1},     // the first only
      {1, 15, 105, -99}, // the second only
      {1, 10, 1, 1},     // the end of the first part belongs to it
      {0, 20, 110, -99}, // the start of the second part too
  };
  for (const auto& row : rows) {
    sequence->Set({first, 0}, {second, 10}, 10, 20, row.mode);
    TestPose pose(2);
    sequence->Evaluate(row.time, row.time, QXGLAnim::PoseTarget(pose.pose()));
    EXPECT_EQ(pose.translation(0)[0], row.bone0) << row.mode << " " << row.time;
    EXPECT_EQ(pose.translation(1)[0], row.bone1) << row.mode << " " << row.time;
  }
  TestPose pose(2);
  float duration;
  EXPECT_FALSE(sequence->Sample(15, pose.pose(), nullptr));
  EXPECT_FALSE(sequence->GetDuration(&duration));
  pool.DestroyObject(sequence);
  pool.DestroyObject(first);
  pool.DestroyObject(second);
}

// Both children write the same float, 3 and then 53, so 53 proves the order. It is the reverse of
// a composite's, where the first child has the last word.
TEST_F(ControlTest, GroupEvaluatesEveryChildFirstToLast) {
  PlacedBlock a(Ramp(5)), b(Ramp(5, 50));
  AnimObject* children[] = {Make(a), Make(b)};
  auto* group = MakeType<QXGLAnim::AnimGroup>(QXGLAnim::kAnimGroup);
  group->Set(children, 2);
  TestPose pose(1);
  group->Evaluate(3, 3, QXGLAnim::PoseTarget(pose.pose()));
  EXPECT_EQ(pose.translation(0)[0], 53.0f);
  pool.DestroyObject(group);
  for (AnimObject* child : children) pool.DestroyObject(child);
}

class CrossFadeTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    a = Make(aBlock);
    b = Make(bBlock);
    fade = MakeType<QXGLAnim::CrossFadeAnim>(QXGLAnim::kCrossFadeAnim);
    // Each child comes with its start time and a pose of its own to be evaluated into. SetFade
    // then puts the fade at 10 to 15, so 12.5 is the halfway point.
    ASSERT_TRUE(fade->Set(&skeleton.record(), {a, 0, poseA.pose()}, {b, 0, poseB.pose()}));
    fade->SetFade(10, 5);
  }
  void TearDown() override {
    for (AnimObject* object : {static_cast<AnimObject*>(fade), a, b}) pool.DestroyObject(object);
    ControlTest::TearDown();
  }
  // The fade's output at a time, from a pose whose floats are all 7.
  TestPose At(float time, const QXGLAnim::BoneMask* mask = nullptr, bool sample = false) {
    TestPose pose(4, 7);
    // Only Sample takes the mask; with sample false the mask argument has no effect.
    if (sample) EXPECT_TRUE(fade->Sample(time, pose.pose(), mask));
    else fade->Evaluate(time, time, QXGLAnim::PoseTarget(pose.pose()));
    return pose;
  }

  static constexpr float kHalf = 0.70710678f;
  FixtureSkeleton skeleton{4};
  PlacedBlock aBlock{Held({0, 0, 0, 1}, 1)};
  PlacedBlock bBlock{Held({0, kHalf, 0, kHalf}, 3)};  // a quarter turn about y
  TestPose poseA{4}, poseB{4};
  AnimObject* a = nullptr;
  AnimObject* b = nullptr;
  QXGLAnim::CrossFadeAnim* fade = nullptr;
};

TEST_F(CrossFadeTest, AtTheFadeStartChildAAloneWrites) {
  TestPose pose = At(10);
  EXPECT_EQ(pose.translation(2)[1], 1.0f);
  EXPECT_EQ(pose.rotation(3)[3], 1.0f);
  // Has to be read before the call at time 15, which brings child B in.
  EXPECT_EQ(poseB.floats[8], -99.0f);  // child B was not evaluated
  EXPECT_EQ(At(15).translation(3)[0], 3.0f);
}

TEST_F(CrossFadeTest, HalfwayBlendsRotationsAndOnlyBone0sTranslation) {
  float half[4];
  const float identity[4] = {0, 0, 0, 1}, turned[4] = {0, kHalf, 0, kHalf};
  // The weight is (12.5 - 10) / 5 = 0.5, and bone 0's translation becomes (1 + 3) / 2 = 2.
  // Evaluate and Sample must agree here.
  QUAT_Nlerp(0.5f, identity, turned, half);
  for (bool sample : {false, true}) {
    TestPose pose = At(12.5f, nullptr, sample);
    for (int bone = 0; bone < 4; ++bone)
      for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(pose.rotation(bone)[i], half[i]) << bone;
    EXPECT_FLOAT_EQ(pose.translation(0)[2], 2.0f);
    EXPECT_EQ(pose.translation(3)[0], 7.0f);  // keeps its previous value
    EXPECT_EQ(pose.bone(1)[0], 7.0f);         // scales are not written
  }
}

TEST_F(CrossFadeTest, TheSpecialBoneIsCarriedByTheMatrix) {
  // A half turn about y, then 5 along z: (3, 3, 3) goes to (−3, 3, 2).
  const float matrix[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 5, 1};
  ASSERT_TRUE(fade->SetSpecialBone(3, matrix));
  // Time 20 is past the end at 15, so B alone is carried by the matrix. Its translation sits in
  // the last row: z becomes 3 * -1 + 5 = 2. Halfway, A's (1, 1, 1) and the carried (-3, 3, 2) give
  // x = -1 and z = 1.5.
  TestPose after = At(20);
  EXPECT_FLOAT_EQ(after.translation(3)[0], -3.0f);
  EXPECT_FLOAT_EQ(after.translation(3)[2], 2.0f);
  // B's quarter turn and then the half turn: three quarters about y (up to sign).
  EXPECT_NEAR(std::fabs(after.rotation(3)[1]), kHalf, 1e-5f);
  EXPECT_NEAR(std::fabs(after.rotation(3)[3]), kHalf, 1e-5f);
  // Half of 270 degrees is 135, where sine and cosine have opposite signs. The product stays
  // negative if the whole quaternion is negated, and it would be positive for a plain quarter
  // turn.
  EXPECT_LT(after.rotation(3)[1] * after.rotation(3)[3], 0.0f);
  TestPose during = At(12.5f);
  EXPECT_FLOAT_EQ(during.translation(3)[0], -1.0f);  // halfway from (1, 1, 1)
  EXPECT_FLOAT_EQ(during.translation(3)[2], 1.5f);
  EXPECT_EQ(during.translation(0)[0], 7.0f);  // Evaluate leaves bone 0's translation
  EXPECT_FLOAT_EQ(At(12.5f, nullptr, true).translation(0)[0], 2.0f);  // an unmasked Sample blends it
  EXPECT_FALSE(fade->SetSpecialBone(4, matrix));
}

TEST_F(CrossFadeTest, AMaskedSampleBlendsOnlyTheMaskedBones) {
  QXGLAnim::BoneMask mask;
  BoneMask_SetAll(&mask, false);
  BoneMask_Set(&mask, 1, true);
  TestPose pose = At(12.5f, &mask, true);
  EXPECT_NE(pose.rotation(1)[1], 7.0f);
  EXPECT_EQ(pose.rotation(0)[1], 7.0f);
  EXPECT_EQ(pose.translation(0)[0], 7.0f);  // bone 0 is not in the mask
  TestPose tooSmall(3);
  EXPECT_FALSE(fade->Sample(12.5f, tooSmall.pose(), nullptr));
}

TEST_F(ControlTest, MirrorOffPassesThePoseThroughAndOnMirrorsIt) {
  FixtureSkeleton skeleton(2);
  skeleton.bone(1).mirror = 1;
  PlacedBlock block(enc::KeyFrameAnim({{0, 2}, {0, 2}}, {{0.1f, 0.2f, 0.3f, 0.9f, 1, 2, 3, 0.5f, 0, 0, 0.5f, 4, 5, 6}}));
  AnimObject* child = Make(block);
  TestPose scratch(2);
  auto* mirror = MakeType<QXGLAnim::MirrorAnim>(QXGLAnim::kMirrorAnim);
  ASSERT_TRUE(mirror->Set(child, &skeleton.record(), scratch.pose()));
  mirror->SetKeepRoot(true);
  mirror->SetMirror(false);
  const std::vector<float> direct = Sampled(child, 0, 2);
  EXPECT_EQ(Sampled(mirror, 0, 2), direct);
  mirror->SetMirror(true);
  // The expected pose comes from the skeleton's own MirrorPose, with the root kept as set above;
  // starting from a copy of direct gives it the right size.
  std::vector<float> expected = direct;
  skeleton.record().MirrorPose(direct.data(), expected.data(), true, nullptr);
  EXPECT_EQ(Sampled(mirror, 0, 2), expected);
  TestPose evaluated(2);
  mirror->Evaluate(0, 0, QXGLAnim::PoseTarget(evaluated.pose()));
  EXPECT_EQ(evaluated.floats, expected);
  TestPose small(1);
  EXPECT_FALSE(mirror->Set(child, &skeleton.record(), small.pose()));
  pool.DestroyObject(mirror);
  pool.DestroyObject(child);
}

}  // namespace
