// The faceoff: dots, formations, placements, the stances, the centres' race
// to the puck and the drop.
#include "cmn/ai/faceoff/faceoff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/teams/team_on_ice.h"

namespace {

class Faceoff : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    MATCH_ResetTeams();
    ACTOR_ResetSlots();
    EVENTS_Init();
    g_AD.endsFlag = 0;
    // Team t: goalie 20t + 18 in slot 0, skaters 20t + 0..4 in slots 1-5.
    for (int team = 0; team < 2; ++team) {
      TeamOnIce& onIce = MATCH_GetOnIce(team);
      for (int slot = 0; slot < ONICE_SLOTS; ++slot) onIce.slots[slot] = -1;
      onIce.slots[0] = team * 20 + 18;
      for (int slot = 1; slot <= 5; ++slot) onIce.slots[slot] = team * 20 + slot - 1;
      static_cast<tThinkingBiped&>(Object(team * 20 + 3)).SetSide(team == 0 ? 1 : 0);
      MATCH_GetCoach(team).skatersOnIce = 5;
    }
    g_GameSetup.data.teams[0].lineWordA = 0;
    g_GameSetup.data.teams[1].lineWordA = 0;
    FACEOFF_Prepare(0);
  }
  void TearDown() override {
    EVENTS_Shutdown();
    g_AD.faceoff = {};
    MotionWorld::TearDown();
  }
  // Runs the centre's animation node one simulation step (its end callback too).
  static void Step(int handle) { LOCO_AdvanceAnimation(handle); }
  // A step of a draw: the centres' nodes, then the game flow's faceoff update,
  // which decides the draw among the centres that reached their contact frame.
  static void DrawStep(std::initializer_list<int> handles) {
    for (int handle : handles) Step(handle);
    if (FACEOFF_GetState() == FACEOFF_PUCK_DOWN) FACEOFF_DecideDraw();
  }
  // Both centres start a computer draw on one frame with the puck down; the
  // steps until the draw is decided. Returns the winner's handle.
  int RaceFromOneFrame(int first, int second) {
    FACEOFF_Prepare(0);
    FACEOFF_SetState(FACEOFF_PUCK_DOWN);
    FACEOFF_PositionCode(SKATER_GetRole(3), 0);
    FACEOFF_PositionCode(SKATER_GetRole(23), 1);
    Object(first).fields.frameCountdown = 0;
    Object(second).fields.frameCountdown = 0;
    FACEOFF_StartDraw(&Object(first), 0);
    FACEOFF_StartDraw(&Object(second), 0);
    for (int step = 0; step < 20 && g_FaceoffDraw.winner < 0; ++step) DrawStep({first, second});
    return g_FaceoffDraw.winner;
  }
  static const LocoAnimNode& Node(int handle) { return *LOCO_GetAnimNode(handle); }
};

TEST(FaceoffTables, PlacementFacingsAreTheirDegreesInRadians) {
  for (int index : {0, 4, 10, 13}) EXPECT_EQ(FACEOFF_GetPlacementFacing(index), 0.0f) << index;
  EXPECT_NEAR(FACEOFF_GetPlacementFacing(3), 5.0615f, 1e-4f);
  EXPECT_NEAR(FACEOFF_GetPlacementFacing(5), 1.2217f, 1e-4f);
  const int pairs[][2] = {{1, 2}, {3, 5}, {6, 7}, {8, 9}, {11, 12}, {14, 15}, {16, 17}};
  for (const auto& pair : pairs)
    EXPECT_NEAR(FACEOFF_GetPlacementFacing(pair[0]) + FACEOFF_GetPlacementFacing(pair[1]), 6.2831853f, 1e-5f)
        << pair[0];
}

TEST(FaceoffTables, TheDrawTableByAnimation) {
  struct Row {
    int animation, contact, retry, release;
  } rows[] = {{235, 9, 11, 12}, {237, 4, 6, 7}, {236, 9, 10, 12}, {223, 5, 6, 14}, {224, 4, 5, 14},
              {638, 4, 9, 7},   {639, 4, 9, 9},  {578, -1, -1, -1}, {0, -1, -1, -1}};
  for (const Row& row : rows) {
    const FaceoffDrawRow found = FACEOFF_LookupDraw(row.animation);
    EXPECT_EQ(found.contact, row.contact) << row.animation;
    EXPECT_EQ(found.retry, row.retry) << row.animation;
    EXPECT_EQ(found.release, row.release) << row.animation;
  }
}

TEST(FaceoffTables, TheDotsAndOutOfRangeDots) {
  FACEOFF_SetSpot(0, 4);
  EXPECT_EQ(FACEOFF_GetSpotX(), -1056.0f);
  EXPECT_EQ(FACEOFF_GetSpotZ(), 3220.0f);
  FACEOFF_SetSpot(3, 1);
  EXPECT_EQ(FACEOFF_GetSpotXIndex(), 0) << "an unknown dot changes nothing";
  FACEOFF_SetSpot(1, 2);
  EXPECT_EQ(FACEOFF_GetSpotX(), 0.0f);
  EXPECT_EQ(FACEOFF_GetSpotZ(), 0.0f);
}

TEST_F(Faceoff, FormationsByZoneAndTeamSettings) {
  struct Row {
    int x, z;
    uint32_t strategy0;
    int formation0, formation1;
  } rows[] = {
      {1, 2, 0, 0, 0},                      // centre ice
      {0, 1, 0, 11, 1},                     // neutral dot at x < 0: team 0's far side
      {2, 3, 0, 1, 11},                     // at x > 0: team 1's (flagged) far side
      {2, 3, 4u << 27, 2, 11},              // setting 1 = 4 gives 2
      {0, 0, 0, 13, 4},                     // z < -blue line: zone 0 for team 0, 3 for team 1
      {2, 0, 3u << 27, 7, 14},              // zone 0 with setting 1 = 3; team 1's far side
      {0, 4, 2u << 24, 16, 3},              // z > blue line: zone 3 with setting 2 = 2, far side
  };
  for (const Row& row : rows) {
    g_GameSetup.data.teams[0].lineWordA = row.strategy0;
    FACEOFF_SetSpot(row.x, row.z);
    FACEOFF_ChooseFormation(0);
    FACEOFF_ChooseFormation(1);
    EXPECT_EQ(FACEOFF_GetFormation(0), row.formation0) << row.x << "," << row.z;
    EXPECT_EQ(FACEOFF_GetFormation(1), row.formation1) << row.x << "," << row.z;
  }
}

TEST_F(Faceoff, ShortHandedTeamsMoveTheirLastSlots) {
  RoleRecord* sixth = SKATER_GetRole(5);
  MATCH_GetOnIce(0).slots[6] = 5;
  struct Row {
    int skaters, slot3, slot6;
  } rows[] = {{5, 3, 6}, {4, 5, 3}, {3, 3, 3}};
  for (const Row& row : rows) {
    MATCH_GetCoach(0).skatersOnIce = uint8_t(row.skaters);
    EXPECT_EQ(FACEOFF_PositionCode(sixth, 0), row.slot6) << row.skaters;
    EXPECT_EQ(FACEOFF_PositionCode(SKATER_GetRole(2), 0), row.slot3) << row.skaters;
  }
  EXPECT_EQ(FACEOFF_PositionCode(SKATER_GetRole(18), 0), 0);
}

TEST_F(Faceoff, PlacementsAreMirroredForTheTeamAttackingMinusZ) {
  FACEOFF_SetSpot(0, 3);  // (-1056, 1056)
  FACEOFF_ChooseFormation(0);
  FACEOFF_ChooseFormation(1);
  RoleRecord* ours = SKATER_GetRole(3);    // side 1, slot 4: the centre
  RoleRecord* theirs = SKATER_GetRole(23);  // side 0
  FACEOFF_PositionCode(ours, 0);
  FACEOFF_PositionCode(theirs, 1);
  FACEOFF_PlacePlayer(ours, 0);
  FACEOFF_PlacePlayer(theirs, 1);
  EXPECT_EQ(ours->faceoffPlacement, 4);
  EXPECT_FLOAT_EQ(ours->faceoffTarget[0], -1056.0f);
  EXPECT_FLOAT_EQ(ours->faceoffTarget[1], 1056.0f - 144.0f);
  EXPECT_FLOAT_EQ(theirs->faceoffTarget[1], 1056.0f + 144.0f);
  RoleRecord* goalie = SKATER_GetRole(18);
  FACEOFF_PositionCode(goalie, 0);
  FACEOFF_PlacePlayer(goalie, 0);
  const CFVector3 net = AI_GetDefendedNet(&Object(18))->Position();
  const float dx = goalie->faceoffTarget[0] - net.x, dz = goalie->faceoffTarget[1] - net.z;
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 144.0f, 1e-2f) << "144 from his net toward the dot";
}

TEST_F(Faceoff, TheDroppedPuckFallsFiveToTwelveAStep) {
  for (int trial = 0; trial < 40; ++trial) {
    FACEOFF_DropPuck();
    const float fall = -PUCKTRJ_Get()->state.velocity.y;
    EXPECT_GE(fall, 5.0f);
    EXPECT_LE(fall, 12.0f);
  }
  EXPECT_EQ(FACEOFF_GetState(), FACEOFF_FALLING);
  EXPECT_GE(Object(AI_REFEREE).fields.frameCountdown, 30);
}

// Both computer centres start on one frame; the one updated first reaches
// the contact frame first and takes the draw.
// Two centres whose draws reach contact on one step: the draw goes by their
// faceoff ratings and the match's random stream, not by which centre's update
// runs first (the home centre's always did: 0.89 of the draws in matches).
// At equal ratings the home centre takes about half, whichever runs first;
// the better centre takes more. The loser waits 10 frames and the winner
// has the puck.
TEST_F(Faceoff, TwoCentresReachingContactOnOneStepShareTheDrawsByRating) {
  constexpr int kRaces = 200;
  struct Case {
    int homeRating, awayRating;
    double lowest, highest;  // the home share
  };
  for (const Case& c : {Case{70, 70, 0.40, 0.60}, Case{90, 45, 0.55, 0.80}}) {
    SKATER_Get(3)->ratings[9] = SKATER_Get(3)->baseRatings[9] = static_cast<uint8_t>(c.homeRating);
    SKATER_Get(23)->ratings[9] = SKATER_Get(23)->baseRatings[9] = static_cast<uint8_t>(c.awayRating);
    for (const int first : {3, 23}) {
      int home = 0;
      for (int race = 0; race < kRaces; ++race) {
        g_AIRandomState = static_cast<uint32_t>(race * 7919 + 1);
        const int second = first == 3 ? 23 : 3;
        const int winner = RaceFromOneFrame(first, second);
        ASSERT_TRUE(winner == 3 || winner == 23) << race;
        home += winner == 3;
        const int loser = winner == 3 ? 23 : 3;
        ASSERT_EQ(Object(loser).fields.frameCountdown, 10);
        ASSERT_EQ(AI_GetPuck()->puck.owner, winner);
      }
      const double share = double(home) / kRaces;
      EXPECT_GE(share, c.lowest) << c.homeRating << "-" << c.awayRating << ", first " << first;
      EXPECT_LE(share, c.highest) << c.homeRating << "-" << c.awayRating << ", first " << first;
    }
  }
}

// A centre whose draw reaches contact alone wins, whatever the ratings.
TEST_F(Faceoff, TheOnlyCentreAtContactWinsTheDraw) {
  SKATER_Get(3)->ratings[9] = 10;
  SKATER_Get(23)->ratings[9] = 99;
  FACEOFF_SetState(FACEOFF_PUCK_DOWN);
  FACEOFF_StartDraw(&Object(3), 0);
  for (int step = 0; step < 20 && g_FaceoffDraw.winner < 0; ++step) DrawStep({3});
  EXPECT_EQ(g_FaceoffDraw.winner, 3);
}

// A user centre who draws before the puck is down cannot win with that draw
// and returns to his stance at the retry frame.
TEST_F(Faceoff, ADrawBeforeThePuckIsDownReturnsToTheStance) {
  Skating(3).canSkate.controller = 0;
  MATCH_GetCoach(0).faceoffFormation = 0;
  FACEOFF_PositionCode(SKATER_GetRole(3), 0);
  FACEOFF_SetState(FACEOFF_FALLING);
  FACEOFF_Tface(&Object(3));
  ASSERT_EQ(g_FaceoffDraw.row[0], 1);
  FACEOFF_TryDraw(&Object(3), 2);
  ASSERT_EQ(Node(3).animation, 237);
  bool backInStance = false;
  for (int step = 0; step < 20 && !backInStance; ++step) {
    DrawStep({3});
    backInStance = Node(3).animation == 578;
  }
  EXPECT_TRUE(backInStance);
  EXPECT_EQ(g_FaceoffDraw.winner, -1);
  FACEOFF_TryDraw(&Object(3), 2);
  EXPECT_EQ(Node(3).animation, 237) << "he may draw again";
  Skating(3).canSkate.controller = -1;
}

TEST_F(Faceoff, TheWinnerReleasesThePuckAndPlayStarts) {
  g_GameFlow.state = GAMEFLOW_FACEOFF_SETUP;
  FACEOFF_SetState(FACEOFF_PUCK_DOWN);
  FACEOFF_StartDraw(&Object(3), 4);
  g_FaceoffDraw.direction[0] = 4;
  for (int step = 0; step < 30 && FACEOFF_GetState() != FACEOFF_NONE; ++step) DrawStep({3});
  EXPECT_EQ(FACEOFF_GetState(), FACEOFF_NONE);
  EXPECT_EQ(g_GameFlow.state, GAMEFLOW_LIVE);
  EXPECT_EQ(AI_GetPuck()->puck.owner, -1);
  EXPECT_LT(PUCKTRJ_Get()->state.velocity.z, 0.0f) << "direction 4 is toward -z";
  EXPECT_EQ(FACEOFF_Count(), 1);
}

TEST_F(Faceoff, TheDrawIsAPassToTheTeammateInItsDirectionWhoseOtherMatesWait) {
  struct Case {
    const char* name;
    float mateX, mateZ;  // skater 1; the others stand behind the centre at +z
    int target;
  };
  const Case cases[] = {{"a teammate down the draw", 0.0f, -700.0f, 1},
                        {"a teammate 30 degrees off the draw", -400.0f, -700.0f, 1},
                        {"nobody down the draw", 0.0f, 700.0f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FACEOFF_Prepare(0);
    g_GameFlow.state = GAMEFLOW_FACEOFF_SETUP;
    Place(3, 0.0f, 0.0f);
    Place(1, c.mateX, c.mateZ);
    Place(0, -900.0f, 900.0f);
    Place(2, 900.0f, 900.0f);
    Place(4, 0.0f, 1500.0f);
    for (int handle : {0, 1, 2, 4, 18}) Object(handle).fields.frameCountdown = 0;
    FACEOFF_SetState(FACEOFF_PUCK_DOWN);
    FACEOFF_StartDraw(&Object(3), 4);
    g_FaceoffDraw.direction[0] = 4;
    for (int step = 0; step < 30 && FACEOFF_GetState() != FACEOFF_NONE; ++step) DrawStep({3});
    ASSERT_EQ(FACEOFF_GetState(), FACEOFF_NONE);
    EXPECT_EQ(AI_GetPuck()->puck.owner, -1);
    const CAIObject* target = SHOT_GetTargetPlayer();
    EXPECT_EQ(target ? target->Handle() : -1, c.target);
    // A pass at pass speed: toward (and led ahead of) the receiver, else
    // straight down the draw.
    const CFVector3 v = PUCKTRJ_Get()->state.velocity;
    const float speed = std::hypot(v.x, v.z);
    EXPECT_GT(speed, 80.0f);
    const float downDraw = -v.z / speed;
    if (c.target >= 0) {
      const float toMate = (v.x * c.mateX + v.z * c.mateZ) / (speed * std::hypot(c.mateX, c.mateZ));
      EXPECT_GT(toMate, 0.9f);
      if (c.mateX != 0.0f) {
        EXPECT_GT(toMate, downDraw) << "it goes to the mate, not down the line";
      }
    } else {
      EXPECT_GT(downDraw, 0.999f);
    }
    const int wait = c.target >= 0 ? 6 : 0;
    for (int handle : {0, 2, 4}) EXPECT_EQ(Object(handle).fields.frameCountdown, wait) << handle;
    EXPECT_EQ(Object(1).fields.frameCountdown, 0) << "the receiver may play the pass at once";
    EXPECT_EQ(Object(18).fields.frameCountdown, 0) << "the goalie never waits";
  }
}

TEST_F(Faceoff, ResettingThePlayersBringsEveryShotMachineBackToReady) {
  SHOOT_CreateSetup();
  for (int handle : {2, 23}) {
    ShotMachine* machine = SHOTM_Get(handle);
    ASSERT_NE(machine, nullptr);
    machine->current = &SHOTM_WindUp();
  }
  FACEOFF_ResetPlayers();
  for (int handle : {2, 23}) {
    ShotMachine* machine = SHOTM_Get(handle);
    machine->Run();
    EXPECT_TRUE(machine->IsReady()) << handle;
  }
  SHOOT_FreeSetup();
}

TEST_F(Faceoff, AComputerCentreInHisStanceDrawsStraightBackOnceTheCounterRunsDown) {
  MATCH_GetCoach(0).faceoffFormation = 0;
  FACEOFF_PositionCode(SKATER_GetRole(3), 0);
  FACEOFF_SetState(FACEOFF_PUCK_DOWN);
  FACEOFF_Tface(&Object(3));
  FACEOFF_SetCounter(-20);
  Step(3);
  EXPECT_EQ(Node(3).animation, 578) << "not before the counter is below -20";
  FACEOFF_SetCounter(-21);
  Step(3);
  EXPECT_NE(FACEOFF_LookupDraw(Node(3).animation).contact, -1);
  EXPECT_EQ(g_FaceoffDraw.direction[0], 4);
}

}  // namespace

namespace {

TEST_F(Faceoff, ResettingThePlayersKeepsTheirHoldsInTheHighBitsAndClearsChoreography) {
  Skating(3).canSkate.holdFlags = 0x3;
  Skating(3).canSkate.choreography = 1;
  g_AD.faceoff.active = 1;
  g_AD.faceoff.refereeReady = 1;
  MATCH_GetCoach(1).faceoffPlayers[0] = 23;
  FACEOFF_ResetPlayers();
  EXPECT_EQ(Skating(3).canSkate.holdFlags, 0x30);
  EXPECT_EQ(Skating(3).canSkate.choreography, 0);
  EXPECT_EQ(FACEOFF_IsActive(), 0);
  EXPECT_EQ(g_AD.faceoff.refereeReady, 0);
  EXPECT_EQ(MATCH_GetCoach(1).faceoffPlayers[0], -1);
  FACEOFF_SetState(FACEOFF_PUCK_DOWN);
  FACEOFF_TryDraw(&Object(3), 4);
  EXPECT_NE(FACEOFF_LookupDraw(LOCO_GetAnimNode(3)->animation).contact, -1) << "free to draw again";
}

}  // namespace

namespace {

TEST_F(Faceoff, StancesEndOnceTheFaceoffIsBackBeforeSettlingAndLoopWhileItRuns) {
  MATCH_GetCoach(0).faceoffFormation = 0;
  FACEOFF_PositionCode(SKATER_GetRole(1), 0);  // slot 2: a winger
  FACEOFF_SetState(FACEOFF_SETTLED);
  FACEOFF_Tface(&Object(1));
  const int stance = Node(1).animation;
  EXPECT_TRUE(stance == 576 || stance == 577) << stance;
  EXPECT_NE(ACTION_GetState(1)->flags & ACTION_ANIMATING, 0u) << "held in his stance";
  LOCO_GetAnimNode(1)->currentTime = LOCO_GetAnimNode(1)->endTime - 1.0f;
  Step(1);
  EXPECT_EQ(Node(1).animation, 576) << "the standard stance again near its end";
  EXPECT_LT(Node(1).currentTime, 2.0f);
  FACEOFF_SetState(FACEOFF_TO_PLACES);
  Step(1);
  EXPECT_EQ(ACTION_GetState(1)->flags & ACTION_ANIMATING, 0u);
  EXPECT_EQ(Traj(1).Speed(), 0.0f);
}

}  // namespace
