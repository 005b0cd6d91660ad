// Shots and passes through the solver's moves on the default data: a
// computer carrier's shot from the arm to the release of the puck, and a
// led pass taken by its moving receiver's pickup move.
#include <gtest/gtest.h>

#include <cmath>

#include "../on_ice_fixture.h"
#include "../shots/shot_world_fixture.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/puck/puck_pickup.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/solver/solver.h"
#include "cmn/ai/world/world_feed.h"
#include "default_animations.h"

namespace {

constexpr float kPi = 3.14159265f;

class SolverScenario : public ShotWorld {
 protected:
  void SetUp() override {
    EVENTS_Shutdown();
    animations.Load();
    ShotWorld::SetUp();
    ONICE_StartMatch();
    SKATER_RebuildLists();
    GAMEFLOW_SetState(GAMEFLOW_LIVE);
    SOLVER_Clear();
    LoadDefaultSolverRows();
    Sort();
    for (int team = 0; team < 2; ++team)
      for (int h = SHOT_PlayerChainFirst(team); h >= 0; h = SHOT_PlayerChainNext(h)) {
        Place(h, team == 0 ? -3000.0f : 3000.0f, -3000.0f);
        if (ShotMachine* machine = SHOTM_Get(h)) machine->Run();
        if (Object(h).Kind() == AI_KIND_SKATER) skaters[team][count[team]++] = h;
      }
    ASSERT_GE(count[0], 2);
    AI_GetPuck()->fields.frameCountdown = 0;
  }
  void TearDown() override {
    for (int h = 0; h < AI_REFEREE; ++h)
      if (Object(h).Kind() == AI_KIND_SKATER || Object(h).Kind() == AI_KIND_GOALIE)
        static_cast<tPlayer&>(Object(h)).actionRecord = nullptr;
    SOLVER_Clear();
    ShotWorld::TearDown();
    animations.Unload();
  }
  static void Sort() {
    for (int team = 0; team < 2; ++team) ROLE_SortTeamLists(&MATCH_GetCoach(team));
  }
  // The player skates on the spot: a looping animation far from its end.
  static void Skate(int handle) {
    LocoAnimNode* node = LOCO_GetAnimNode(handle);
    node->animation = 1;
    node->currentTime = 0.0f;
    node->endTime = 30.0f;
    node->speed = 1.0f;
    node->loops = 1;
  }
  // The AI frame's part of the puck moves: animations, the puck's pickup
  // delay, the puck predictor,
  // the chains and the rules' view, then the director's moves.
  static void Frame(std::initializer_list<int> animated) {
    for (int h : animated) LOCO_AdvanceAnimation(h);
    int32_t& pickupDelay = AI_GetPuck()->fields.frameCountdown;
    if (pickupDelay > 0) --pickupDelay;
    const CPuckTrajectory* puck = PUCKTRJ_Get();
    PUCKPRED_Get()->Update(puck->state.position, puck->state.velocity, 61.0f);
    Sort();
    AI_FeedRulesWorld();
    DIR_UpdateMoves();
  }
  static const SolverAnimData* Move(int handle) { return static_cast<tPlayer&>(Object(handle)).actionRecord; }
  DefaultAnimations animations;
  int skaters[2][6] = {};
  int count[2] = {};
};

TEST_F(SolverScenario, AComputerCarrierInTheSlotWindsUpAndReleasesAtTheMovesReleaseFrame) {
  const int shooter = skaters[0][0];
  SetCurves(shooter, 70.0f, 0.0f);
  PlaceInAttack(shooter, 0.0f, 3600.0f);
  Skate(shooter);
  GivePuck(shooter);
  const CFVector3 at = Object(shooter).Position();
  const float ahead = Object(shooter).Heading().Value();
  PUCKTRJ_Get()->InitPosition(at.x + 30.0f * std::sin(ahead), 0.0f, at.z + 30.0f * std::cos(ahead));
  ShotMachine* machine = SHOTM_Get(shooter);
  ASSERT_TRUE(machine->IsReady());
  SHOT_MachineShot(&Object(shooter));
  bool woundUp = false;
  const SolverAnimData* move = nullptr;
  float releasedAt = -1.0f;
  for (int frame = 0; frame < 300 && AI_GetPuck()->puck.owner == shooter; ++frame) {
    Frame({shooter});
    woundUp = woundUp || machine->current == &SHOTM_WindUp();
    if (Move(shooter) && Move(shooter)->moveClass == SOLVER_SHOT_MOVE) move = Move(shooter);
    if (AI_GetPuck()->puck.owner != shooter) releasedAt = LOCO_GetAnimNode(shooter)->currentTime;
  }
  EXPECT_TRUE(woundUp);
  ASSERT_NE(move, nullptr) << "a solver shot move started";
  ASSERT_GE(releasedAt, 0.0f) << "the puck was released";
  EXPECT_EQ(static_cast<int>(releasedAt), static_cast<int>(move->releaseFrame));
  EXPECT_TRUE(SHOT_IsInFlight());
  EXPECT_EQ(SHOT_GetShooter(), &Object(shooter));
  EXPECT_EQ(SHOT_Record().speed, static_cast<int16_t>(70.0f * 2.3466666f));
  EXPECT_STREQ(SHOT_SpeedText(), "70 MPH");
  EXPECT_EQ(Count(57), 1);
}

// A carrier whose aim lies beside or behind him (a shot with his back to the
// net; dumps and clears go every way) still finds a move off his own stick.
TEST_F(SolverScenario, ACarrierFacingAwayFromHisAimStillReleasesHisShot) {
  const int shooter = skaters[0][0];
  SetCurves(shooter, 70.0f, 0.0f);
  for (float turn : {0.0f, kPi * 0.75f, kPi, kPi * 1.25f}) {
    SCOPED_TRACE(turn);
    PlaceInAttack(shooter, 0.0f, 3600.0f);
    CAITrajectory& t = Traj(shooter);
    t.state.facing = t.state.previousFacing = t.state.heading = t.state.heading + CAngle(turn);
    DIR_EvaluateControllers();  // the object takes his trajectory's heading
    Skate(shooter);
    GivePuck(shooter);
    // Where a skating carrier's blade holds it: 70 ahead, 20 to his stick side.
    const CFVector3 at = t.Position();
    const float h = t.Facing().Value();
    PUCKTRJ_Get()->InitPosition(at.x + 70.0f * std::sin(h) + 20.0f * std::cos(h), 0.0f,
                                at.z + 70.0f * std::cos(h) - 20.0f * std::sin(h));
    ShotMachine* machine = SHOTM_Get(shooter);
    ASSERT_TRUE(machine->IsReady());
    SHOT_MachineShot(&Object(shooter));
    const SolverAnimData* move = nullptr;
    for (int frame = 0; frame < 300 && AI_GetPuck()->puck.owner == shooter; ++frame) {
      Frame({shooter});
      if (Move(shooter) && Move(shooter)->moveClass == SOLVER_SHOT_MOVE) move = Move(shooter);
    }
    EXPECT_NE(move, nullptr) << "a solver shot move started";
    EXPECT_NE(AI_GetPuck()->puck.owner, shooter) << "the puck was released";
    EXPECT_EQ(SHOT_Record().speed, static_cast<int16_t>(70.0f * 2.3466666f)) << "at his curve's speed";
    static_cast<tPlayer&>(Object(shooter)).actionRecord = nullptr;
    machine->current = machine->next = &SHOTM_Ready();
    machine->Run();
  }
}

TEST_F(SolverScenario, ALedPassIsTakenByItsMovingReceiversPickupMove) {
  const int passer = skaters[0][0], receiver = skaters[0][1];
  Place(passer, 0.0f, 0.0f);
  Place(receiver, -600.0f, 1500.0f, kPi / 2);
  Traj(receiver).SetSpeedAndHeading(8.0f, CAngle(kPi / 2));
  Skate(receiver);
  GivePuck(passer);
  ASSERT_TRUE(SHOT_PassTo(&Object(passer), &Object(receiver)));
  LocoAnimNode* node = LOCO_GetAnimNode(passer);
  node->currentTime = static_cast<float>(PASS_AnimationEntry(SHOT_ReleaseRecord().animation).releaseFrame);
  PASS_AnimStep(&Object(passer));
  ASSERT_LT(AI_GetPuck()->puck.owner, 0) << "the pass is on its way";
  Object(passer).fields.frameCountdown = 1000;  // the passer does not chase his own pass
  // The receiver skates at 25 a step to the first point of the puck's path he
  // can reach before it, as the puck's chaser does.
  CPuckTrajectory* puck = PUCKTRJ_Get();
  CFVector3 at = Object(receiver).Position();
  for (int frame = 0; frame < 120 && !Move(receiver); ++frame) {
    puck->StepPhysics();
    puck->Advance();
    PUCKPRED_Get()->Update(puck->state.position, puck->state.velocity, 61.0f);
    CFVector3 aim = PUCKPRED_Get()->GetPosition(59, true);
    for (int n = 1; n < 60; ++n) {
      const CFVector3 p = PUCKPRED_Get()->GetPosition(n, true);
      if (std::hypot(p.x - at.x, p.z - at.z) <= 25.0f * static_cast<float>(n)) {
        aim = p;
        break;
      }
    }
    const float h = std::atan2(aim.x - at.x, aim.z - at.z);
    at = {at.x + 25.0f * std::sin(h), 0.0f, at.z + 25.0f * std::cos(h)};
    Place(receiver, at.x, at.z, h);
    Traj(receiver).SetSpeedAndHeading(25.0f, CAngle(h));
    Frame({receiver});
  }
  ASSERT_NE(Move(receiver), nullptr) << "the receiver reached the pass";
  EXPECT_EQ(Move(receiver)->moveClass, SOLVER_PICKUP_MOVE);
  EXPECT_EQ(Move(passer), nullptr);
  EXPECT_LT(AI_GetPuck()->puck.owner, 0) << "the move starts ahead of the puck's arrival";
}

// A loose puck at rest ahead of a standing player, stepped as the AI frame
// steps him: his figure, his moves, his pickup.
class StandingPickup : public SolverScenario {
 protected:
  struct Take {
    bool placed = true;
    bool moved = false;
    float reach = -1.0f;  // from the blade to the puck when it was taken
    float frame = -1.0f;  // his animation's frame then
    const SolverAnimData* move = nullptr;
  };
  // He stands at the origin facing +z, or skates that way at the speed given.
  Take PickUp(float x, float z, float speed = 0.0f) {
    g_ZYVTimer.Init();  // the figures' frames follow the steps as in the game
    const int player = skaters[0][0];
    Place(player, 0.0f, 0.0f, 0.0f);
    PUCKTRJ_Get()->InitPosition(x, 0.0f, z);
    Take take;
    for (int frame = 0; frame < 120 && AI_GetPuck()->puck.owner != player; ++frame) {
      // He keeps skating until a move drives him.
      if (speed > 0.0f && !Move(player)) Traj(player).SetSpeedAndHeading(speed, CAngle(0.0f));
      g_ZYVTimer.AdvanceStep();
      g_ZYVTimer.Sync();
      AI_UpdateAnimation(&Object(player), false);
      Traj(player).BeginStep();
      Frame({});
      Loco(player).Update();
      Loco(player).FinishFrame();
      take.placed = take.placed && PCLD_IsPosePlaced(&Object(player));
      take.moved = take.moved || (Move(player) && Move(player)->moveClass == SOLVER_PICKUP_MOVE);
      const CFVector3 blade = PUCK_StickPoints(&Object(player)).blade, puck = PUCKTRJ_Get()->Position();
      if (!PUCK_TryPickup(&Object(player))) continue;
      take.reach = std::hypot(blade.x - puck.x, blade.z - puck.z);
      take.frame = LOCO_GetAnimNode(player)->currentTime;
      take.move = Move(player);
      PUCK_TakePossession(&Object(player));  // as the pickup walk does
    }
    EXPECT_TRUE(take.placed) << "his pose stands where he does";
    EXPECT_TRUE(take.moved) << "a pickup move started";
    EXPECT_EQ(AI_GetPuck()->puck.owner, player) << "he took the puck";
    const CFVector3 at = Traj(player).Position();
    EXPECT_GT(std::hypot(at.x - x, at.z - z), 40.0f) << "the blade reached it, not his skates";
    return take;
  }
};

TEST_F(StandingPickup, HisPickupMoveBringsHisBladeToThePuck) {
  const Take take = PickUp(30.0f, 70.0f);
  ASSERT_NE(take.move, nullptr) << "taken during the move";
  EXPECT_GE(take.reach, 0.0f);
  EXPECT_LT(take.reach * take.reach, SOLVER_ReachSq(*take.move, nullptr)) << "within the move's blade reach";
}

// A chaser skating onto a puck at rest: the moving move chosen some steps
// short of it meets it at the frame its contact point was measured at, before
// he skates over it.
TEST_F(StandingPickup, AMovingChasersPickupMoveTakesThePuckAheadOfHim) {
  const Take take = PickUp(-20.0f, 420.0f, 25.0f);
  ASSERT_NE(take.move, nullptr) << "taken during the move";
  EXPECT_NEAR(take.frame, SOLVER_KeyFrame(*take.move), SOLVER_CONTACT_WINDOW);
  EXPECT_LT(take.frame, take.move->endFrame) << "well before the move ends";
}

// The blade's point at the move's key frame (which the node lands on
// exactly from frame 0 at 0.75 frames a step): taken during the move.
TEST_F(StandingPickup, APuckAtTheBladesKeyFramePointIsTakenAtTheKeyFrame) {
  const Take take = PickUp(28.0f, 54.0f);
  ASSERT_NE(take.move, nullptr) << "taken during the move";
  EXPECT_NEAR(take.frame, SOLVER_KeyFrame(*take.move), SOLVER_CONTACT_WINDOW) << "at its key frame";
  EXPECT_LT(take.reach, g_MatchTuning.stickReachFactor);
}

// Pucks beside a standing player and ahead to the side of a skating one, on
// his stick side and his backhand side: a pickup move from the real tables
// reaches out to each with the blade.
struct SidePuck {
  float x, z, speed;
};

class SidePickup : public StandingPickup, public testing::WithParamInterface<SidePuck> {};

TEST_P(SidePickup, IsTakenByTheBlade) {
  const Take take = PickUp(GetParam().x, GetParam().z, GetParam().speed);
  ASSERT_NE(take.move, nullptr) << "taken during the move";
  EXPECT_EQ(take.move->boneKind, SOLVER_BLADE_BONE);
  EXPECT_LT(take.reach, 1.25f * g_MatchTuning.stickReachFactor) << "at the blade";
}

INSTANTIATE_TEST_SUITE_P(BesideAndAhead, SidePickup,
                         testing::Values(SidePuck{-110.0f, 10.0f, 0.0f}, SidePuck{110.0f, 10.0f, 0.0f},
                                         SidePuck{-130.0f, 190.0f, 8.0f}, SidePuck{130.0f, 190.0f, 8.0f}));

}  // namespace
