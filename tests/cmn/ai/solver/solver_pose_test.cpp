// Contact points measured on the scratch player's pose: the default data's
// skeleton and animation set, built as mkdata builds them, loaded as the
// match start loads them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../motion_fixture.h"
#include "anim/banks/player_banks.h"
#include "anim/parts/anim_part.h"
#include "anim/requests/anim_request.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/solver/solver.h"
#include "default_animations.h"

namespace {

class SolverPose : public MotionWorld {
 protected:
  void SetUp() override {
    animations.Load();
    MotionWorld::SetUp();
    SOLVER_Clear();
  }
  void TearDown() override {
    SOLVER_Clear();
    SOLVER_SetContactSource(nullptr);
    MotionWorld::TearDown();
    animations.Unload();
  }
  DefaultAnimations animations;
};

TEST_F(SolverPose, ThePoseGivesTheBladeAheadOnTheStickSideAtTheFrameAsked) {
  CFVector3 rest{}, start{}, later{};
  ASSERT_TRUE(SOLVER_PoseContact(576, 0, 4, 0, &rest));
  EXPECT_GT(rest.z, 40.0f) << "ahead of the skates";
  EXPECT_LT(rest.x, -20.0f) << "to the right of a right-handed figure";
  EXPECT_LT(std::fabs(rest.y), 32.0f) << "near the ice";
  ASSERT_TRUE(SOLVER_PoseContact(240, 0, 4, 0, &start));
  ASSERT_TRUE(SOLVER_PoseContact(240, 8, 4, 0, &later));
  EXPECT_GT(std::fabs(later.z - start.z) + std::fabs(later.x - start.x), 20.0f) << "the sweep moves the blade";
  CFVector3 none{};
  EXPECT_FALSE(SOLVER_PoseContact(-1, 0, 4, 0, &none));
  EXPECT_FALSE(SOLVER_PoseContact(kPlayerIndexEntries, 0, 4, 0, &none));
}

// The default moves measured on the default animations: blades on the ice
// within reach, and every list the queries name holds a move.
TEST_F(SolverPose, TheDefaultMovesMeasuredFillEveryList) {
  LoadDefaultSolverRows();
  int blades = 0;
  for (const SolverMoveList* list : {&SOLVER_ShotMoves(), &SOLVER_PickupMoves()})
    for (const SolverAnimData* move = list->first; move; move = move->next) {
      const CFVector3 at{move->contactOffset[0], move->contactOffset[1], move->contactOffset[2]};
      EXPECT_GT(at.Length(), 1.0f) << "animation " << move->animation << " was measured";
      if (move->boneKind != SOLVER_BLADE_BONE) continue;
      ++blades;
      EXPECT_LT(std::fabs(at.y), 32.0f) << "animation " << move->animation << ": the blade near the ice";
    }
  EXPECT_GT(blades, 8);
  for (int puck = 0; puck < SOLVER_SECTORS; ++puck)
    for (int predicted = 0; predicted < SOLVER_SECTORS; ++predicted) {
      EXPECT_FALSE(SOLVER_PickupList(false, puck, predicted)->moves.empty()) << "Standing " << puck << predicted;
      EXPECT_FALSE(SOLVER_PickupList(true, puck, predicted)->moves.empty()) << "Moving " << puck << predicted;
      for (int aim = 0; aim < SOLVER_SECTORS; ++aim)
        EXPECT_FALSE(SOLVER_OneTimerList(puck, predicted, aim)->moves.empty()) << puck << predicted << aim;
    }
}

}  // namespace

namespace {

// A computer carrier may still pass until his shot move's release is due
// within the pass delay: each default shot releases within that delay of
// the frame its blade meets the puck, so a pass never drops a swing that has
// reached the puck.
TEST_F(SolverPose, EveryDefaultShotReleasesWithinThePassDelayOfItsContact) {
  LoadDefaultSolverRows();
  const float contactFrame = g_MatchTuning.solverLookAhead - 1.0f;
  for (const SolverAnimData* move = SOLVER_ShotMoves().first; move; move = move->next) {
    EXPECT_GE(move->releaseFrame, move->startFrame + contactFrame) << move->animation;
    EXPECT_LE(move->releaseFrame - (move->startFrame + contactFrame), AI_Tuning.passDelay) << move->animation;
  }
}

// A chaser below speed 30 stops once the puck lies within 216 of him and
// waits for it: some standing pickup move must reach a puck that far ahead
// of his skates, and some must reach one at his skates.
TEST_F(SolverPose, StandingPickupsReachFromTheSkatesToTheChasersWaitingDistance) {
  LoadDefaultSolverRows();
  bool reachesWait = false, reachesSkates = false;
  for (const SolverAnimData* move = SOLVER_PickupMoves().first; move; move = move->next) {
    if (move->boneKind != SOLVER_BLADE_BONE) continue;
    const float reach = std::sqrt(SOLVER_ReachSq(*move, nullptr));
    const float x = move->contactOffset[0], z = move->contactOffset[2];
    reachesWait = reachesWait || std::hypot(x, z - 216.0f) <= reach;
    reachesSkates = reachesSkates || std::hypot(x, z) <= reach;
  }
  EXPECT_TRUE(reachesWait);
  EXPECT_TRUE(reachesSkates);
}

}  // namespace
namespace {

// Measuring a move plays it into the scratch player's own request. The
// measurement is made once a process, at the first match: the player must
// come out of it animating as he went in (his queue, the blend in progress
// and his pose), or that first match plays differently from every later one.
TEST_F(SolverPose, AMeasurementLeavesTheScratchPlayerAnimatingAsBefore) {
  tSkater* scratch = AI_GetSkater(0);
  ASSERT_NE(scratch, nullptr);
  CAnimRequest* request = scratch->AnimationRequest();
  ASSERT_TRUE(request && request->part && request->part->sqtPose);
  // His own animations: a stride with a stop blending in over it.
  request->Play(ANIM_GetBoneOffset(35), 1, 35, 0, 1.0f, 4.0f, 0.0f, nullptr);
  request->Start();
  request->Play(ANIM_GetBoneOffset(576), 1, 576, 0, 1.0f, 2.0f, 6.0f, nullptr);
  request->Start();
  ASSERT_EQ(request->QueueLength(), 2);
  auto queue = [&] {
    std::vector<float> items;
    for (const CAnimQueueItem* item = request->head; item; item = item->next)
      items.insert(items.end(), {static_cast<float>(item->userValue), item->frame, static_cast<float>(item->blendEndTick)});
    return items;
  };
  const std::vector<float> queueBefore = queue();
  const CFVector3 stickBefore = scratch->GetStickPoint();
  const std::vector<float> poseBefore(request->part->sqtPose, request->part->sqtPose + request->part->sqtSize);

  LoadDefaultSolverRows();
  ASSERT_GT(SOLVER_PickupMoves().count, 0);

  EXPECT_EQ(queue(), queueBefore);
  const CFVector3 stickAfter = scratch->GetStickPoint();
  EXPECT_EQ(stickAfter.x, stickBefore.x);
  EXPECT_EQ(stickAfter.y, stickBefore.y);
  EXPECT_EQ(stickAfter.z, stickBefore.z);
  EXPECT_EQ(std::vector<float>(request->part->sqtPose, request->part->sqtPose + request->part->sqtSize), poseBefore);
  request->ClearQueue();
}

}  // namespace
