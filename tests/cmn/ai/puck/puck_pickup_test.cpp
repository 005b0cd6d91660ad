// Taking a loose puck: the stick's reach (a third of it without a move), a
// goalie's hand, the pickup conditions of the frame and the carried puck
// following its carrier.
#include "puck_fixture.h"

#include <cmath>
#include <initializer_list>

#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_carry.h"
#include "cmn/ai/puck/puck_pickup.h"
#include "cmn/ai/puck/puck_update.h"
#include "cmn/ai/teams/team_on_ice.h"

namespace {

class PuckPickup : public PuckWorld {
 protected:
  void SetUp() override {
    PuckWorld::SetUp();
    FaceoffLongOver();
    for (int handle = 0; handle < 40; ++handle) Place(handle, -3000.0f + 60.0f * handle, 3000.0f);
  }
  // A still loose puck on the ice at (x, z), moving from (x, z - dz).
  static void PuckAt(float x, float z, float dz = 0.0f) {
    Path()->InitPosition(x, 6.0f, z - dz);
    Path()->SetPosition({x, 6.0f, z});
    Path()->SetVelocity({0.0f, 0.0f, dz});
    Puck()->SetOwner(-1);
    Puck()->fields.frameCountdown = 0;
  }
};

TEST_F(PuckPickup, AnIdleSkaterReachesAThirdOfHisStickReachWithHisStick) {
  // 89.5 / 3 of the stick plus the puck's radius of 12.
  const float reach = g_MatchTuning.stickReachFactor / 3.0f + Puck()->fields.radius;
  struct Row {
    float distance;
    bool taken;
  } rows[] = {{0.0f, true}, {reach - 1.0f, true}, {reach + 1.0f, false}, {200.0f, false}};
  for (const Row& row : rows) {
    Place(3, 0.0f, 0.0f);
    PuckAt(row.distance, 0.0f);
    EXPECT_EQ(PUCK_CanPickUp(&Object(3), 1), row.taken) << row.distance;
  }
}

TEST_F(PuckPickup, AGoalieReachesWithHisWholeStickAndCatchesAHighPuckByHand) {
  Place(18, 0.0f, -3000.0f);
  PuckAt(80.0f, -3000.0f);
  EXPECT_TRUE(PUCK_CanPickUp(&Object(18), 0)) << "89.5 + 12 of stick";
  Place(3, 0.0f, -3000.0f);
  Place(18, 0.0f, 0.0f);
  EXPECT_FALSE(PUCK_CanPickUp(&Object(3), 1)) << "a skater's idle stick reaches a third";

  // Above the sticks only a hand reaches, and only in mode 1.
  Place(3, 2000.0f, 0.0f);
  Place(18, 0.0f, -3000.0f);
  Path()->InitPosition(50.0f, 60.0f, -3000.0f);
  EXPECT_FALSE(PUCK_CanPickUp(&Object(18), 0));
  EXPECT_TRUE(PUCK_CanPickUp(&Object(18), 1));
  Place(18, 0.0f, 0.0f);
  Place(3, 0.0f, -3000.0f);
  EXPECT_FALSE(PUCK_CanPickUp(&Object(3), 1)) << "a skater away from the boards uses no hand while idle";
}

TEST_F(PuckPickup, PickupsWaitForASettledPuck) {
  struct Row {
    const char* what;
    float height;
    float speed;
    int32_t countdown;
    bool settled;
  } rows[] = {
      {"still on the ice", 6.0f, 0.0f, 0, true},
      {"as fast as allowed", 6.0f, 340.0f, 0, true},
      {"faster", 6.0f, 341.0f, 0, false},
      {"at the stick height", 24.0f, 0.0f, 0, false},
      {"out of play", 6.0f, 0.0f, 1, false},
  };
  for (const Row& row : rows) {
    Path()->InitPosition(0.0f, row.height, 0.0f);
    Path()->SetVelocity({row.speed, 0.0f, 0.0f});
    Path()->SetSpeed(row.speed);
    Puck()->fields.frameCountdown = row.countdown;
    EXPECT_EQ(PUCK_IsSettled(), row.settled) << row.what;
  }
}

TEST_F(PuckPickup, TheFrameStepGivesALoosePuckToTheFirstListedPlayerWhoReachesIt) {
  // Team 0 lists 2 then 4 (both far away), team 1 lists 25 then 22.
  auto link = [](int team, std::initializer_list<int> handles) {
    SortedPlayerList& list = MATCH_GetOnIce(team).lists[1];
    list.head = -1;
    int previous = -1;
    for (int handle : handles) {
      SKATER_Get(handle)->sortLinks[1].next = -1;
      if (previous < 0) list.head = handle;
      else SKATER_Get(previous)->sortLinks[1].next = handle;
      previous = handle;
    }
  };
  link(0, {2, 4});
  link(1, {25, 22});
  const int first = 22;
  Place(25, 530.0f, 500.0f);
  Place(first, 500.0f, 500.0f);
  PuckAt(510.0f, 500.0f);
  PUCK_Update(Puck());
  EXPECT_EQ(Puck()->puck.owner, 25) << "the earlier list entry wins a tie";
  PuckAt(510.0f, 500.0f);
  Place(25, 2000.0f, 500.0f);
  PUCK_Update(Puck());
  EXPECT_EQ(Puck()->puck.owner, first);
  EXPECT_EQ(Puck()->puck.vectors[PUCK_STAGE_PICKUPS - 1].x, 510.0f) << "stage 3 taken after the pickups";
  EXPECT_EQ(MATCH_GetCoach(1).lastPuckToucher, first);
}

TEST_F(PuckPickup, ACarriedPuckRidesAheadOfItsCarrierAtMost192AStep) {
  Place(3, 0.0f, 0.0f, 0.0f);
  PuckAt(0.0f, 0.0f);
  PUCK_TakePossession(&Object(3));
  Path()->Advance();
  PUCK_FollowCarrier(Puck());
  EXPECT_NEAR(Path()->Position().x, 0.0f, 1e-3f);
  EXPECT_NEAR(Path()->Position().z, PUCK_CARRY_AHEAD, 1e-3f) << "ahead along his facing (+z)";
  EXPECT_EQ(Path()->Position().y, 6.0f);

  // Carried far in one step: the puck's velocity is capped, its position is not.
  Path()->Advance();
  Place(3, 1000.0f, 0.0f, 3.14159265f / 2.0f);
  PUCK_FollowCarrier(Puck());
  EXPECT_NEAR(Path()->Position().x, 1000.0f + PUCK_CARRY_AHEAD, 1e-2f);
  const CFVector3 v = Path()->state.velocity;
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), PUCK_MAX_CARRIED_SPEED, 1e-2f);
}

TEST_F(PuckPickup, TheRefereesPuckSitsStillOnTheFaceoffSpot) {
  PuckAt(700.0f, 300.0f, 20.0f);
  Puck()->SetOwner(AI_REFEREE);
  PUCK_FollowCarrier(Puck());
  EXPECT_EQ(Path()->Position().x, FACEOFF_GetSpotX());
  EXPECT_EQ(Path()->Position().z, FACEOFF_GetSpotZ());
  EXPECT_EQ(Path()->Position().y, 6.0f);
  EXPECT_EQ(Path()->state.velocity.z, 0.0f);
}

}  // namespace

namespace {

TEST_F(PuckPickup, AStoppageTakesThePuckFromItsCarrier) {
  PuckAt(0.0f, 0.0f);
  PUCK_TakePossession(&Object(3));
  ASSERT_EQ(SKATER_GetCarrier(), SKATER_Get(3));
  PUCK_ReleaseAtStoppage();
  EXPECT_EQ(Puck()->puck.owner, -1);
  EXPECT_EQ(SKATER_GetCarrier(), nullptr);
  PUCK_ReleaseAtStoppage();
  EXPECT_EQ(Puck()->puck.owner, -1) << "a loose puck stays loose";
}

}  // namespace

namespace {

TEST_F(PuckPickup, ALoosePuckPickedUpFromTheOtherTeamIsReported) {
  EVENTS_Broadcaster()->AddListener(34, Record, -1);
  // 22 of team 1 lost it; 3 of team 0 takes the still puck.
  PuckAt(0.0f, 0.0f);
  PUCK_TakePossession(&Object(22));
  Object(22).ReleasePuck(Puck(), 0);
  Seen().clear();  // 22's gaining the puck reports itself
  Place(3, 0.0f, 0.0f);
  PuckAt(10.0f, 0.0f);
  ASSERT_TRUE(PUCK_TryPickup(&Object(3)));
  ASSERT_EQ(Count(34), 1);
  EXPECT_EQ(Find(34)->args[0], 3);

  // From his own team's carrier: no report.
  PUCK_TakePossession(&Object(3));
  Object(3).ReleasePuck(Puck(), 0);
  Seen().clear();
  Place(4, 0.0f, 0.0f);
  PuckAt(10.0f, 0.0f);
  ASSERT_TRUE(PUCK_TryPickup(&Object(4)));
  EXPECT_EQ(Count(34), 0);
}

}  // namespace

namespace {

TEST_F(PuckPickup, NoStickReachesThroughTheNet) {
  // Behind the -z net (its back edge at z = -4333) with the puck just inside it.
  Place(3, 0.0f, -4360.0f);
  PuckAt(0.0f, -4325.0f);
  EXPECT_FALSE(PUCK_CanPickUp(&Object(3), 1));
  // The same 35 apart in open ice.
  Place(3, 0.0f, -35.0f);
  PuckAt(0.0f, 0.0f);
  EXPECT_TRUE(PUCK_CanPickUp(&Object(3), 1));
}

}  // namespace

namespace {

TEST_F(PuckPickup, APickupMoveTakesThePuckOnlyWithinItsWindow) {
  SolverAnimData move{};
  move.moveClass = 0;
  move.startFrame = 2.0f;
  LocoAnimNode* node = LOCO_GetAnimNode(3);
  ASSERT_NE(node, nullptr);
  auto& player = static_cast<tPlayer&>(Object(3));
  player.actionRecord = &move;
  node->endTime = 20.0f;
  struct Row {
    float frame;
    bool taken;
    int32_t countdown;
  } rows[] = {{4.0f, true, 0}, {4.9f, true, 0}, {5.0f, false, 15}, {8.0f, false, 12}};
  for (const Row& row : rows) {
    node->currentTime = row.frame;
    move.releaseFrame = row.frame;  // at its contact frame the whole stick reaches
    Place(3, 0.0f, 0.0f);
    PuckAt(60.0f, 0.0f);
    player.fields.frameCountdown = 0;
    PUCK_ResetPickupFrame(3);
    EXPECT_EQ(PUCK_TryPickup(&player), row.taken) << row.frame;
    EXPECT_EQ(player.fields.frameCountdown, row.countdown) << row.frame;
  }
  // Away from its contact frame a move's stick reaches nothing.
  node->currentTime = 4.0f;
  move.releaseFrame = 10.0f;
  PUCK_ResetPickupFrame(3);
  EXPECT_FALSE(PUCK_CanPickUp(&player, 1));
  player.actionRecord = nullptr;
}

}  // namespace

namespace {

TEST_F(PuckPickup, AGoaliesTakePairsHimWithTheLastToucherForTheStagedScenes) {
  LINEUP_ResetActors();
  PuckAt(0.0f, 0.0f);
  GAME_SetLastPuckTouch(22, 0.0f, 0.0f);
  PUCK_TakePossession(&Object(3));
  EXPECT_EQ(LINEUP_GetActor(LINEUP_SHOT_GOALIE), -1) << "a skater's take pairs nobody";
  Object(3).ReleasePuck(Puck(), 0);
  GAME_SetLastPuckTouch(22, 0.0f, 0.0f);
  PUCK_TakePossession(&Object(18));
  EXPECT_EQ(LINEUP_GetActor(LINEUP_SHOT_GOALIE), 18);
  EXPECT_EQ(LINEUP_GetActor(LINEUP_SHOT_SHOOTER), 22);
  LINEUP_ResetActors();
}

}  // namespace
