/*
 * Exercises the movement requests and the position queries they rest on, in a small match world
 * where each scene is set by hand. A typical test places the objects, sends one request and then
 * reads what it left in the tactician's fields: target, speed mode, facing mode and arrival kind.
 * Frames are stepped in just one test, the skate past two team-mates; elsewhere the request's
 * immediate result is the whole check. The puck, the slots, the carrier and the game setup are
 * shared state, so tests that change more than the base fixture restores must reset it themselves.
 */
#include "cmn/ai/movement/movement.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../motion_fixture.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/world/ai_geometry.h"

namespace {

TEST(Octants, DirectionSectorsAndTheirOpposites) {
  const struct {
    float degrees;
    int octant;
  } rows[] = {{22.4f, 0}, {22.6f, 1}, {337.6f, 0}, {337.4f, 7}, {0.0f, 0}, {90.0f, 2}, {180.0f, 4}, {270.0f, 6}};
  for (const auto& row : rows)
    EXPECT_EQ(AI_DirectionOctant(CAngle(row.degrees * g_AngleDegreeFactor)), row.octant) << row.degrees;
  // The opposite is the same turn to the other side, (8 - n) % 8, not the direction half a turn
  // away: 1 becomes 7, and 0 and 4 map to themselves.
  const int opposite[8] = {0, 7, 6, 5, 4, 3, 2, 1};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(AI_OppositeOctant(n), opposite[n]) << n;
}

class Movement : public MotionWorld {};

TEST_F(Movement, ACarrierDeepInTheZoneFacesTheNetHeAttacks) {
  AI_GetPuck()->SetOwner(3);
  SKATER_SetCarrier(Object(3).SkaterRecord());
  // The switch comes 1200 units past the blue line: deeper than that the attacked net replaces the
  // object passed in, otherwise object 5 is kept. The two depths fall on either side for a blue
  // line between 1200 and 1400.
  for (float z : {2600.0f, 2400.0f}) {
    Place(3, 0, z);
    AI_RequestGoTo(&Object(3), 500, 500, SPEED_NORMAL, 1, 1, &Object(5), 1.0f);
    CAIObject* expected = z > g_RinkExtents.blueLine + 1200.0f ? AI_GetAttackedNet(&Object(3)) : &Object(5);
    EXPECT_EQ(Tact(3).targetObject, expected) << z;
  }
}

TEST_F(Movement, ASprintRequestForAComputerPlayerOnTheEasiestLevelRunsNormally) {
  g_GameSetup.data.rulesWord &= ~0x3u;
  ASSERT_EQ(SLIDERS_Level(), 0);
  AI_RequestGoTo(&Object(3), 500, 500, SPEED_SPRINT, 1, 1, nullptr, 1.0f);
  EXPECT_EQ(Tact(3).fields.speedMode, SPEED_NORMAL);
  // The fixture gives every player controller -1, the computer. Any other owner lifts the cap, so
  // the same request now keeps its sprint although the level is still 0.
  Skating(3).canSkate.controller = 0;
  AI_RequestGoTo(&Object(3), 500, 500, SPEED_SPRINT, 1, 1, nullptr, 1.0f);
  EXPECT_EQ(Tact(3).fields.speedMode, SPEED_SPRINT);
}

// The return values differ by cause: -1 while all movement is frozen, 0 for a player whose own
// hold flags are set, and 1 once the request is taken.
TEST_F(Movement, RequestsAreRefusedWhileFrozenOrHeld) {
  AI_SetMovementFreeze(true);
  EXPECT_EQ(AI_RequestFacePuck(&Object(3)), -1);
  AI_SetMovementFreeze(false);
  Skating(3).canSkate.holdFlags = 0x2;
  EXPECT_EQ(AI_RequestGoTo(&Object(3), 500, 500, SPEED_NORMAL, 1, 1, nullptr, 1.0f), 0);
  Skating(3).canSkate.holdFlags = 0;
  EXPECT_EQ(AI_RequestHoldFacePuck(&Object(3)), 1);
  EXPECT_EQ(Tact(3).fields.speedMode, SPEED_STOP);
  EXPECT_EQ(Tact(3).targetObject, AI_GetPuck());
}

TEST_F(Movement, AnObstacleMoreThanAQuarterTurnOffTheTargetLeavesIt) {
  Place(3, 0, 0);
  Tact(3).SetTarget(0, 0, 2000);
  // The target lies straight along +z and this obstacle about 108 degrees off it, past the quarter
  // turn, so the old target comes back unchanged.
  const CFVector3 behind = AI_AvoidObstacle(&Object(3), {300, 0, -100});
  EXPECT_EQ(behind.z, 2000.0f);
  EXPECT_EQ(behind.x, 0.0f);
  const CFVector3 ahead = AI_AvoidObstacle(&Object(3), {10, 0, 500});
  // The skater stands at the origin, so the length of the returned point is its distance from him:
  // the detour point is put 1440 away.
  EXPECT_NEAR(std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z), 1440.0f, 0.5f);
}

TEST_F(Movement, TheBehindNetDetourGivesUpWhenNoTurnClearsTheOutline) {
  // On the outline's side: every way out touches it.
  Place(3, 208, 4100);
  Tact(3).SetTarget(-400, 0, 4100);
  AI_RequestBehindNetDetour(&Object(3), 0);
  // An unchanged x is how giving up shows: the request leaves the target it could not improve.
  EXPECT_EQ(Tact(3).fields.target.x, -400.0f);
  // Behind the net the detour turns until the path clears.
  Place(3, 300, 4400);
  Tact(3).SetTarget(-300, 0, 3900);
  AI_RequestBehindNetDetour(&Object(3), 0);
  EXPECT_NE(Tact(3).fields.target.x, -300.0f);
  EXPECT_EQ(Tact(3).fields.arrivalKind, 0);
}

TEST_F(Movement, CirclePointStepsOneSectorAroundTheCentre) {
  Place(3, 600, 0);
  AI_RequestCirclePoint(&Object(3), SPEED_NORMAL, 0, 0, 500, 500, 1);
  // Starting on the +x side, one sector round is a diagonal, taken as 0.7 of each radius: 500 x
  // 0.7 = 350, not 353.55. The last argument picks the way round, so only the sign of z differs
  // between the two calls.
  EXPECT_FLOAT_EQ(Tact(3).fields.target.x, 350.0f);
  EXPECT_FLOAT_EQ(Tact(3).fields.target.z, -350.0f);
  EXPECT_EQ(Tact(3).fields.facingMode, 1);
  EXPECT_EQ(Tact(3).fields.arrivalKind, 0);
  AI_RequestCirclePoint(&Object(3), SPEED_NORMAL, 0, 0, 500, 500, 0);
  EXPECT_FLOAT_EQ(Tact(3).fields.target.x, 350.0f);
  EXPECT_FLOAT_EQ(Tact(3).fields.target.z, 350.0f);
}

TEST_F(Movement, TheZoneFactorFollowsTheArrivalKindNearTheTargetOnThePucksSide) {
  Place(3, 0, 0);
  const struct {
    int kind;
    float factor;
  } rows[] = {{0, 0.5f}, {1, 1.0f}, {2, 0.1f}, {3, 0.35f}, {4, 0.15f}};
  for (const auto& row : rows) {
    Tact(3).fields.arrivalKind = row.kind;
    Tact(3).fields.target = {0, 0, 900};
    EXPECT_EQ(AI_ZoneFactor(&Object(3)), row.factor) << row.kind;
    // The cut-off lies between 900 and 1000 units; beyond it the arrival kind no longer matters
    // and the factor is 0.
    Tact(3).fields.target = {0, 0, 1000};
    EXPECT_EQ(AI_ZoneFactor(&Object(3)), 0.0f) << row.kind;
  }
  Tact(3).fields.arrivalKind = 1;
  Tact(3).fields.target = {0, 0, 400};
  EXPECT_TRUE(AI_NearTarget(&Object(3)));
  // Across the blue line from the puck.
  Place(3, 0, -1500);
  // The target is only 300 units off, well within range, so the zero comes from the puck's side of
  // the blue line and not from the distance.
  Tact(3).fields.target = {0, 0, -1200};
  EXPECT_EQ(AI_ZoneFactor(&Object(3)), 0.0f);
}

TEST_F(Movement, ADefensiveApproachPicksItsSpeedModeByTheDistance) {
  // The mode here is the one the distance picks before the reduction for standing still, so 1000,
  // 700 and 300 units end up storing 2, 1 and 0.
  const struct {
    float distance;
    int mode;
  } rows[] = {{1000, 3}, {700, 2}, {300, 1}};
  // At level 0 a computer player's sprint is lowered to normal, which would hide the fastest
  // choice.
  g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~0x3u) | 1u;  // sprints allowed
  for (const auto& row : rows) {
    Place(3, 0, 0);
    Tact(3).fields.skatingBackward = 0;
    Tact(3).fields.target = {0, 0, row.distance};
    AI_RequestDefensiveGoTo(&Object(3), 0, row.distance, 0, nullptr, 1, -1, false, false);
    // At rest with the old target on the point: v = 0, w = 0, one mode less.
    EXPECT_EQ(Tact(3).fields.speedMode, row.mode - 1) << row.distance;
    // With 0 and true in place of -1 and false, the distance stops mattering: all three rows give
    // mode 3 and arrival kind 2.
    AI_RequestDefensiveGoTo(&Object(3), 0, row.distance, 0, nullptr, 1, 0, true, false);
    EXPECT_EQ(Tact(3).fields.speedMode, 3);
    EXPECT_EQ(Tact(3).fields.arrivalKind, 2);
  }
}

TEST_F(Movement, ATargetInTheNetBoxIsPushedOutAndOnePastItGoesAroundTheCorner) {
  const float goal = g_RinkExtents.goalLine;
  Place(3, 100, goal - 600);
  Tact(3).SetTarget(50, 0, goal + 60);
  AI_GoToAvoidingNetBox(&Object(3), true);
  // The target 60 beyond the goal line is moved to 240 in front of it, on the side the skater
  // comes from.
  EXPECT_FLOAT_EQ(Tact(3).fields.target.z, goal - 240.0f);
  EXPECT_EQ(Tact(3).fields.facingMode, 1);
  Place(3, 0, goal - 600);
  Tact(3).SetTarget(100, 0, goal + 600);
  AI_GoToAvoidingNetBox(&Object(3), true);
  // Only the size of x is checked, so a way round either corner passes.
  EXPECT_GT(std::fabs(Tact(3).fields.target.x), 288.0f);
}

TEST_F(Movement, ZoneAndBoardQueries) {
  const float w = g_RinkExtents.halfWidth, l = g_RinkExtents.halfLength;
  Place(3, w - 5 * 48.0f, 0);
  EXPECT_TRUE(AI_ZoneCheck(&Object(3), -1, -1));
  // One unit further from the side than the 240 that still counted, and 193 from the end boards,
  // so neither edge is close enough.
  Place(3, w - 5 * 48.0f - 1, l - 4 * 48.0f - 1);
  EXPECT_FALSE(AI_ZoneCheck(&Object(3), -1, -1));
  const CFVector3 side = AI_NearestBoardPoint({w - 100, 0, 300});
  EXPECT_EQ(side.x, w);
  EXPECT_EQ(side.z, 300.0f);
  const CFVector3 corner = AI_NearestBoardPoint({w - 100, 0, l - 100});
  const float cx = w - 960, cz = l - 960;
  EXPECT_NEAR(std::hypot(corner.x - cx, corner.z - cz), w - 960, 0.5f);
  EXPECT_TRUE(AI_NearCornerVertex({w - 100, 0, l - 100}, 720));
  EXPECT_FALSE(AI_NearCornerVertex({w - 100, 0, 0}, 720));
  // Heading 0 looks along +z and a quarter turn along +x, straight at this board. The later
  // three-quarter turn looks away from it at the same distance, so only the facing changes the
  // answer.
  Place(3, w - 200, 0, kPi * 0.5f);
  EXPECT_TRUE(AI_BoardsAhead(&Object(3)));
  EXPECT_TRUE(AI_NearBoards(&Object(3), 201));
  Place(3, w - 200, 0, kPi * 1.5f);
  EXPECT_FALSE(AI_BoardsAhead(&Object(3)));
}

TEST_F(Movement, ASkaterSentPastTwoTeamMatesGoesAroundThemAndStopsAtHisTarget) {
  // All three hold slots on the ice: nobody is sent to the bench.
  ACTOR_ResetSlots();
  for (int handle : {1, 2, 3}) {
    ACTOR_SetDesiredSlot(handle, handle, handle);
    Object(handle).fields.offIce = 0;
  }
  AI_GetPuck()->SetOwner(5);
  Place(5, -1500, 0);
  Place(1, 0, -1500);
  Place(2, 300, 0);
  Place(3, -300, 200);
  float nearest = 1e9f;
  float distance = 0.0f;
  // At most 1200 frames. The request is repeated before every update, and the loop ends only when
  // he has both arrived and come to rest, since he can be within reach of the target while still
  // moving.
  for (int frame = 0; frame < 40 * 30; ++frame) {
    const int arrived = AI_RequestGoTo(&Object(1), 0, 2000, SPEED_NORMAL, 0, 1, nullptr, 1.0f);
    TACTICIAN_UpdateAll();
    for (int mate : {2, 3}) nearest = std::fmin(nearest, std::sqrt(VEC3_DistSqXZ(Traj(1).Position(), Traj(mate).Position())));
    distance = std::hypot(Traj(1).Position().x, Traj(1).Position().z - 2000.0f);
    if (arrived && Traj(1).Speed() == 0.0f) break;
  }
  // The straight line along x = 0 passes 300 units from each team-mate, so this floor leaves him
  // room to swerve towards one while avoiding the other.
  EXPECT_GT(nearest, 150.0f);
  EXPECT_LE(distance, 240.0f + 4.0f);
  EXPECT_EQ(Traj(1).Speed(), 0.0f);
  ACTOR_ResetSlots();
}

// The referee steps around two players closer than 288, and while his last
// target was moved, around two closer than 384. That memory goes with the
// match: in the next match's world two players at 335 leave his target alone.
TEST_F(Movement, TheRefereesWiderAvoidanceAfterADetourEndsWithTheMatch) {
  const CFVector3 requested{0.0f, 0.0f, 1000.0f};
  // Rebuilds the same scene on each call but leaves the referee's memory alone, so the order of
  // the calls is part of the test. The players stand 60 to either side: 330 ahead is about 335
  // away, between 288 and 384, and 200 ahead is about 209, inside both.
  auto moved = [&](float ahead) {
    ACTOR_ResetSlots();
    for (int handle : {1, 2}) {
      ACTOR_SetDesiredSlot(handle, handle, handle);
      Object(handle).fields.offIce = 0;
    }
    Place(AI_REFEREE, 0, 0);
    Place(1, -60, ahead);
    Place(2, 60, ahead);
    AI_RequestGoTo(&Object(AI_REFEREE), requested.x, requested.z, SPEED_NORMAL, 1, 1, nullptr, 1.0f);
    return !(Tact(AI_REFEREE).fields.target == requested);
  };
  EXPECT_FALSE(moved(330.0f)) << "both players beyond 288";
  EXPECT_TRUE(moved(200.0f));
  EXPECT_TRUE(moved(330.0f)) << "the radius grew to 384 after the detour";
  ACTOR_ResetSlots();
  // Ends one match and starts the next within the test. SetUp must follow, because the framework
  // runs TearDown once more at the end.
  TearDown();
  SetUp();
  EXPECT_FALSE(moved(330.0f)) << "a new match starts with the narrow radius";
  ACTOR_ResetSlots();
}

class PlayerQueries : public MotionWorld {
 protected:
  // Runs even when an assertion ends a test early, so no carrier, slot or team leaks into the next
  // one. The base teardown comes last because it shuts the objects down.
  void TearDown() override {
    ACTOR_ResetSlots();
    CPuckReceive::Reset();
    SKATER_ReleasePuck();
    SKATER_ClearAttackingTeam();
    MATCH_ResetTeams();
    MotionWorld::TearDown();
  }
};

TEST_F(PlayerQueries, TheDistanceListHoldsTheAttackersWithTheCarrierCountingHalf) {
  AIPlayerDistance list[AI_LIST_DISTANCES];
  EXPECT_EQ(AI_ListDistances(list, {0, 0, 0}), 0) << "nobody attacks";
  const int line[6] = {38, 21, 22, 23, 24, 25};
  ACTOR_ResetSlots();
  for (int role = 0; role < 6; ++role) ACTOR_SetDesiredSlot(6 + role, line[role], role);
  ACTOR_StartPlay();
  SKATER_RebuildLists();
  for (int role = 0; role < 6; ++role) Place(line[role], 100.0f * (role + 1), 0);
  AI_GetPuck()->SetOwner(23);
  SKATER_SetCarrier(SKATER_Get(23));
  ASSERT_EQ(SKATER_GetAttackingTeam(), 1);
  const int count = AI_ListDistances(list, {0, 0, 0});
  ASSERT_EQ(count, 6);
  for (int i = 0; i < count; ++i) {
    const int handle = list[i].player->Handle();
    const float x = 100.0f * (std::find(line, line + 6, handle) - line + 1);
    // Handle 23 has role 3 and stands at 400, so his 160000 is halved to 80000. That ranks him
    // nearer than handle 22 at 300, whose 90000 stays whole.
    EXPECT_FLOAT_EQ(list[i].distanceSq, handle == 23 ? x * x * 0.5f : x * x) << handle;
  }
  // A null player ends the list, so the array needs one entry more than the players it holds.
  EXPECT_EQ(list[6].player, nullptr);
}

TEST_F(PlayerQueries, APlayerOffTheIceIsNeverFoundAsTeammateOrOpponent) {
  // Skater 2 stands nearest but is off the ice in each of the off-ice states;
  // skater 4 on the ice is found instead.
  Place(3, 0, 0);
  Place(2, 100.0f, 0);
  Place(4, 600.0f, 0);
  for (int state : {0, 1, 2, 3, 4, 5}) {
    SKATER_Get(2)->offIceMovementState = state;
    const CAIObject* found = AI_FindNearestTeammate(&Object(3), Object(3).Position(), 0, 1.0e8f, g_Angle0, g_Angle0,
                                                    false, 0.0f);
    ASSERT_NE(found, nullptr) << state;
    // State 0 is the control: skater 2 at 100 units beats skater 4 at 600 as long as he is on the
    // ice.
    EXPECT_EQ(found->Handle(), state == 0 ? 2 : 4) << state;
  }
  SKATER_Get(2)->offIceMovementState = 0;
}

TEST_F(PlayerQueries, RatingPairSumAddsHeightAndWeight) {
  // Three values are packed into one word, the first two ten bits apart. The 5 at bit 20 must stay
  // out of the sum, which is 285. Handle 23 is player 3 of team 1.
  g_GameSetup.data.teams[1].players[3].ratings[0] = 73u | (212u << 10) | (5u << 20);
  EXPECT_EQ(AI_RatingPairSum(&Object(23)), 73 + 212);
  EXPECT_EQ(AI_RatingPairSum(AI_GetPuck()), 0);
}

TEST_F(PlayerQueries, StickStanceBySweepType) {
  const struct {
    int type;
    int stance;
  } rows[] = {{-1, 3}, {0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 0}, {7, 2}, {8, 3}, {9, 1}};
  for (const auto& row : rows) {
    // The same player is used for every row, so each call has to overwrite the stance left by the
    // one before.
    AI_SetStickStance(&Object(7), row.type);
    EXPECT_EQ(AI_GetPlayer(7)->stickValues[tPlayer::kStickStance], row.stance) << row.type;
  }
}

TEST_F(PlayerQueries, AOneTimerRequestOpensTheWindowForTheAskingUser) {
  AI_SetOneTimerReceiver(1, 2);
  EXPECT_EQ(MATCH_GetCoach(1).oneTimerRequest, 1);
  EXPECT_EQ(MATCH_GetCoach(1).oneTimerFrames, 10);
  EXPECT_EQ(MATCH_GetCoach(1).oneTimerReceiver, 2);
  EXPECT_EQ(MATCH_GetCoach(0).oneTimerReceiver, Coach::kNoReceiver);
  // Withdrawing the request closes the window at once instead of letting the ten frames run out.
  MATCH_GetCoach(1).SetOneTimerRequest(0);
  EXPECT_EQ(MATCH_GetCoach(1).oneTimerFrames, 0);
  EXPECT_EQ(MATCH_GetCoach(1).oneTimerRequest, 0);
}

TEST_F(PlayerQueries, APlayerCanActInPositionOutsideAnInteraction) {
  SKATER_Get(9)->presence = 2;
  EXPECT_TRUE(AI_CanAct(&Object(9)));
  static const int action = 1;
  // Only a non-null pointer matters here. Each condition is broken alone and restored before the
  // next, so every refusal has a single cause, up to the inactive player.
  ACTION_GetState(9)->pending = &action;
  EXPECT_FALSE(AI_CanAct(&Object(9))) << "an interaction pending";
  ACTION_GetState(9)->pending = nullptr;
  SKATER_Get(9)->presence = 1;
  EXPECT_FALSE(AI_CanAct(&Object(9))) << "not in position";
  SKATER_Get(9)->presence = 2;
  Object(9).fields.active = 0;
  EXPECT_FALSE(AI_CanAct(&Object(9)));
  EXPECT_FALSE(AI_CanAct(AI_GetReferee()));
}

TEST_F(PlayerQueries, NetZonesReachFromTheGoalLineTwoHundredUnitsBack) {
  EXPECT_EQ(AI_NetZoneNear(), g_RinkExtents.goalLine);
  // The exact depth is 192, four times 48, not the round figure in the test's name.
  EXPECT_EQ(AI_NetZoneFar(), g_RinkExtents.goalLine + 192.0f);
}

TEST_F(PlayerQueries, ADefencemanBackInHisOwnZoneFacesThePlay) {
  // Team 0 (side 0) defends the +z end.
  MATCH_GetOnIce(0).slots[1] = 3;
  MATCH_GetOnIce(0).slots[3] = 4;
  for (int handle : {3, 4}) {
    for (float z : {0.0f, g_RinkExtents.blueLine + 200.0f}) {
      Place(handle, 0, z);
      Tact(handle).fields.target = {0, 0, z};
      AI_RequestDefensiveGoTo(&Object(handle), 0, z - 1000.0f, 0, nullptr, 1, 30, false, false);
      // Of the two, only handle 3, held in slot 1, turns, and only beyond his own blue line;
      // handle 4 in slot 3 keeps facing mode 1 at both depths.
      const bool turned = handle == 3 && z > g_RinkExtents.blueLine;
      EXPECT_EQ(Tact(handle).fields.facingMode, turned ? 2 : 1) << handle << " at " << z;
    }
  }
}

}  // namespace
