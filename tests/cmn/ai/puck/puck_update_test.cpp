// The puck's frame step and possession: the lodged puck, the possession
// clock's events, the goal-mouth test, taking the puck with the touch
// histories and the rules' touches, and the shot-on-goal record.
#include "cmn/ai/shots/shot_records.h"
#include "puck_fixture.h"

#include <utility>

#include "cmn/ai/coach.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_contacts.h"
#include "cmn/ai/fouls/puck_control.h"
#include "cmn/ai/puck/puck_update.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/world_feed.h"

namespace {

class PuckUpdate : public PuckWorld {
 protected:
  void SetUp() override {
    PuckWorld::SetUp();
    for (int team = 0; team < 2; ++team) {
      Coach& coach = MATCH_GetCoach(team);
      coach.lastPuckToucher = coach.secondPuckToucher = coach.thirdPuckToucher = -1;
      coach.shotOnGoalCounted = false;
    }
  }
};

TEST_F(PuckUpdate, APuckHangingAboveTheSticksFor91FramesIsWhistledWithCause5) {
  for (int frame = 1; frame <= 91; ++frame) {
    // Held up there (as on the roof of a net) before each step.
    Path()->InitPosition(0.0f, 100.0f, 2000.0f);
    EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0) << "frame " << frame;
    PUCK_Update(Puck());
  }
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 1);
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, 5);
  EXPECT_EQ(g_PlayGlob.rules.pendingTeam, -1);
}

TEST_F(PuckUpdate, APuckOnTheIceOrAboveTheGlassLineIsNeverLodged) {
  for (float height : {6.0f, 20.0f, 288.0f}) {
    Puck()->puck.lodgedFrames = 0;
    for (int frame = 0; frame < 120; ++frame) {
      Path()->InitPosition(0.0f, height, 2000.0f);
      PUCK_Update(Puck());
    }
    EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0) << height;
  }
}

TEST_F(PuckUpdate, TheLongLooseEventFiresOnceInTheFrameTheCounterReaches256) {
  Path()->InitPosition(0.0f, 6.0f, 0.0f);
  for (int frame = 1; frame <= 400; ++frame) {
    PUCK_UpdatePossessionClock(Puck());
    EXPECT_EQ(Count(38), frame >= 256 ? 1 : 0) << frame;
  }
  EXPECT_EQ(PUCK_GetPossessionFrames(), -400);
  // A carried spell counts up and sends the possession event each frame.
  Puck()->puck.owner = 3;
  PUCK_UpdatePossessionClock(Puck());
  PUCK_UpdatePossessionClock(Puck());
  EXPECT_EQ(PUCK_GetPossessionFrames(), 2);
  EXPECT_EQ(Count(39), 2);
  // A new loose spell fires it again; a stoppage sets the counter to 0.
  Puck()->puck.owner = -1;
  for (int frame = 0; frame < 256; ++frame) PUCK_UpdatePossessionClock(Puck());
  EXPECT_EQ(Count(38), 2);
  g_PlayGlob.rules.pendingWhistle = 1;
  PUCK_UpdatePossessionClock(Puck());
  EXPECT_EQ(PUCK_GetPossessionFrames(), 0);
}

TEST_F(PuckUpdate, AShotCrossingTheGoalLineWideIsReportedByHowWide) {
  struct Row {
    float x;
    int expected;  // -1 no event
  } rows[] = {{0.0f, -1}, {179.0f, -1}, {180.0f, 0}, {383.0f, 0}, {384.0f, 1}, {-500.0f, 1}};
  GAME_SetShooter(7);
  GAME_SetShooterSide(1);
  for (const Row& row : rows) {
    Seen().clear();
    PUCK_ResetPossession();
    SHOT_Record().flags = SHOT_FLAG_IN_FLIGHT;
    Path()->InitPosition(row.x, 6.0f, 4170.0f);
    Path()->SetPosition({row.x, 6.0f, 4180.0f});
    PUCK_UpdatePossessionClock(Puck());
    const SeenEvent* wide = Find(95);
    if (row.expected < 0) {
      EXPECT_EQ(wide, nullptr) << row.x;
      continue;
    }
    ASSERT_NE(wide, nullptr) << row.x;
    EXPECT_EQ(wide->args[0], 7);
    EXPECT_EQ(wide->args[1], row.expected) << row.x;
  }
  // The other side's shooter sees that line at -4176.
  Seen().clear();
  GAME_SetShooterSide(0);
  Path()->InitPosition(500.0f, 6.0f, 4170.0f);
  Path()->SetPosition({500.0f, 6.0f, 4180.0f});
  PUCK_UpdatePossessionClock(Puck());
  EXPECT_EQ(Count(95), 0);
}

TEST_F(PuckUpdate, AScoringPuckEndsTheUpdateAfterTheGoalAndOneClockStep) {
  tNet* net = static_cast<tNet*>(AI_GetObject(AI_NET_1));
  const float line = g_RinkExtents.goalLine;
  // Find a step across the +z net's mouth toward its inside.
  CFVector3 from{0.0f, 20.0f, line - 30.0f}, to{0.0f, 20.0f, line + 30.0f};
  if (!net->CrossesMouth(from, to)) std::swap(from, to);
  ASSERT_TRUE(net->CrossesMouth(from, to));
  // Team 1 attacks the +z net while the ends flag is clear.
  GAME_SetLastPuckTouch(25, 0, 0);
  MATCH_GetCoach(1).lastPuckToucher = 25;
  for (int frame = 0; frame < 5; ++frame) PUCK_UpdatePossessionClock(Puck());
  ASSERT_EQ(PUCK_GetPossessionFrames(), -5);
  Path()->InitPosition(from.x, from.y, from.z);
  Path()->SetVelocity({to.x - from.x, 0.0f, to.z - from.z});
  PUCK_Update(Puck());
  EXPECT_EQ(Count(22), 1) << "the goal record";
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, STOP_GOAL);
  // The one clock step after the goal sees play stopped by the goal's whistle.
  EXPECT_EQ(PUCK_GetPossessionFrames(), 0);
  EXPECT_FLOAT_EQ(Puck()->puck.vectors[PUCK_STAGE_NETS - 1].z, Path()->Position().z);
  EXPECT_NE(Puck()->puck.vectors[PUCK_STAGE_NETS - 1].z, Puck()->puck.vectors[PUCK_STAGE_START - 1].z);
  // The goal booked the shot: the forced record with argument -1.
  const SeenEvent* shot = Find(PUCK_SHOT_ON_GOAL_KIND);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->shot.shooter, 25);
  EXPECT_EQ(shot->shot.forced, 1);
  EXPECT_EQ(shot->shot.argument, -1);
}

TEST_F(PuckUpdate, ThePuckOverTheGlassIsWhistledWithCause10AndSkipsTheNets) {
  // High above the side boards, out of everyone's reach.
  Path()->InitPosition(2100.0f, 600.0f, 0.0f);
  Puck()->puck.overTheBoards = 1;
  GAME_SetLastPuckTouch(-1, 0, 0);
  PUCK_Update(Puck());
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, 10);
  EXPECT_EQ(g_PlayGlob.rules.pendingTeam, -1);
  const SeenEvent* stoppage = Find(48);
  ASSERT_NE(stoppage, nullptr);
  EXPECT_EQ(stoppage->args[0], 0);
  EXPECT_EQ(stoppage->args[1], 10);
  // The puck stays over the glass until the restart resets it: while the
  // whistle waits for the game flow and through the stoppage it is not blown again.
  PUCK_Update(Puck());
  g_AD.whistle = 1;
  g_PlayGlob.rules.pendingWhistle = 0;
  for (int frame = 0; frame < 5; ++frame) PUCK_Update(Puck());
  EXPECT_EQ(Count(48), 1);
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0);
  g_AD.whistle = 0;
}

TEST_F(PuckUpdate, TakingThePuckMakesTheOwnerAndKeepsThreeDistinctTouchers) {
  Path()->InitPosition(100.0f, 6.0f, 100.0f);
  Path()->SetVelocity({20.0f, 0.0f, 0.0f});
  Place(3, 100.0f, 100.0f);
  Traj(3).SetVelocity({4.0f, 0.0f, 3.0f});
  ASSERT_TRUE(PUCK_TakePossession(&Object(3)));
  EXPECT_EQ(Puck()->puck.owner, 3);
  EXPECT_EQ(Puck()->puck.held, 1);
  EXPECT_EQ(SKATER_GetCarrier(), SKATER_Get(3));
  EXPECT_EQ(GAME_GetLastPuckToucher(), 3);
  EXPECT_FLOAT_EQ(Path()->state.velocity.x, 4.0f);
  EXPECT_FLOAT_EQ(Path()->state.velocity.z, 3.0f);
  EXPECT_EQ(PUCK_GetControlState(), 4u);

  // Passes between team-mates: the history moves down, a repeat is not a new toucher.
  for (int handle : {4, 4, 5, 3}) {
    Object(SKATER_GetCarrier()->handle).ReleasePuck(Puck(), 0);
    PUCK_TakePossession(&Object(handle));
  }
  const Coach& team0 = MATCH_GetCoach(0);
  EXPECT_EQ(team0.lastPuckToucher, 3);
  EXPECT_EQ(team0.secondPuckToucher, 5);
  EXPECT_EQ(team0.thirdPuckToucher, 4);
  // Back to a toucher two down: he is not kept twice.
  Object(3).ReleasePuck(Puck(), 0);
  PUCK_TakePossession(&Object(5));
  EXPECT_EQ(team0.lastPuckToucher, 5);
  EXPECT_EQ(team0.secondPuckToucher, 3);
  EXPECT_EQ(team0.thirdPuckToucher, -1);

  // The other team takes it: its history starts again.
  MATCH_GetCoach(1).lastPuckToucher = 25;
  MATCH_GetCoach(1).secondPuckToucher = 26;
  PUCK_TakePossession(&Object(22));
  EXPECT_EQ(MATCH_GetCoach(1).lastPuckToucher, 22);
  EXPECT_EQ(MATCH_GetCoach(1).secondPuckToucher, -1);
}

// Team 1 attacks the +z net while the ends flag is clear, team 0 once the ends are exchanged.
TEST_F(PuckUpdate, TheShotOnGoalRecordNamesTheShooterAndTheGoalieHeFacedAtEitherEnd) {
  MATCH_GetOnIce(0).slots[0] = 18;
  MATCH_GetOnIce(1).slots[0] = 38;
  MATCH_GetCoach(0).lastPuckToucher = 4;
  MATCH_GetCoach(1).lastPuckToucher = 24;
  struct Row {
    bool endsExchanged;
    float z;
    int shooter;
    int goalie;
  } rows[] = {{false, 3000.0f, 24, 18}, {false, -3000.0f, 4, 38}, {true, 3000.0f, 4, 38}, {true, -3000.0f, 24, 18}};
  for (const Row& row : rows) {
    Seen().clear();
    for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).shotOnGoalCounted = false;
    g_AD.endsFlag = row.endsExchanged ? 1 : 0;
    Path()->InitPosition(0.0f, 6.0f, row.z);
    PUCK_NoteShotOnGoal(true, Puck(), 1);
    const SeenEvent* shot = Find(PUCK_SHOT_ON_GOAL_KIND);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->shot.shooter, row.shooter) << row.z << row.endsExchanged;
    EXPECT_EQ(shot->shot.goalie, row.goalie) << row.z << row.endsExchanged;
    EXPECT_EQ(shot->shot.argument, 1);
  }
  // Not forced and no shot in flight, or play stopped: no record.
  Seen().clear();
  PUCK_NoteShotOnGoal(false, Puck(), 1);
  g_PlayGlob.rules.pendingWhistle = 1;
  PUCK_NoteShotOnGoal(true, Puck(), 1);
  EXPECT_EQ(Count(PUCK_SHOT_ON_GOAL_KIND), 0);
}

// A shot is one shot on goal however often it reaches the net (the goalie's
// touch, then the goal); the shooter's team's next touch makes a new shot.
TEST_F(PuckUpdate, AShotIsCountedOnceUntilItsTeamTouchesThePuckAgain) {
  g_AD.endsFlag = 0;
  Path()->InitPosition(0.0f, 6.0f, 4000.0f);
  PUCK_RecordTouch(&Object(25), false);
  SHOT_Record().flags = SHOT_FLAG_IN_FLIGHT;
  PUCK_NoteShotOnGoal(false, Puck(), 1);
  PUCK_NoteShotOnGoal(false, Puck(), 1);
  PUCK_NoteShotOnGoal(true, Puck(), -1);
  EXPECT_EQ(Count(PUCK_SHOT_ON_GOAL_KIND), 1);
  // A defender's touch leaves the shot counted.
  PUCK_RecordTouch(&Object(5), false);
  PUCK_NoteShotOnGoal(true, Puck(), -1);
  EXPECT_EQ(Count(PUCK_SHOT_ON_GOAL_KIND), 1);
  // The shooter plays his own rebound: a new shot, though he still heads the history.
  PUCK_RecordTouch(&Object(25), false);
  PUCK_NoteShotOnGoal(true, Puck(), -1);
  ASSERT_EQ(Count(PUCK_SHOT_ON_GOAL_KIND), 2);
  EXPECT_EQ(Seen().back().shot.shooter, 25);
  EXPECT_EQ(Seen().back().shot.forced, 1);
}

}  // namespace

namespace {

// Team 0 attacks the -z end (the ends flag clear); the rules see the world
// through the match world's feed and learn the touches from the puck.
class PuckRules : public PuckWorld {
 protected:
  void SetUp() override {
    PuckWorld::SetUp();
    g_AD.endsFlag = 0;
    g_AD.secondsLeft = 600;
    RULES_ResetForFaceoff();
    g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~((1u << 10) | (1u << 11) | (7u << 25))) |
                                 (1u << 10) | (1u << 11) | (1u << 25);
    for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).lastPuckToucher = -1;
    // The scripted players are on the ice.
    for (int handle : {2, 4, 25}) {
      SKATER_Get(handle)->presence = 2;
      Object(handle).fields.offIce = 0;
      // The match world does not feed the rules' role slots yet: one bit each.
      RULES_World().players[handle].roleSlot = static_cast<uint8_t>(handle % 8);
    }
  }
  void TearDown() override {
    GAMESETUP_Reset(&g_GameSetup);
    PuckWorld::TearDown();
  }
  static void PuckTo(float x, float z) {
    Path()->InitPosition(x, 6.0f, z);
    Path()->SetVelocity({0.0f, 0.0f, -100.0f});
    AI_FeedRulesWorld();
    RULES_Update();
  }
  static void Take(int handle) {
    PUCK_TakePossession(&Object(handle));
    AI_FeedRulesWorld();
  }
  static void Release(int handle) {
    Object(handle).ReleasePuck(Puck(), 0);
    AI_FeedRulesWorld();
  }
  static bool Whistled(int cause) {
    return (g_AD.whistle == 1 && GAMEFLOW_GetStoppageCause() == cause) ||
           (g_PlayGlob.rules.pendingWhistle != 0 && g_PlayGlob.rules.pendingCause == cause);
  }
  // Player 2 shoots from his own half toward the -z end; 25 may touch it first.
  static bool IcingWhistled(bool defenderTouches) {
    Place(2, 0.0f, 1000.0f);
    Place(25, 0.0f, -2000.0f);
    PuckTo(0.0f, 1000.0f);
    Take(2);
    Release(2);
    PuckTo(0.0f, -1000.0f);
    if (defenderTouches) PUCK_RecordTouch(AI_GetObject(25), false);
    PuckTo(0.0f, -4300.0f);
    return Whistled(STOP_ICING);
  }

  // Player 2 passes from deep in his zone to 4 beyond the centre line; 25 may touch it first.
  static bool TwoLinePassWhistled(bool defenderTouches) {
    Place(2, 0.0f, 2000.0f);
    Place(4, 0.0f, -300.0f);
    Place(25, 0.0f, 0.0f);
    PuckTo(0.0f, 2000.0f);
    Take(2);
    Release(2);
    EXPECT_EQ(g_PlayGlob.rules.twoLineState, 1);
    if (defenderTouches) PUCK_RecordTouch(AI_GetObject(25), false);
    PuckTo(0.0f, -100.0f);
    PuckTo(0.0f, -300.0f);
    Take(4);
    return Whistled(STOP_TWO_LINE_PASS);
  }
};

TEST_F(PuckRules, AnUntouchedShotFromTheOwnHalfPastTheGoalLineIsIcing) { EXPECT_TRUE(IcingWhistled(false)); }

TEST_F(PuckRules, NoIcingWhenADefenderTouchesTheShotFirst) { EXPECT_FALSE(IcingWhistled(true)); }

TEST_F(PuckRules, APassAcrossTwoLinesIsWhistledWhenItsReceiverTakesIt) { EXPECT_TRUE(TwoLinePassWhistled(false)); }

TEST_F(PuckRules, NoTwoLinePassWhenADefenderTouchesThePassFirst) { EXPECT_FALSE(TwoLinePassWhistled(true)); }

}  // namespace

namespace {

class PuckAtCentre : public PuckWorld {};

TEST_F(PuckAtCentre, ResettingPutsTheHeldPuckStillAtCentreIceWithoutOwner) {
  PUCK_TakePossession(&Object(3));
  Path()->InitPosition(500.0f, 30.0f, -900.0f);
  Path()->SetVelocity({10.0f, 2.0f, 5.0f});
  Puck()->puck.held = 0;
  PUCK_ResetToCentre();
  EXPECT_EQ(Path()->Position().x, 0.0f);
  EXPECT_EQ(Path()->Position().z, 0.0f);
  EXPECT_EQ(Path()->Speed(), 0.0f);
  EXPECT_EQ(Puck()->puck.owner, -1);
  EXPECT_EQ(Puck()->puck.held, 1);
}

// A penalty shot or shootout attempt begins with the puck still at centre ice
// on the named shooter's stick; a shooter who is no skater leaves it loose there.
TEST_F(PuckAtCentre, ReadyingForPlayGivesTheStillPuckToTheNamedShooter) {
  struct Row {
    int shooter;
    int owner;
  } rows[] = {{22, 22}, {3, 3}, {-1, -1}, {40, -1}, {41, -1}};
  for (const Row& row : rows) {
    if (Puck()->puck.owner >= 0) Object(Puck()->puck.owner).ReleasePuck(Puck(), 0);
    Path()->InitPosition(1500.0f, 0.0f, 600.0f);
    Path()->SetVelocity({10.0f, 0.0f, 5.0f});
    GAME_SetShooter(static_cast<uint32_t>(row.shooter));
    PUCK_ReadyForPlay();
    EXPECT_EQ(Puck()->puck.owner, row.owner) << row.shooter;
    EXPECT_EQ(Path()->Speed(), 0.0f) << row.shooter;
    if (row.owner < 0) {
      EXPECT_EQ(Path()->Position().x, 0.0f) << row.shooter;
      EXPECT_EQ(Path()->Position().z, 0.0f) << row.shooter;
    } else {
      EXPECT_EQ(SKATER_GetCarrier(), SKATER_Get(row.owner));
    }
  }
}

}  // namespace

namespace {

class PuckHits : public PuckWorld {
 protected:
  void SetUp() override {
    PuckWorld::SetUp();
    for (int kind : {40}) EVENTS_Broadcaster()->AddListener(kind, Record, -1);
  }
  static tPlayer& Player(int handle) { return *AI_GetPlayer(handle); }
};

TEST(PuckParts, OnlyTheCatchingPartsCatch) {
  for (int kind : {3, 31, 32, 34}) EXPECT_TRUE(PUCK_IsCatchingPart(kind)) << kind;
  for (int kind : {0, 1, 2, 30, 33, 35, 36, 37, 38}) EXPECT_FALSE(PUCK_IsCatchingPart(kind)) << kind;
}

TEST_F(PuckHits, AGoalieWhoTouchedItLastWithHisCountdownRunningLetsItThrough) {
  GAME_SetLastPuckTouch(18, 0, 0);
  Object(18).fields.frameCountdown = 5;
  PUCK_HitPlayer(&Object(18));
  EXPECT_EQ(Player(18).player.puckTouched, 1);
  EXPECT_EQ(Player(18).player.puckPlayed, 0);
  EXPECT_EQ(Object(18).fields.frameCountdown, 5);
}

TEST_F(PuckHits, AGoalieSavesALoosePuckAndBecomesItsLastToucher) {
  GAME_SetLastPuckTouch(25, 0, 0);
  Object(18).fields.frameCountdown = 5;
  SHOT_Record().flags = SHOT_FLAG_IN_FLIGHT;
  PUCK_HitPlayer(&Object(18));
  EXPECT_EQ(Player(18).player.puckPlayed, 1);
  EXPECT_EQ(Object(18).fields.frameCountdown, 0);
  EXPECT_EQ(GAME_GetLastPuckToucher(), 18);
  EXPECT_FALSE(SHOT_IsInFlight());
}

TEST_F(PuckHits, ABumpCostsTheCarrierControlAndALoosePuckOffASkaterIsABlockedShot) {
  PUCK_TakePossession(&Object(3));
  const int32_t hits = PUCK_GetHitCount();
  PUCK_HitPlayer(&Object(22));
  EXPECT_EQ(PUCK_GetHitCount(), hits + 1);
  EXPECT_EQ(PUCK_GetLastHitType(), 10);
  EXPECT_EQ(Puck()->puck.owner, 3) << "a bump does not take the puck";

  Object(3).ReleasePuck(Puck(), 0);
  SHOT_Record().flags = SHOT_FLAG_IN_FLIGHT;
  GAME_SetLastPuckTouch(3, 0, 0);
  PUCK_HitPlayer(&Object(22));
  const SeenEvent* blocked = Find(40);
  ASSERT_NE(blocked, nullptr);
  EXPECT_EQ(blocked->args[0], 22);
  EXPECT_EQ(blocked->args[1], 3);
  EXPECT_FALSE(SHOT_IsInFlight());
  EXPECT_EQ(GAME_GetLastPuckToucher(), 22);
  EXPECT_EQ(MATCH_GetCoach(1).lastPuckToucher, 22);
  EXPECT_EQ(Puck()->puck.owner, -1);
}

}  // namespace
