/*
 * Checks blends of repeating cycles that keep their phase when the blend moves and add up the
 * root's turning over the periods. The fixture puts small cycles with step lengths into a blend;
 * the tests choose a pair with SelectPair, sample, then read the rate, phase offset, turn or
 * ground direction. Turn and phase carry over between calls, so their order matters. One test
 * nests blends in an outer cycle, and the last tries setups that must fail.
 */
#include "anim/loco/loco_anims.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

#include "anim/anim_fixture.h"
#include "anim/pose/pose_math.h"

namespace {

namespace enc = modgen::anim;
using QXGLAnim::LocoBlendAnim;
using QXGLAnim::LocoCycleAnim;
using QXGLAnim::LocoCycleInfo;

constexpr float kHalf = 0.70710678f;

TEST(LocoWrapTest, RangeAndCount) {
  const struct {
    float v;
    float range;
    int32_t count;
  } rows[] = {{12, 2, 1}, {-3, 7, 0}, {25, 5, 2}, {5, 5, 0}, {10, 0, 1}, {0, 0, 0}, {-13, 7, 1}, {9.5f, 9.5f, 0}};
  // The range runs from 0 up to but not including 10. The count is of whole lengths in the
  // magnitude: -13 and -3 both wrap to 7, but count 1 and 0.
  for (const auto& row : rows) {
    EXPECT_FLOAT_EQ(ANIM_WrapRange(row.v, 0, 10), row.range) << row.v;
    EXPECT_EQ(ANIM_WrapCount(row.v, 0, 10), row.count) << row.v;
  }
}

// A cycle of frames 0..last whose root rotation goes from "start" to "end" (nlerp between).
enc::Block Cycle(int last, const float* start, const float* end) {
  std::vector<std::vector<float>> frames;
  for (int f = 0; f <= last; ++f) {
    float q[4];
    // last must be at least 1, since 0 / 0 would make the weight NaN.
    QUAT_Nlerp(static_cast<float>(f) / static_cast<float>(last), start, end, q);
    frames.push_back({q[0], q[1], q[2], q[3]});
  }
  return enc::KeyFrameAnim({{0}}, frames);
}

// The root's y axis points along z: its facing is (0, 1) on the ground.
const float kUpright[4] = {kHalf, 0, 0, kHalf};

// Holds for a rotation about y alone, which the checks on x and z demand. The angle is brought
// into 0 to 360, so three quarter turns read as 270, not -90.
float YawOf(const float* q) {
  EXPECT_NEAR(q[0], 0, 1e-5f);
  EXPECT_NEAR(q[2], 0, 1e-5f);
  float degrees = 2 * std::atan2(q[1], q[3]) * 180 / 3.14159265f;
  while (degrees < 0) degrees += 360;
  while (degrees >= 360) degrees -= 360;
  return degrees;
}

class LocoTest : public AnimTest {
 protected:
  void TearDown() override {
    // Destruction runs in list order, so an object that uses others must stand before them.
    for (QXGLAnim::AnimObject* object : made) pool.DestroyObject(object);
    QXGLAnim::ANIM_FreeScratchPoses();
    AnimTest::TearDown();
  }
  // A blend over the placed cycles with these step lengths (start offsets stand alone, 0).
  LocoBlendAnim* Blend(const std::vector<const PlacedBlock*>& cycles, const std::vector<int>& steps,
                       const std::vector<const PlacedBlock*>& directions = {}) {
    auto* blend = static_cast<LocoBlendAnim*>(pool.CreateByType(QXGLAnim::kLocoBlendAnim));
    made.push_back(blend);
    // The blend is given addresses inside this entry. A deque does not move its elements when it
    // grows at the end, so earlier blends stay valid.
    auto& list = lists.emplace_back();
    for (size_t i = 0; i < cycles.size(); ++i) {
      list.blocks.push_back(cycles[i]->block);
      LocoCycleInfo info{};
      info.frames = static_cast<uint16_t>(QXGLAnim::Read32(cycles[i]->block + 12));
      info.flags = 1;
      // Equal first and second steps make the rate one over the step length: 10 gives 0.1.
      info.firstStep = info.secondStep = static_cast<uint8_t>(steps[i]);
      list.infos.push_back(info);
    }
    for (const PlacedBlock* direction : directions) list.directions.push_back(direction->block);
    const MultiBounds& bounds = boundsKept.emplace_back(cycles, directions);
    LocoBlendAnim::Setup setup;
    // Taken after the lists are filled, since a vector that grows would leave these pointers
    // dangling.
    setup.cycles = list.blocks.data();
    setup.infos = list.infos.data();
    setup.directions = directions.empty() ? nullptr : list.directions.data();
    setup.count = static_cast<int32_t>(cycles.size());
    setup.skeleton = &skeleton.record();
    setup.bounds = &bounds;
    EXPECT_TRUE(blend->Set(setup));
    return blend;
  }

  // Bounds over several placed blocks.
  struct MultiBounds : QXGLAnim::DataBounds {
    std::vector<QXGLAnim::SpanBounds> spans;
    MultiBounds(const std::vector<const PlacedBlock*>& a, const std::vector<const PlacedBlock*>& b) {
      for (const auto* list : {&a, &b})
        for (const PlacedBlock* placed : *list) spans.push_back(placed->Bounds());
    }
    // The first span that knows the address answers; 0 means it lies in none of them.
    uint32_t BytesAt(const void* address) const override {
      for (const auto& span : spans)
        if (uint32_t bytes = span.BytesAt(address)) return bytes;
      return 0;
    }
  };
  struct Lists {
    std::vector<const uint8_t*> blocks, directions;
    std::vector<LocoCycleInfo> infos;
  };
  std::deque<Lists> lists;  // the blends keep pointers into them
  std::deque<MultiBounds> boundsKept;
  std::vector<QXGLAnim::AnimObject*> made;
  // Two bones, so a pose of one bone is too small for these blends.
  FixtureSkeleton skeleton{2};
};

TEST_F(LocoTest, MovingTheBlendKeepsThePhase) {
  PlacedBlock ten(Cycle(19, kUpright, kUpright)), eight(Cycle(15, kUpright, kUpright));
  LocoBlendAnim* blend = Blend({&ten, &eight}, {10, 8});
  blend->SelectPair(0.5f);
  // The rates are averaged, (1/10 + 1/8) / 2 = 0.1125; averaging the step lengths would give 1/9.
  EXPECT_FLOAT_EQ(blend->Rate(), 0.1125f);
  EXPECT_FLOAT_EQ(blend->PhaseOffset(), 0.0f);
  TestPose pose(2);
  ASSERT_TRUE(blend->Sample(20, pose.pose(), nullptr));
  blend->SelectPair(1.0f);  // the last pair, all the way to its second cycle
  EXPECT_FLOAT_EQ(blend->Weight(), 1.0f);
  EXPECT_FLOAT_EQ(blend->Rate(), 0.125f);
  // At time 20 the old rate gives the phase 20 * 0.1125 = 2.25. With the new rate (20 - 2) * 0.125
  // is 2.25 too, so an offset of -2 frames keeps the pose from jumping. The sample at 20 must come
  // first, as it fixes the time at which the phase is held.
  EXPECT_FLOAT_EQ(blend->PhaseOffset(), -2.0f);
}

TEST_F(LocoTest, ACycleEndingAsItStartsNeverTurns) {
  PlacedBlock cycle(Cycle(10, kUpright, kUpright));
  LocoBlendAnim* blend = Blend({&cycle, &cycle}, {10, 10});
  TestPose pose(2);
  for (float t : {0.0f, 3.0f, 12.0f, 25.0f, 47.0f, 15.0f})
    ASSERT_TRUE(blend->Sample(t, pose.pose(), nullptr));
  EXPECT_FLOAT_EQ(YawOf(blend->Turn()), 0.0f);
}

TEST_F(LocoTest, ATurningCycleKeepsTurningPeriodAfterPeriod) {
  const float yaw90[4] = {0, kHalf, 0, kHalf};
  float turned[4];
  QUAT_Mul(kUpright, yaw90, turned);  // upright, then a quarter turn about y
  PlacedBlock cycle(Cycle(10, kUpright, turned));
  LocoBlendAnim* blend = Blend({&cycle, &cycle}, {10, 10});
  TestPose pose(2);
  const struct {
    float time;
    float yaw;
  } rows[] = {{0, 0}, {1, 90}, {12, 180}, {25, 270}, {15, 180}};
  // The ten-frame periods each bring a quarter turn: time 1 gives 90, 12 gives 180, 25 gives 270,
  // and going back to 15 takes one off again. The first sample, at 0, has no turn yet.
  for (const auto& row : rows) {
    ASSERT_TRUE(blend->Sample(row.time, pose.pose(), nullptr));
    EXPECT_NEAR(YawOf(blend->Turn()), row.yaw, 1e-3f) << row.time;
  }
  // Bone 0's rotation is the cycle's followed by the turn.
  float expected[4];
  // The turn is read before the sample at 10, so it is still that of time 15. It holds for 10 as
  // well, which opens the same period.
  QUAT_Mul(kUpright, blend->Turn(), expected);
  ASSERT_TRUE(blend->Sample(10, pose.pose(), nullptr));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(pose.rotation(0)[i], expected[i], 1e-5f);
}

TEST_F(LocoTest, DirectionsBlendKeepingTheirLengthAndTurn) {
  PlacedBlock cycle(Cycle(10, kUpright, kUpright));
  // Eleven equal keys keep the direction constant over time, so the blend weight alone decides the
  // result.
  PlacedBlock east(enc::VectorStream({3, {}}, {0}, std::vector<std::vector<std::array<float, 3>>>(11, {{{2, 0, 0}}})));
  PlacedBlock north(enc::VectorStream({3, {}}, {0}, std::vector<std::vector<std::array<float, 3>>>(11, {{{0, 0, 2}}})));
  LocoBlendAnim* blend = Blend({&cycle, &cycle}, {10, 10}, {&east, &north});
  blend->SelectPair(0.5f);
  float x = 0, z = 0;
  ASSERT_TRUE(blend->GetDirection(3, &x, &z));
  // Averaging components would give (1, 1), of length 1.41. The expected direction points the same
  // way but keeps the length 2.
  EXPECT_NEAR(x, 2 * kHalf, 1e-3f);
  EXPECT_NEAR(z, 2 * kHalf, 1e-3f);
  LocoBlendAnim* without = Blend({&cycle, &cycle}, {10, 10});
  EXPECT_FALSE(without->GetDirection(3, &x, &z));
}

TEST_F(LocoTest, ACycleOfBlendsPrintsItsTimesAndTurns) {
  const float yaw90[4] = {0, kHalf, 0, kHalf};
  float turned[4];
  QUAT_Mul(kUpright, yaw90, turned);
  PlacedBlock cycle(Cycle(10, kUpright, turned));
  PlacedBlock east(enc::VectorStream({3, {}}, {0}, std::vector<std::vector<std::array<float, 3>>>(11, {{{1, 0, 0}}})));
  LocoBlendAnim* children[] = {Blend({&cycle, &cycle}, {10, 10}, {&east, &east}),
                               Blend({&cycle, &cycle}, {10, 10}, {&east, &east})};
  for (LocoBlendAnim* child : children) child->SelectPair(0);  // their rates: 1/10
  auto* loco = static_cast<LocoCycleAnim*>(pool.CreateByType(QXGLAnim::kLocoCycleAnim));
  // Goes in front so that TearDown destroys it before the blends it was given.
  made.insert(made.begin(), loco);
  ASSERT_TRUE(loco->Set(children, 2, &skeleton.record()));
  TestPose pose(2);
  testing::internal::CaptureStdout();
  // The sample at 0 leaves the turn at none; the one at 1 adds the quarter turn checked at the
  // end.
  ASSERT_TRUE(loco->Sample(0, pose.pose(), nullptr));
  ASSERT_TRUE(loco->Sample(1, pose.pose(), nullptr));
  float x = 0, z = 0;
  ASSERT_TRUE(loco->GetDirection(2, &x, &z));
  const std::string printed = testing::internal::GetCapturedStdout();
  // Numbers and spacing count where a string includes them. Other labels are looked for without
  // their values, and the order of the output is not checked.
  for (const char* line : {"Facing: ", "turn align[0] Q: ", "currTime: 2  offset: 0   cycle: 10\n", "offset0: ",
                           "cycle0: 10  cycle1: 10\n", "before offset t0: 2  t1: 2\n"})
    EXPECT_NE(printed.find(line), std::string::npos) << line << " in\n" << printed;
  EXPECT_NEAR(YawOf(loco->Turn()), 90, 1e-3f);
}

TEST_F(LocoTest, ABlendNeedsTwoCyclesOfSomeLength) {
  PlacedBlock cycle(Cycle(10, kUpright, kUpright));
  auto* blend = static_cast<LocoBlendAnim*>(pool.CreateByType(QXGLAnim::kLocoBlendAnim));
  made.push_back(blend);
  const uint8_t* blocks[] = {cycle.block, cycle.block};
  LocoCycleInfo infos[2] = {};
  const QXGLAnim::SpanBounds span = cycle.Bounds();
  LocoBlendAnim::Setup setup;
  setup.cycles = blocks;
  setup.infos = infos;
  setup.count = 2;
  setup.skeleton = &skeleton.record();
  setup.bounds = &span;
  EXPECT_FALSE(blend->Set(setup));  // steps of 0 frames
  // The step lengths are changed through the array setup already points to, and the same object is
  // set up again after its refusal.
  infos[0].firstStep = infos[1].firstStep = 4;
  setup.count = 1;
  EXPECT_FALSE(blend->Set(setup));
  setup.count = 2;
  EXPECT_TRUE(blend->Set(setup));
  TestPose small(1);
  EXPECT_FALSE(blend->Sample(0, small.pose(), nullptr));
  auto* loco = static_cast<LocoCycleAnim*>(pool.CreateByType(QXGLAnim::kLocoCycleAnim));
  made.push_back(loco);
  LocoBlendAnim* one[] = {blend};
  // A single child is refused, and with no accepted setup the outer cycle's sample below fails
  // too.
  EXPECT_FALSE(loco->Set(one, 1, &skeleton.record()));
  TestPose pose(2);
  EXPECT_FALSE(loco->Sample(0, pose.pose(), nullptr));
}

}  // namespace
