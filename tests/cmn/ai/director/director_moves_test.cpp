// The director's puck moves: the loose puck's pickups and one-timers for the
// players of the teams' chains within reach, and the carrier's solver shot
// released at its release frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cmn/ai/coach.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/on_ice_fixture.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/shots/shot_world_fixture.h"
#include "cmn/ai/solver/solver.h"
#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/userassign/user_assign.h"
#include "platform/app/ctrl.h"

namespace {

// The animation numbers tell the two moves apart: a test reads the started move's number to see
// whether a pickup or a shot began.
constexpr int kPickup = 282;
constexpr int kShot = 251;
constexpr float kReleaseFrame = 10.0f;

// Accepts every request with a zero offset, so contact is at the player himself and the distances
// set by a test decide the outcome.
bool AtThePlayer(int, float, int, int, CFVector3* offset) {
  *offset = {0, 0, 0};
  return true;
}

// Builds a started match whose solver tables hold just one pickup and one shot, then gives tests
// helpers to isolate a skater and read the move he was given.
class DirectorMoves : public ShotWorld {
 protected:
  void SetUp() override {
    EVENTS_Shutdown();  // a director test before may leave its match's broadcaster
    ShotWorld::SetUp();
    ONICE_StartMatch();
    SKATER_RebuildLists();
    GAMEFLOW_SetState(GAMEFLOW_LIVE);
    SOLVER_Clear();
    SOLVER_SetContactSource(AtThePlayer);
    // One pickup move (standing and moving) and one shot move (power row 4:
    // power 3, style 2) serve every sector.
    SOLVER_AddRows({kShot, 6, static_cast<int32_t>(kReleaseFrame), 4, 2, 20, 0}, {kPickup, 4, 12, 0}, {}, {});
    // Each puck sector maps to the pickup and each pair of puck and aim sectors to the shot, so no
    // test depends on which sector a position falls in.
    for (int puck = 1; puck <= SOLVER_SECTORS; ++puck) {
      SOLVER_AddRows({}, {}, {puck, kPickup, 0, puck, kPickup, 1}, {});
      for (int aim = 1; aim <= SOLVER_SECTORS; ++aim) SOLVER_AddRows({}, {}, {}, {puck, aim, kShot});
    }
    Sort();
    for (int team = 0; team < 2; ++team)
      for (int h = SHOT_PlayerChainFirst(team); h >= 0; h = SHOT_PlayerChainNext(h)) {
        // Everyone starts at the origin, far from the corner at 2000, 2000 where a test later puts
        // its own skater.
        Place(h, 0.0f, 0.0f);
        if (ShotMachine* machine = SHOTM_Get(h)) machine->Run();
      }
    AI_GetPuck()->fields.frameCountdown = 0;
  }
  void TearDown() override {
    // The records point at solver moves, so they are cleared before SOLVER_Clear empties the
    // tables. The kind is checked first because only skaters and goalies are cast to tPlayer.
    for (int h = 0; h < AI_REFEREE; ++h)
      if (Object(h).Kind() == AI_KIND_SKATER || Object(h).Kind() == AI_KIND_GOALIE)
        static_cast<tPlayer&>(Object(h)).actionRecord = nullptr;
    // The pad slot is global, so it is zeroed and the pads assigned again for the tests that
    // follow.
    g_GameSetup.data.slotPads[0] = 0;
    CTRL_assignpads();
    SOLVER_Clear();
    SOLVER_SetContactSource(nullptr);
    ShotWorld::TearDown();
  }
  // Tests call this after moving players or changing the puck, before they run the director's
  // step.
  static void Sort() {
    for (int team = 0; team < 2; ++team) ROLE_SortTeamLists(&MATCH_GetCoach(team));
  }
  // The chain's first skater of team 0, alone in a corner with the loose puck
  // at the distance given.
  static int AloneWithThePuck(float distance) {
    // The puck's trajectory and its predictor are both given the same resting position, and owner
    // -1 makes the puck loose. The distance runs along z only: 30 puts the puck at z 2030 with the
    // skater at z 2000.
    int skater = -1;
    for (int h = SHOT_PlayerChainFirst(0); h >= 0 && skater < 0; h = SHOT_PlayerChainNext(h))
      if (Object(h).Kind() == AI_KIND_SKATER) skater = h;
    Place(skater, 2000.0f, 2000.0f);
    PUCKTRJ_Get()->InitPosition(2000.0f, 0.0f, 2000.0f + distance);
    if (CPuckPredictor* predictor = PUCKPRED_Get()) predictor->Update({2000.0f, 0.0f, 2000.0f + distance}, {0, 0, 0}, 61.0f);
    AI_GetPuck()->SetOwner(-1);
    Sort();
    return skater;
  }
  // Null means that the player has no solver move under way.
  static const SolverAnimData* Move(int handle) { return static_cast<tPlayer&>(Object(handle)).actionRecord; }
};

TEST_F(DirectorMoves, ALoosePuckWithinReachStartsAPickupOnlyWhenEverythingAllows) {
  struct Case {
    const char* what;
    float distance;
    int32_t puckCountdown;
    bool machineBusy;
    bool pickup;
  };
  // Each later row changes one condition of the first, so a missing pickup can be put down to that
  // condition alone.
  const Case cases[] = {
      {"within reach", 30.0f, 0, false, true},
      {"the puck's pickup delay runs", 30.0f, 5, false, false},
      {"his shot machine is not idle", 30.0f, 0, true, false},
      {"beyond 48 x the reach factor", 1200.0f, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int skater = AloneWithThePuck(c.distance);
    // The first case leaves a pickup behind, which would otherwise be mistaken for the next case's
    // result.
    static_cast<tPlayer&>(Object(skater)).actionRecord = nullptr;
    AI_GetPuck()->fields.frameCountdown = c.puckCountdown;
    ShotMachine* machine = SHOTM_Get(skater);
    machine->current = c.machineBusy ? &SHOTM_WindUp() : &SHOTM_Ready();
    DIR_StartPuckMoves();
    // Set back to ready before the checks, so a busy machine does not carry over into the next
    // case.
    machine->current = &SHOTM_Ready();
    if (c.pickup) {
      ASSERT_NE(Move(skater), nullptr);
      EXPECT_EQ(Move(skater)->animation, kPickup);
    } else {
      EXPECT_EQ(Move(skater), nullptr);
    }
  }
}

TEST_F(DirectorMoves, GoaliesAndPlayersWhoCannotPlayThePuckAreSkipped) {
  const int skater = AloneWithThePuck(30.0f);
  const int goalie = MATCH_GetOnIce(0).slots[0];
  ASSERT_EQ(Object(goalie).Kind(), AI_KIND_GOALIE);
  // With the puck at z 2030, the goalie at 2060 is 30 away, just as the skater is, so distance
  // cannot be what rules him out.
  Place(goalie, 2000.0f, 2060.0f);
  Object(skater).fields.frameCountdown = 3;
  Sort();
  DIR_StartPuckMoves();
  EXPECT_EQ(Move(skater), nullptr) << "his own pickup delay runs";
  EXPECT_EQ(Move(goalie), nullptr);
  // Only the countdown changes before the second call, which shows that it alone had held the
  // skater back.
  Object(skater).fields.frameCountdown = 0;
  DIR_StartPuckMoves();
  EXPECT_NE(Move(skater), nullptr);
}

TEST_F(DirectorMoves, AUserTeamsOneTimerRequestStartsAShotMoveInsteadOfAPickup) {
  // The request is tested for a user's team, so a pad is assigned to slot 0 and the assertion
  // confirms that team 0 now has a controller.
  g_GameSetup.data.slotPads[0] = 1;
  CTRL_assignpads();
  ASSERT_GT(USERASS_GetTeamController(0), 0);
  const int skater = AloneWithThePuck(30.0f);
  // The skater himself is under no controller; the position is one that otherwise gives a pickup,
  // so the coach's request is what turns the move into a shot.
  Skating(skater).canSkate.controller = -1;
  MATCH_GetCoach(0).SetOneTimerRequest(1);
  DIR_StartPuckMoves();
  ASSERT_NE(Move(skater), nullptr);
  EXPECT_EQ(Move(skater)->animation, kShot);
}

TEST_F(DirectorMoves, AStaleMoveIsDroppedSoThatANewPickupCanStart) {
  const int skater = AloneWithThePuck(30.0f);
  DIR_StartPuckMoves();
  ASSERT_NE(Move(skater), nullptr);
  // The node no longer plays the animation named by the skater's record, which is what makes the
  // move stale.
  LOCO_GetAnimNode(skater)->animation = 1;  // another state took his animation over
  DIR_StartPuckMoves();
  ASSERT_NE(Move(skater), nullptr);
  // A stale record would also be non-null, so the node's animation is what proves that the pickup
  // started afresh, within the same call that dropped the old one.
  EXPECT_EQ(LOCO_GetAnimNode(skater)->animation, kPickup);
}

TEST_F(DirectorMoves, ACarriersShotMoveReleasesOnceAtItsReleaseFrame) {
  const int skater = AloneWithThePuck(30.0f);
  PlaceInAttack(skater, 0.0f, 3000.0f);
  GivePuck(skater);
  Sort();
  ASSERT_EQ(SOLVER_Start(&Object(skater), 1, 0), 1);
  const SolverAnimData* move = Move(skater);
  ASSERT_NE(move, nullptr);
  LocoAnimNode* node = LOCO_GetAnimNode(skater);
  // Both times lie below the release frame of 10, the second by only a quarter of a frame, so
  // rounding up to the nearest frame would release too early.
  for (float frame : {8.0f, 9.75f}) {
    node->currentTime = frame;
    DIR_UpdateCarrierMove();
    EXPECT_EQ(AI_GetPuck()->puck.owner, skater) << "before the release frame " << frame;
  }
  // The time steps over 10 without ever equalling it, so the release must also work when the frame
  // has just been passed.
  node->currentTime = 10.5f;
  DIR_UpdateCarrierMove();
  EXPECT_LT(AI_GetPuck()->puck.owner, 0) << "released at the release frame";
  EXPECT_EQ(Count(57), 1) << "one shot";
  // The skater's own countdown covers the rest of the animation: an end time of 20, for example,
  // would give 20 - 4 = 16.
  EXPECT_EQ(Object(skater).fields.frameCountdown, static_cast<int>(std::lround(node->endTime)) - 4)
      << "the node's end less the move's start frame 6 - (3 - 1)";
  EXPECT_EQ(move->power, 3.0f) << "the shared move keeps its power";
}

TEST_F(DirectorMoves, ACarrierWhoseMoveLostItsAnimationDropsTheMove) {
  const int skater = AloneWithThePuck(30.0f);
  GivePuck(skater);
  ASSERT_EQ(SOLVER_Start(&Object(skater), 1, 0), 1);
  LOCO_GetAnimNode(skater)->animation = 1;
  // The time is exactly the release frame, so the animation mismatch is the only thing left to
  // prevent a release.
  LOCO_GetAnimNode(skater)->currentTime = kReleaseFrame;
  DIR_UpdateCarrierMove();
  EXPECT_EQ(Move(skater), nullptr);
  EXPECT_EQ(AI_GetPuck()->puck.owner, skater) << "no release";
}

}  // namespace
