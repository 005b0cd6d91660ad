// The figures of the match world posed where their players skate: the
// animation their locomotion plays, evaluated on the default data's skeleton
// and animation set, with the skeleton's root at the trajectory's position
// and facing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "../motion_fixture.h"
#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/render_qxgl/figure_poses.h"
#include "default_animations.h"
#include "anim/player/player_request.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"

namespace {

constexpr int kStride = 35;
constexpr int kGlide = 378;
constexpr int kCheck = 4;  // 500 forward over 23 frames, no turn
constexpr int kSkater = 2;
constexpr int kLowSave = 141;  // the hips sink from 110 to 48 over 4 frames and stay

struct Ground {
  double forward, up, right;
};

class FigurePose : public MotionWorld {
 protected:
  void SetUp() override {
    g_ZYVTimer.Init();  // the clocks' rates, as the game sets them: frames follow the steps
    animations.Load();
    MotionWorld::SetUp();
    ASSERT_EQ(Object(kSkater).Kind(), AI_KIND_SKATER);
  }
  void TearDown() override {
    MotionWorld::TearDown();
    animations.Unload();
  }
  // The skater stands at (x, z) facing the heading and plays a skating animation.
  static void Skate(int animation, float x, float z, float heading) {
    Place(kSkater, x, z, heading);
    AI_SetLocomotionState(&Object(kSkater), animation, 17, 1.0f, 0.0f, 0.0f, nullptr, nullptr);
  }
  static CFVector3 Point(int point) {
    float at[4] = {};
    EXPECT_EQ(SKEL_GetBonePositions(at, &point, 1, kSkater, 0), 1);
    return {at[0], at[1], at[2]};
  }
  // A point relative to the skater's position, along his facing, up and to his right.
  static Ground Relative(const CFVector3& p) {
    const CFVector3 at = Traj(kSkater).Position();
    const double h = Traj(kSkater).Facing().Value();
    const double dx = p.x - at.x, dz = p.z - at.z;
    return {dx * std::sin(h) + dz * std::cos(h), p.y - at.y, dx * std::cos(h) - dz * std::sin(h)};
  }
  // One simulation step: the skater moves along his heading and his figure's animation runs on.
  static void Step() {
    Traj(kSkater).BeginStep();
    Traj(kSkater).Integrate();
    g_ZYVTimer.AdvanceStep();
    g_ZYVTimer.Sync();
    AI_UpdateAnimation(&Object(kSkater), false);
  }
  DefaultAnimations animations;
};

TEST_F(FigurePose, ASkatersBladeIsAheadOfHisSkatesOnHisStickSideWhereverHeSkates) {
  Skate(kGlide, 1200.0f, -2400.0f, Degrees(60));
  Traj(kSkater).SetSpeedAndHeading(20.0f, CAngle(Degrees(60)));
  for (int step = 0; step < 12; ++step) {
    ASSERT_TRUE(PCLD_IsPosePlaced(&Object(kSkater))) << "step " << step;
    const Ground blade = Relative(Point(kPointStickMiddle));
    const Ground left = Relative(Point(8)), right = Relative(Point(10));
    const double skates = 0.5 * (left.forward + right.forward);
    EXPECT_GT(blade.forward - skates, 40.0) << "ahead of the skates, step " << step;
    EXPECT_LT(blade.forward - skates, 160.0) << "within a stick's length, step " << step;
    EXPECT_GT(blade.right, 20.0) << "on the right, where a standard player holds it, step " << step;
    EXPECT_LT(std::fabs(blade.up), 32.0) << "near the ice, step " << step;
    // The foot point is the ankle, about 30 above the blade on the ice.
    EXPECT_LT(std::fabs(left.up), 40.0) << "skates on the ice, step " << step;
    Step();
  }
  const CFVector3 at = Traj(kSkater).Position();
  EXPECT_NEAR(at.x, 1200.0f + 12 * 20.0f * std::sin(Degrees(60)), 0.1f) << "he skated on";
}

TEST_F(FigurePose, TheStrideMovesTheLegsFromStepToStep) {
  Skate(kStride, 0.0f, 0.0f, 0.0f);
  const Ground before = Relative(Point(8));
  for (int step = 0; step < 8; ++step) Step();
  const Ground after = Relative(Point(8));
  EXPECT_GT(std::fabs(after.forward - before.forward) + std::fabs(after.right - before.right), 5.0)
      << "the foot moved in the stride";
}

// The pose placed at any position and facing is the unturned pose at the
// origin turned and moved there, computed in double precision.
TEST_F(FigurePose, ThePlacedPoseIsTheFiguresOwnPoseTurnedAndMoved) {
  Skate(kStride, 0.0f, 0.0f, Degrees(90));
  ASSERT_TRUE(AITRAJ_RefreshSkeleton(kSkater));
  // At facing 90 degrees the skeleton's own axes are the world's: x forward, z to the left.
  const int points[] = {kPointStickMiddle, kPointStickTip, 8, 10, kPointHead, kPointRightHand};
  CFVector3 own[6];
  for (int i = 0; i < 6; ++i) own[i] = Point(points[i]);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> along(-4000.0f, 4000.0f), across(-1500.0f, 1500.0f), turn(0.0f, 6.2831f);
  for (int trial = 0; trial < 40; ++trial) {
    const float x = across(random), z = along(random), h = turn(random);
    Place(kSkater, x, z, h);
    ASSERT_TRUE(AITRAJ_RefreshSkeleton(kSkater));
    for (int i = 0; i < 6; ++i) {
      const double fx = std::sin(static_cast<double>(h)), fz = std::cos(static_cast<double>(h));
      // Forward (fx, fz); the left (-fz, fx).
      const double ex = x + own[i].x * fx - own[i].z * fz;
      const double ez = z + own[i].x * fz + own[i].z * fx;
      const CFVector3 p = Point(points[i]);
      EXPECT_NEAR(p.x, ex, 0.05) << "trial " << trial << " point " << points[i];
      EXPECT_NEAR(p.y, own[i].y, 0.05) << "trial " << trial << " point " << points[i];
      EXPECT_NEAR(p.z, ez, 0.05) << "trial " << trial << " point " << points[i];
    }
  }
}

// A bone's offset is its world position with the figure placed where he
// stands now; nothing for a bone outside the skeleton.
TEST_F(FigurePose, ABonesOffsetIsItsWorldPositionWhereThePlayerStands) {
  Skate(kGlide, -700.0f, 900.0f, Degrees(300));
  auto& skeletal = dynamic_cast<CSkelTrajectory&>(Traj(kSkater));
  Traj(kSkater).SetPosition({-650.0f, 0.0f, 950.0f});  // moved since the figure was last placed
  const int head = SKEL_PlayerSkeleton()->FindBone("head");
  ASSERT_GE(head, 0);
  const CFVector3 at = skeletal.GetBoneOffset(head);
  const Ground up = Relative(at);
  EXPECT_NEAR(up.up, 144 + 8 + 20 + 22 + 26 + 12, 40.0) << "the head stands a player's height up";
  EXPECT_LT(std::hypot(up.forward, up.right), 60.0) << "above where he stands now";
  const CFVector3 none = skeletal.GetBoneOffset(SKEL_PlayerSkeleton()->BoneCount());
  EXPECT_EQ(none.x, 0.0f);
  EXPECT_EQ(none.y, 0.0f);
  EXPECT_EQ(none.z, 0.0f);
}

// An action's animation without an update of its own moves the player by
// its root motion: along his facing, at the track's speed per step.
TEST_F(FigurePose, ACheckMovesThePlayerByItsRootMotion) {
  Place(kSkater, 200.0f, -300.0f, Degrees(135));
  AI_SetLocomotionState(&Object(kSkater), kCheck, 1, 1.0f, 0.0f, 0.0f, nullptr, nullptr);
  auto& skeletal = dynamic_cast<CSkelTrajectory&>(Traj(kSkater));
  const CFVector3 start = Traj(kSkater).Position();
  constexpr int kSteps = 12;
  for (int step = 0; step < kSteps; ++step) {
    g_ZYVTimer.AdvanceStep();
    g_ZYVTimer.Sync();
    AI_UpdateAnimation(&Object(kSkater), false);
    Traj(kSkater).BeginStep();
    Loco(kSkater).Update();
    Loco(kSkater).FinishFrame();
    ASSERT_NE(skeletal.skeleton, nullptr);
    EXPECT_TRUE(skeletal.root.rootValid) << "step " << step;
    EXPECT_NEAR(skeletal.GetRootDirection().Value(), 0.0f, 1e-3f) << "straight ahead, step " << step;
    const CAnimQueueItem* figure = ANIM_GetPlayerRequestA(kSkater)->head;
    ASSERT_NE(figure, nullptr);
    EXPECT_NEAR(figure->lastFrame, LOCO_GetAnimNode(kSkater)->currentTime, 1e-3f) << "in step with the node, step " << step;
  }
  const CFVector3 end = Traj(kSkater).Position();
  const double h = Degrees(135), dx = end.x - start.x, dz = end.z - start.z;
  const double forward = dx * std::sin(h) + dz * std::cos(h), across = dx * std::cos(h) - dz * std::sin(h);
  // 500 / 23 a frame at 0.75 frames a step.
  EXPECT_NEAR(forward, 500.0 / 23.0 * 0.75 * kSteps, 1.0);
  EXPECT_NEAR(across, 0.0, 0.5);
  EXPECT_NEAR(Traj(kSkater).Facing().Value(), Degrees(135), 1e-4f) << "the check does not turn him";
}

// A reader that trusts the figure's pose stamp, as a collision group does,
// finds the pose of each simulation step with no frame drawn, the player
// standing still: the hips at the height the save's root track gives.
TEST_F(FigurePose, EachStepsPoseWithTheHipsAtTheRootTracksHeightReachesAReaderOfThePoseStamp) {
  Place(kSkater, 300.0f, -500.0f, Degrees(30));
  AI_SetLocomotionState(&Object(kSkater), kLowSave, 1, 1.0f, 0.0f, 0.0f, nullptr, nullptr);
  CSkeleton* skeleton = SKEL_PlayerSkeleton();
  const int hips = skeleton->FindBone("hips");
  ASSERT_GE(hips, 0);
  int32_t stamp = -100;
  float readHeight = 0.0f;
  for (int step = 0; step < 10; ++step) {
    g_ZYVTimer.AdvanceStep();
    g_ZYVTimer.Sync();
    AI_UpdateAnimation(&Object(kSkater), false);
    ASSERT_TRUE(AITRAJ_RefreshSkeleton(kSkater));
    const int32_t now = skeleton->QueryFlag(kSkater, 3);
    if (now == stamp) continue;
    stamp = now;
    readHeight = skeleton->GetBoneMatrices(kSkater, CSkeleton::kGlobalMatrices, 0)[16 * hips + 13];
  }
  EXPECT_NEAR(readHeight, 48.0f, 0.5f) << "the hips down where the save holds them";
}

// The figures are drawn with the part's skin taken off its root and the
// root's placement as their model matrix: together the placed pose. The
// skinning matrices are stored transposed, so the model matrix applies first.
TEST_F(FigurePose, TheDrawnFigureIsThePlacedPoseOfItsPart) {
  Skate(kStride, -900.0f, 1700.0f, Degrees(200));
  for (int step = 0; step < 5; ++step) Step();
  ASSERT_TRUE(AITRAJ_RefreshSkeleton(kSkater));
  CSkeleton* match = SKEL_PlayerSkeleton();
  const int bones = match->BoneCount();
  const float* placed = match->GetBoneMatrices(kSkater, CSkeleton::kSkinMatrices, 0);
  ASSERT_NE(placed, nullptr);
  const std::vector<float> expected(placed, placed + 16 * bones);
  ASSERT_TRUE(CNSMem::Init());  // the render allocator's heap
  CNSMem::Get(0);
  FigurePoseSkeleton figures;
  ASSERT_TRUE(figures.Load());
  Matrix4 root;
  ASSERT_TRUE(FIGPOSE_RootMatrix(kSkater, &root));
  EXPECT_NEAR(root.m[12], -900.0f, 0.01f);
  EXPECT_NEAR(root.m[14], 1700.0f, 0.01f);
  const float* own = figures.Get()->GetBoneMatrices(kSkater, CSkeleton::kSkinMatrices, 0);
  ASSERT_NE(own, nullptr);
  double worst = 0.0, offRoot = 0.0;
  for (int bone = 0; bone < bones; ++bone)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) sum += static_cast<double>(root.m[4 * k + r]) * own[16 * bone + 4 * k + c];
        worst = std::max(worst, std::fabs(sum - expected[16 * bone + 4 * r + c]));
        if (c == 3) offRoot = std::max(offRoot, std::fabs(static_cast<double>(own[16 * bone + 4 * r + 3])));
      }
  EXPECT_LT(worst, 0.01) << "the figure's skin on its root is the placed skin";
  EXPECT_LT(offRoot, 400.0) << "the figure's own skin lies about its root, not where he skates";
  figures.Release();
}

}  // namespace
