#include "anim/player/head_look.h"

#include <gtest/gtest.h>

#include <cmath>

#include "anim/player/player_fixture.h"
#include "platform/math/math_constants.h"

namespace {

constexpr float kDeg = kPi / 180.0f;

TEST(HeadLook, ClampAnglesKeepsTheHeadWithinHumanLimits) {
  struct Row {
    float yaw, pitch;      // degrees in
    float wantYaw, wantPitch;
  };
  const Row rows[] = {
      {90, 20, 40, 0},            // to the side: yaw limit, no pitch upward
      {180, 0, 0, 0},             // straight behind: back to the front
      {150, 0, 20, 0},            // half way back from the limit
      {120, 10, 40, 0},
      {-90, -70, -40, -50},       // lowest pitch −50
      {-150, 10, -20, 10},        // pitch limit 15 at yaw −20
      {-200, 0, 13.333333f, 0},   // below −180: a turn added first
      {20, 25, 20, 15},           // highest pitch 30·(1 − 20/40)
      {0, 40, 0, 30},
      {-30, -45, -30, -45},
  };
  for (const Row& row : rows) {
    CHeadLook look;
    look.yaw = row.yaw * kDeg;
    look.pitch = row.pitch * kDeg;
    look.ClampAngles();
    EXPECT_NEAR(look.yaw / kDeg, row.wantYaw, 1e-3f) << row.yaw << " " << row.pitch;
    EXPECT_NEAR(look.pitch / kDeg, row.wantPitch, 1e-3f) << row.yaw << " " << row.pitch;
  }
}

class HeadLookTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    list.Create(&skeleton, 1);
    part = list.GetPart(0);
    look.Init(kNeck, kHead);
    look.part = part;
    look.globals = part->GetPose(CSkeleton::kGlobalMatrices, 0);
    ANIM_SetPlayerAnimPaused(1);
  }
  void TearDown() override {
    list.Clear();
    ANIM_SetPlayerAnimPaused(1);
    PlayerTest::TearDown();
  }
  // Turns the animated head a quarter turn about y.
  void TurnAnimatedHead() {
    part->SetBoneRotation(kQuarterY, kHead);
  }
  // The angle of the current rotation, in radians.
  float CurrentTurn() const { return 2.0f * std::acos(std::min(1.0f, std::fabs(look.current.w))); }

  const float kQuarterY[4] = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  CPlayerAnimPartList list;
  CAnimPart* part = nullptr;
  CHeadLook look;
};

TEST_F(HeadLookTest, ComputeAnglesTowardATargetInTheNecksFrame) {
  // The eye is 10 above the neck, which faces +y in its own frame.
  look.target = {0.0f, 150.0f, 100.0f};  // 90° to the side
  look.ComputeAngles();
  EXPECT_NEAR(look.yaw / kDeg, 40.0f, 1e-3f);
  EXPECT_NEAR(look.pitch / kDeg, 0.0f, 1e-3f);
  look.target = {0.0f, 50.0f, 0.0f};  // straight behind
  look.ComputeAngles();
  EXPECT_NEAR(look.yaw / kDeg, 0.0f, 1e-3f);
}

TEST_F(HeadLookTest, TheHeadFollowsAtThirtyFivePercentAFrameAndSnapsBeyondOne) {
  TurnAnimatedHead();
  struct Row {
    float frames;
    float turn;  // how far of the quarter turn the head is afterwards
  };
  for (const Row& row : {Row{2.0f, 0.7f}, Row{1.0f, 0.35f}, Row{3.0f, 1.0f}}) {
    look.globals = part->GetPose(CSkeleton::kGlobalMatrices, 0);
    AnimPose_SetMode2(&look, 1.0f);
    look.current = {0.0f, 0.0f, 0.0f, 1.0f};
    look.framesSinceUpdate = row.frames;
    look.lastTime = 10.0f;
    look.snap = 0;
    look.UpdateRotation();
    EXPECT_NEAR(CurrentTurn(), row.turn * kPi * 0.5f, 1e-4f) << row.frames;
  }
}

TEST_F(HeadLookTest, AClockGoingBackwardsSnapsTheHead) {
  TurnAnimatedHead();
  look.mode = kHeadLookReturn;
  look.current = {0.0f, 0.0f, 0.0f, 1.0f};
  look.lastTime = 10.0f;
  look.Update(part, 5.0f);
  EXPECT_NEAR(CurrentTurn(), kPi * 0.5f, 1e-4f);
  EXPECT_EQ(look.framesSinceUpdate, 1.0f);
  EXPECT_EQ(look.snap, 0);
  EXPECT_EQ(look.lastTime, 5.0f);
}

TEST_F(HeadLookTest, LookingWritesTheRotationIntoTheHeadAndKeepsItsSize) {
  AnimPose_SetTarget(&look, Vector3{0.0f, 150.0f, 100.0f}, 1.0f);
  look.bigHead = 1;
  look.Update(part, 1.0f);  // first update: straight to the target
  const float* head = GlobalOf(part, kHead);
  const float* neck = GlobalOf(part, kNeck);
  // The head's forward (second) axis turned 40° toward the target, drawn twice its size.
  const float cosine = (head[4] * neck[4] + head[5] * neck[5] + head[6] * neck[6]) / 2.0f;
  EXPECT_NEAR(cosine, std::cos(40.0f * kDeg), 1e-4f);
  EXPECT_GT(head[6], 0.0f);
  EXPECT_NEAR(std::sqrt(head[0] * head[0] + head[1] * head[1] + head[2] * head[2]), 2.0f, 1e-4f);
  EXPECT_NEAR(std::sqrt(head[8] * head[8] + head[9] * head[9] + head[10] * head[10]), 2.0f, 1e-4f);
}

TEST_F(HeadLookTest, WithTrackingSwitchedOffTheAnimatedHeadShows) {
  TurnAnimatedHead();
  AnimPose_SetTarget(&look, Vector3{0.0f, 150.0f, 100.0f}, 1.0f);
  ANIM_SetPlayerAnimPaused(0);
  look.Update(part, 1.0f);
  Vector4 shown;
  shown.FromMatrix4(*reinterpret_cast<const Matrix4*>(GlobalOf(part, kHead)));
  EXPECT_NEAR(std::fabs(shown.y), 0.70710677f, 1e-4f);
  EXPECT_NEAR(std::fabs(look.current.y), 0.70710677f, 1e-4f);
}

TEST_F(HeadLookTest, ResetStartsAgainFromTheAnimatedHead) {
  // A head half way round, returning since frame 2: without the reset it
  // would move on from there.
  AnimPose_SetMode2(&look, 1.0f);
  look.current = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  look.lastTime = 2.0f;
  AnimPose_Reset(&look);
  look.Update(part, 3.0f);
  EXPECT_EQ(look.reset, 0);
  EXPECT_NEAR(look.current.w, 1.0f, 1e-5f);
}

}  // namespace
