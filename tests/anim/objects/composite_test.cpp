/*
 * Encodes composite blocks, has the pool make objects from them and reads what they write out of a
 * TestPose. A composite hands its time, scaled by its frame rate when that is switched on, to its
 * children from last to first, so the first child's writes win. It makes the children on first use
 * and releases them with itself. The later tests damage placed blocks by byte offset or rewire
 * child addresses and expect a refusal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/anim_fixture.h"
#include "anim/objects/animation_bank.h"
#include "anim/objects/composite_anim.h"
#include "anim/objects/factory.h"
#include "anim/pose/pose_math.h"

namespace {

namespace enc = modgen::anim;

// One frame writing each listed bone's codes with the value v in every float.
enc::Block Constant(const std::vector<std::vector<uint32_t>>& codes, float v) {
  // Code 0 is a rotation stored as a quaternion, 4 floats; the other codes used here, 1 and 2,
  // take 3. The list {0, 2} for one bone thus needs 7.
  size_t floats = 0;
  for (const auto& list : codes)
    for (uint32_t code : list) floats += code == 0 ? 4 : 3;
  return enc::KeyFrameAnim(codes, {std::vector<float>(floats, v)});
}

class CompositeTest : public AnimTest {};

// Each child's floats hold its own index, so a value in the pose names the child that wrote it
// last. Running first to last would leave 2 in bone 0's rotation.
TEST_F(CompositeTest, OperationsGoFromTheLastChildToTheFirst) {
  // Child 2 writes bone 0's rotation and translation, child 1 bone 0's and
  // bone 1's translation, child 0 bone 0's rotation and bone 1's translation:
  // whatever a later call writes is what stays.
  PlacedBlock placed(enc::CompositeAnim(1, {Constant({{0}, {2}}, 0), Constant({{2}, {2}}, 1), Constant({{0, 2}}, 2)}));
  QXGLAnim::AnimObject* composite = Make(placed);
  TestPose pose(2);
  ASSERT_TRUE(composite->Sample(0, pose.pose(), nullptr));
  EXPECT_EQ(pose.rotation(0)[0], 0.0f);     // 0 after 2
  EXPECT_EQ(pose.translation(0)[0], 1.0f);  // 1 after 2
  EXPECT_EQ(pose.translation(1)[0], 0.0f);  // 0 after 1
  pool.DestroyObject(composite);
}

TEST_F(CompositeTest, SampleIsTrueWhenAnyChildWritesThePose) {
  const enc::Block floats = enc::FloatTrackSet({0}, {{5}});  // answers Sample with false
  struct Row {
    std::vector<enc::Block> children;
    bool written;
  } rows[] = {
      {{floats, Constant({{2}}, 3), floats}, true},
      {{floats, floats}, false},
      {{}, false},
  };
  for (const Row& row : rows) {
    PlacedBlock placed(enc::CompositeAnim(1, row.children));
    QXGLAnim::AnimObject* composite = Make(placed);
    TestPose pose(1);
    EXPECT_EQ(composite->Sample(0, pose.pose(), nullptr), row.written) << row.children.size();
    pool.DestroyObject(composite);
  }
}

TEST_F(CompositeTest, TheFrameRateScalesTimesAndDuration) {
  struct Row {
    std::vector<enc::Property> properties;
    bool on;
    float childTime;  // where Evaluate at 10 puts the children
    float duration;
  } rows[] = {
      {{{1, 2}}, true, 20, 30},
      {{{1, 2}}, false, 10, 60},
      {{{1, 0x302}}, true, 20, 30},  // the factor is the value's low byte
      {{{7, 2}}, true, 0, 60},       // no "FPS": times times 0, the duration undivided
      {{}, true, 0, 60},
  };
  for (const Row& row : rows) {
    // The ramp's x at frame t is t, so the translation shows the time that reached the child. With
    // a factor of 2, time 10 becomes 20 and the duration 60 becomes 30. Without the property the
    // factor is 0: the time collapses to 0, but the duration is not divided by it.
    PlacedBlock placed(enc::CompositeAnim(60, {Ramp(61)}, row.properties));
    QXGLAnim::AnimObject* composite = Make(placed);
    composite->SetUseFrameRate(row.on);
    TestPose pose(1);
    composite->Evaluate(10, 10, QXGLAnim::PoseTarget(pose.pose()));
    EXPECT_EQ(pose.translation(0)[0], row.childTime);
    float duration = 0;
    ASSERT_TRUE(composite->GetDuration(&duration));
    EXPECT_EQ(duration, row.duration);
    pool.DestroyObject(composite);
  }
  PlacedBlock placed(enc::CompositeAnim(60, {Ramp(61)}, {{1, 2}, {9, -4}}));
  QXGLAnim::AnimObject* composite = Make(placed);
  int32_t value = 0;
  ASSERT_TRUE(PropertyTable_Get(composite->GetProperties(), 9, &value));
  EXPECT_EQ(value, -4);
  pool.DestroyObject(composite);
}

TEST_F(CompositeTest, ChildrenAreMadeOnFirstUseAndGoWithTheComposite) {
  PlacedBlock placed(enc::CompositeAnim(60, {Ramp(61), enc::CompositeAnim(3, {Ramp(4), Ramp(5)})}));
  // Pool use after the first round is the baseline, so the test asks for no growth from round to
  // round, not for a return to the starting level.
  int32_t settled = -1;
  for (int round = 0; round < 3; ++round) {
    QXGLAnim::AnimObject* composite = Make(placed);
    const int32_t beforeUse = pool.BytesUsed();
    TestPose pose(1);
    ASSERT_TRUE(composite->Sample(2.5f, pose.pose(), nullptr));
    EXPECT_FLOAT_EQ(pose.translation(0)[0], 2.5f);
    if (round == 0) {
      EXPECT_GT(pool.BytesUsed(), beforeUse);
    }
    // A new block for the same object forgets the old children.
    composite->SetData(placed.block);
    // This makes a second set of children after SetData dropped the first; a set that was not
    // released would show as growth in the next round.
    ASSERT_TRUE(composite->Sample(1, pose.pose(), nullptr));
    pool.DestroyObject(composite);
    if (round == 0) settled = pool.BytesUsed();
    EXPECT_EQ(pool.BytesUsed(), settled) << "round " << round;
  }
}

TEST_F(CompositeTest, FixUpPreparesNestedChildrenAndMayRunTwice) {
  PlacedBlock placed(enc::CompositeAnim(2, {enc::CompositeAnim(2, {Constant({{1}}, 0)}), Constant({{2}}, 4)}));
  const QXGLAnim::SpanBounds bounds = placed.Bounds();
  for (int round = 0; round < 2; ++round) {
    // Both rounds work on the same block, so the second meets data that is already prepared and
    // must neither refuse it nor prepare it wrongly.
    ASSERT_TRUE(pool.FixUpData(placed.block, bounds)) << round;
    QXGLAnim::AnimObject* composite = Make(placed);
    TestPose pose(1);
    ASSERT_TRUE(composite->Sample(0, pose.pose(), nullptr));
    EXPECT_FLOAT_EQ(pose.rotation(0)[3], 1.0f);  // Euler (0, 0, 0) through its bound routine
    EXPECT_EQ(pose.translation(0)[0], 4.0f);
    pool.DestroyObject(composite);
  }
}

// A composite whose child address (child i) is rewritten after placing.
struct Rewired {
  PlacedBlock placed;
  explicit Rewired(const enc::Block& block) : placed(block) {}
  // Child addresses are 32-bit words starting at byte 12, so child 1's lies at byte 16.
  void Point(uint32_t child, const uint8_t* at) { placed.Set32(12 + 4 * child, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at))); }
};

TEST_F(CompositeTest, HostileCompositesAreRefusedWithoutReadingOutsideTheirData) {
  const enc::Block one = enc::CompositeAnim(1, {Ramp(2)});
  {
    PlacedBlock cut(one, static_cast<uint32_t>(one.bytes.size() - 12));  // the child lies past the bytes
    EXPECT_TRUE(Refused(cut));
  }
  {
    PlacedBlock many(one);
    // The child count is the 16-bit value at byte 8; 1000 addresses would run from byte 12 to byte
    // 4012.
    many.Set16(8, 1000);  // child addresses past the block
    EXPECT_TRUE(Refused(many));
  }
  {
    Rewired outside(one);
    outside.Point(0, outside.placed.block + 100000);
    EXPECT_TRUE(Refused(outside.placed));
  }
  {
    Rewired itself(one);
    // A composite that is its own child would be followed without end; making the object and
    // preparing the data must both stop and refuse.
    itself.Point(0, itself.placed.block);
    EXPECT_TRUE(Refused(itself.placed));
    const QXGLAnim::SpanBounds bounds = itself.placed.Bounds();
    EXPECT_FALSE(pool.FixUpData(itself.placed.block, bounds));
  }
  {
    PlacedBlock properties(one);
    properties.Set32(4, 0xF0000000u);
    EXPECT_TRUE(Refused(properties));
  }
  // Nesting: 8 composites deep are served, 9 are not.
  for (int depth : {8, 9}) {
    // The innermost ramp is not counted: the loop wraps it in depth composites, and the
    // expectation holds for both depths only if kMaxNesting is 8.
    enc::Block nested = Ramp(2);
    for (int i = 0; i < depth; ++i) nested = enc::CompositeAnim(1, {nested});
    PlacedBlock placed(nested);
    EXPECT_EQ(Refused(placed), depth > QXGLAnim::kMaxNesting) << depth;
  }
  // More children than one pool block holds the objects of.
  std::vector<enc::Block> children(QXGLAnim::kMaxCompositeChildren + 1, enc::FloatTrackSet({0}, {{1}}));
  PlacedBlock crowded(enc::CompositeAnim(1, children));
  EXPECT_TRUE(Refused(crowded));
}

TEST_F(CompositeTest, ObjectsMadeByTypeWithoutDataOrSettingsAnswerFalse) {
  for (uint32_t type : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 22, 23}) {
    QXGLAnim::AnimObject* object = pool.CreateByType(type);
    ASSERT_NE(object, nullptr);
    TestPose pose(2);
    float duration = 0, x = 0, z = 0;
    // Switched on so that the scaled path also runs with no properties to read a factor from.
    // Evaluate returns nothing, so the comparison with a fresh pose below is what shows that it
    // wrote no float.
    object->SetUseFrameRate(true);
    object->Evaluate(0, 1, QXGLAnim::PoseTarget(pose.pose()));
    EXPECT_FALSE(object->Sample(1, pose.pose(), nullptr)) << type;
    EXPECT_FALSE(object->GetDuration(&duration)) << type;
    EXPECT_FALSE(object->GetDirection(1, &x, &z)) << type;
    EXPECT_EQ(object->GetProperties(), nullptr) << type;
    EXPECT_EQ(pose.floats, TestPose(2).floats) << type;
    pool.DestroyObject(object);
  }
}

}  // namespace
