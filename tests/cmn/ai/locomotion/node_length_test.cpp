// A locomotion node runs its animation's own length: a fixture bank of moves
// of different frame counts, played on a skater's figure. The node ends on
// the frame the figure's queue item ends on (the frame count less one), is
// released three frames before it, loops there, and shows the figure's frame
// every step. The lengths are typed from the fixture set, not read back.
#include <gtest/gtest.h>

#include <cmath>

#include "../motion_fixture.h"
#include "anim/player/player_request.h"
#include "cmn/ai/locomotion/loco_states.h"
#include "default_game_data.h"

namespace {

constexpr int kSkater = 3;

const char kFixtureSet[] =
    "bank lengths\n"
    "index lengths.map\n"
    "skeleton skel.skeleton.txt\n"
    "anim still 20\n"
    "curve midback rx const 5\n"
    "entries 647\n"
    "fill still\n"
    "set 101 10 once shot\n"
    "set 102 12 once pass\n"
    "set 103 16 loop stride\n"
    "set 104 24 once deke\n"
    "set 105 40 once glide\n"
    "set 106 60 once turn\n";

class NodeLength : public MotionWorld {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.LoadAnimSet("lengths", kFixtureSet));
    g_ZYVTimer.Init();
    MotionWorld::SetUp();
    Place(kSkater, 0, 0);
  }
  void TearDown() override {
    MotionWorld::TearDown();
    data.Unload();
  }
  // One simulation step of the clocks and of the skater's node and figure.
  static void Step() {
    g_ZYVTimer.AdvanceStep();
    g_ZYVTimer.Sync();
    AI_UpdateAnimation(&Object(kSkater), false);
  }
  static const LocoAnimNode& Node() { return *LOCO_GetAnimNode(kSkater); }
  static const CAnimQueueItem* Figure() { return ANIM_GetPlayerRequestA(kSkater)->head; }

  DefaultGameData data;
};

TEST_F(NodeLength, EachAnimationsEndFrameIsItsFrameCountLessOne) {
  const struct {
    int animation;
    float frames;
  } rows[] = {{101, 10}, {102, 12}, {103, 16}, {104, 24}, {105, 40}, {106, 60}, {7, 20}, {640, 20}};
  for (const auto& row : rows) EXPECT_EQ(LOCO_AnimationFrames(row.animation), row.frames - 1.0f) << row.animation;
  // Outside the bank nothing answers: the default second.
  EXPECT_EQ(LOCO_AnimationFrames(-1), 30.0f);
  EXPECT_EQ(LOCO_AnimationFrames(647), 30.0f);
}

TEST(LocoAnimationFrames, WithoutAPlayerBankEveryAnimationRunsTheDefault) {
  UnloadPlayerBanks();
  for (int animation : {-1, 0, 41, 378, 646, 647}) EXPECT_EQ(LOCO_AnimationFrames(animation), 30.0f) << animation;
}

// An action started through the animation state with the default end
// callback is released on the first step that leaves three frames or fewer
// of its real length; until then the figure shows the node's frame.
TEST_F(NodeLength, AnActionIsReleasedThreeFramesBeforeItsRealEnd) {
  const struct {
    int animation;
    float frames;
    float rate;
  } rows[] = {{101, 10, 1.0f}, {102, 12, 1.0f}, {104, 24, 1.0f}, {105, 40, 1.0f}, {106, 60, 1.0f}, {106, 60, 0.5f},
              {104, 24, 2.0f}};
  CLocomotion& loco = Loco(kSkater);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.animation << " at rate " << row.rate);
    const float end = row.frames - 1.0f;
    const float step = LOCO_FRAMES_PER_STEP * row.rate;
    loco.SwitchToAnimation()->Start(LocoAnimStart{row.animation, 1, row.rate, 0.0f, 0.0f, nullptr, nullptr});
    ASSERT_TRUE(loco.InState(LOCO_ANIMATION));
    EXPECT_EQ(Node().endTime, end);
    ASSERT_NE(Figure(), nullptr);
    EXPECT_EQ(Figure()->userValue, row.animation);
    EXPECT_EQ(Figure()->endFrame, end);
    float released = -1.0f;
    for (int n = 0; n < 200 && released < 0.0f; ++n) {
      const float before = Node().currentTime;
      Step();
      if (!loco.InState(LOCO_ANIMATION)) released = before + step;
      else EXPECT_NEAR(Figure()->frame, Node().currentTime, 1e-3f) << "step " << n;
    }
    EXPECT_GE(released, end - 3.0f);
    EXPECT_LT(released - step, end - 3.0f);
  }
}

// A state's looping animation wraps on its real end frame, the figure with
// it, and the state's third scratch word gets the end frame less one.
TEST_F(NodeLength, AStatesLoopWrapsAtItsRealEnd) {
  CLocomotion& loco = Loco(kSkater);
  loco.scratch[2] = -1.0f;
  LOCO_State(LOCO_STANDING)->StartAnimation(loco, 103, 0.0f, 0.0f);
  EXPECT_EQ(Node().endTime, 15.0f);
  EXPECT_EQ(loco.scratch[2], 14.0f);
  int wraps = 0;
  for (int n = 1; n <= 44; ++n) {
    const float before = Node().currentTime;
    Step();
    if (Node().currentTime < before) ++wraps;
    // 0.75 a step is exact in binary: 20 steps are one cycle of 15 frames.
    EXPECT_EQ(Node().currentTime, std::fmod(0.75f * static_cast<float>(n), 15.0f)) << "step " << n;
    EXPECT_NEAR(Figure()->frame, Node().currentTime, 1e-3f) << "step " << n;
    EXPECT_EQ(Node().flags & LOCO_NODE_FINISHED, 0u);
  }
  EXPECT_EQ(wraps, 2);
  EXPECT_EQ(Figure()->userValue, 103);
}

}  // namespace
