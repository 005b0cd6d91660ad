#include "cmn/ai/flow/rules.h"

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/whistle/whistle.h"
#include "flow_fixture.h"

namespace {

// With the ends flag clear, team 0 looks through frame B, z' = -z (it attacks
// the negative end), and team 1 through frame A, z' = z.
class Rules : public FlowFixture {
 protected:
  void SetUp() override {
    FlowFixture::SetUp();
    g_AD.endsFlag = 0;
    g_AD.secondsLeft = 600;
    g_GameFlow.state = GAMEFLOW_LIVE;
    RULES_ResetForFaceoff();
    recordedEvents().clear();
  }
  static void setBits(int shift, uint32_t mask, uint32_t value) {
    g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~(mask << shift)) | (value << shift);
  }
  static RulesPlayer& player(int handle) { return RULES_World().players[handle]; }
  static void place(int handle, float x, float z, bool goalie = false) {
    RulesPlayer& p = player(handle);
    p.onIce = 1;
    p.goalie = goalie ? 1 : 0;
    p.role = goalie ? 0 : 2;
    p.roleSlot = static_cast<uint8_t>(handle % 20 % 8);
    p.body = {x, 0, z};
    p.skate[0] = {x, 0, z};
    p.skate[1] = {x, 0, z};
  }
  static void puckAt(float x, float z, float speed = 100.0f) {
    RULES_World().puck.position = {x, 0, z};
    RULES_World().puck.speed = speed;
  }
  static bool whistled(int cause) { return g_AD.whistle == 1 && GAMEFLOW_GetStoppageCause() == cause; }
};

struct ReleaseCase {
  float worldZ;
  int skaters0;
  int icing;
  int twoLine;
  int zoneMark;
};

TEST_F(Rules, AReleaseBehindTheCentreLineMarksIcingAndTheTwoLinePass) {
  const ReleaseCase cases[] = {
      {1386.0f, 5, 1, 1, 2},  // z' = -1386, beyond -(BL + 48) - 21
      {1385.0f, 5, 1, 1, 2},  // z' = -1385 is not above the mark
      {1384.0f, 5, 1, 0, 1},
      {1000.0f, 5, 1, 0, 1},
      {160.0f, 5, 1, 0, 1},   // z' = -160 is not above -160
      {159.0f, 5, 0, 0, 0},
      {100.0f, 5, 0, 0, 0},
      {1386.0f, 4, 0, 1, 2},  // short-handed: never a potential icing
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.worldZ);
    RULES_ResetForFaceoff();
    MATCH_GetCoach(0).skatersOnIce = static_cast<uint8_t>(c.skaters0);
    puckAt(0, c.worldZ);
    RULES_OnPuckShotOrPassed(3);
    const RulesBlock& r = g_PlayGlob.rules;
    EXPECT_EQ(r.icingState, c.icing);
    EXPECT_EQ(r.twoLineState, c.twoLine);
    EXPECT_EQ(r.zoneMark[0], c.zoneMark);
    EXPECT_EQ(r.lastTouchTeam, 0);
  }
}

struct IcingTouchCase {
  int handle;
  bool goalie;
  std::vector<int> events;
  int whistleCause;  // 0: none
};

TEST_F(Rules, TouchIcingIsWavedOffCancelledOrWhistledByWhoTouchesFirst) {
  const IcingTouchCase cases[] = {
      {3, false, {35}, 0},       // the icing team reaches the puck first
      {38, true, {}, 0},         // the defending goalie cancels it silently
      {25, false, {35, 48}, 6},  // a defending skater: the whistle against the icing team
  };
  for (const IcingTouchCase& c : cases) {
    SCOPED_TRACE(c.handle);
    g_AD.whistle = 0;
    g_GameFlow.cause = 0;
    RULES_ResetForFaceoff();
    recordedEvents().clear();
    place(c.handle, 0, 0, c.goalie);
    RULES_World().previousCarrier = 2;
    g_PlayGlob.rules.lastTouchTeam = 0;
    g_PlayGlob.rules.icingState = 2;
    RULES_OnPuckTouched(c.handle);
    std::vector<int> sent;
    for (int kind : kinds()) {
      if (kind == 35 || kind == 48) sent.push_back(kind);
    }
    EXPECT_EQ(sent, c.events);
    if (c.whistleCause) {
      EXPECT_TRUE(whistled(c.whistleCause));
      EXPECT_EQ(lastOf(48)->value(0), 2) << "the previous carrier";
      EXPECT_EQ(lastOf(48)->value(1), 6);
    } else {
      EXPECT_EQ(g_AD.whistle, 0);
      EXPECT_EQ(g_PlayGlob.rules.icingState, 0);
    }
  }
}

TEST_F(Rules, RefTypeTwoWhistlesIcingAtOnceOnTheWideRinkAndWaitsOnTheNarrow) {
  for (int wide = 0; wide < 2; ++wide) {
    SCOPED_TRACE(wide);
    g_AD.whistle = 0;
    g_GameFlow.cause = 0;
    setBits(10, 1, 1);           // Icing
    setBits(25, 3, 2);           // RefType 2
    setBits(17, 3, wide ? 1 : 0);
    AIARENA_SetRinkSize();
    RULES_ResetForFaceoff();
    recordedEvents().clear();
    g_PlayGlob.rules.lastTouchTeam = 0;
    g_PlayGlob.rules.icingState = 1;
    puckAt(1000.0f, -(4176.0f + 41.0f));  // past the goal line + 40 in team 0's frame
    RULES_Update();
    if (wide) {
      EXPECT_TRUE(whistled(STOP_ICING));
      EXPECT_EQ(countKind(35), 1);
      EXPECT_EQ(countKind(64), 0);
    } else {
      EXPECT_EQ(g_AD.whistle, 0);
      EXPECT_EQ(g_PlayGlob.rules.icingState, 2);
      RULES_Update();
      EXPECT_EQ(countKind(64), 1) << "the signal is shown once";
      EXPECT_EQ(RULES_World().refereeSignal, 1);
    }
  }
}

TEST_F(Rules, APuckSlowingNearTheGoalLineWavesOffThePotentialIcing) {
  setBits(10, 1, 1);
  g_PlayGlob.rules.lastTouchTeam = 0;
  g_PlayGlob.rules.icingState = 1;
  puckAt(1000.0f, -4150.0f, 10.0f);  // within 48 of the goal line, slower than 24
  RULES_Update();
  EXPECT_EQ(g_PlayGlob.rules.icingState, 0);
}

struct PastLineCase {
  float bodyZ;   // z' past the blue line
  float raised;  // first skate's height
  float skate2;  // second skate's z' past the blue line
  float x;
  bool past;
};

TEST_F(Rules, APlayerIsPastTheBlueLineWhenBothSkatesAre) {
  const float blueLine = 1316.0f;
  const PastLineCase cases[] = {
      {100, 60, 50, 0, false},  // one skate raised, the other behind the line + 56
      {100, 60, 57, 0, true},
      {100, 0, 57, 0, false},   // first skate on the ice behind the threshold
      {145, 0, 0, 0, true},     // body beyond the band
      {-145, 60, 60, 0, false},
      {145, 0, 0, 2041, false},  // off the ice surface
  };
  for (const PastLineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bodyZ << " " << c.raised << " " << c.skate2 << " " << c.x);
    place(4, 0, 0);
    RulesPlayer& p = player(4);
    // Team 0: z' = -z.
    p.body = {c.x, 0, -(blueLine + c.bodyZ)};
    p.skate[0] = {c.x, c.raised, -(blueLine + 50)};  // behind the line + 56: only its height can count
    p.skate[1] = {c.x, 0, -(blueLine + c.skate2)};
    EXPECT_EQ(RULES_IsPlayerPastLine(4, blueLine, true), c.past);
  }
}

TEST_F(Rules, AnOffsideCandidateIsSignalledThenWhistledWhenThePuckEntersTheZone) {
  setBits(9, 1, 1);  // Offsides
  g_PlayGlob.rules.lastTouchTeam = 0;
  place(4, 0, -(1316.0f + 200));
  puckAt(0, -500);
  RULES_Update();
  RULES_Update();
  EXPECT_EQ(countKind(62), 1);
  EXPECT_EQ(g_PlayGlob.rules.offsidePlayer, 4);
  EXPECT_EQ(RULES_World().refereeSignal, 1);
  puckAt(0, -1300);  // -z > BL - 21 at the negative end
  RULES_Update();
  ASSERT_TRUE(whistled(STOP_OFFSIDE));
  EXPECT_EQ(lastOf(48)->value(1), 7);
  EXPECT_EQ(lastOf(48)->value(2), 4);
}

TEST_F(Rules, ThePuckEndZoneMarginsDifferAtTheTwoEnds) {
  const struct {
    float z;
    bool inZone;
  } cases[] = {{1311, true}, {1310, false}, {-1296, true}, {-1295, false}};
  for (const auto& c : cases) {
    puckAt(0, c.z);
    EXPECT_EQ(RULES_IsPuckInEndZone(), c.inZone) << c.z;
  }
}

TEST_F(Rules, ADelayedWhistleBlowsWhenItsTeamTouchedLastAndSomeoneCarries) {
  GAMEFLOW_RequestWhistle(25, STOP_DELAYED, 0);
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 3);
  GAMEFLOW_RequestWhistle(26, STOP_DELAYED, 0);
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 3) << "a second delayed call on the same team";
  const struct {
    int lastTouch;
    int carrier;
    bool blows;
  } steps[] = {{0, 3, false}, {1, RULES_NO_PLAYER, false}, {1, 22, true}};
  for (const auto& s : steps) {
    g_PlayGlob.rules.lastTouchTeam = static_cast<uint8_t>(s.lastTouch);
    RULES_World().carrier = s.carrier;
    RULES_Update();
    EXPECT_EQ(g_AD.whistle == 1, s.blows) << s.lastTouch << " " << s.carrier;
    if (!s.blows) {
      EXPECT_EQ(RULES_World().refereeSignal, 1);
    }
  }
  EXPECT_EQ(GAMEFLOW_GetStoppageCause(), STOP_DELAYED);
}

TEST_F(Rules, AGoalieHoldingThePuckPastHisDeadlineIsWhistled) {
  place(38, 0, 4000, true);
  RULES_World().carrier = 38;
  RULES_World().holdDeadline = 50;
  g_AD.aiFrame = 50;
  RULES_Update();
  EXPECT_EQ(g_AD.whistle, 0);
  g_AD.aiFrame = 51;
  RULES_Update();
  EXPECT_TRUE(whistled(STOP_GOALIE_HOLD));
  EXPECT_EQ(lastOf(48)->value(0), 38);
}

TEST_F(Rules, ATwoLinePassIsWhistledWhenAMarkedReceiverTouchesThePuck) {
  setBits(11, 1, 1);  // TwoLinePass
  place(2, 0, 2000);   // releasing from deep in team 0's own zone (z' = -2000)
  place(4, 0, -300);   // a receiver past the centre line (z' = 300)
  puckAt(0, 2000);
  RULES_OnPuckShotOrPassed(2);
  ASSERT_EQ(g_PlayGlob.rules.twoLineState, 1);
  puckAt(0, -100);  // the puck crosses the centre line: z' = 100
  RULES_Update();
  EXPECT_EQ(g_PlayGlob.rules.twoLineState, 2);
  RULES_World().previousCarrier = 2;
  RULES_OnPuckTouched(4);
  EXPECT_TRUE(whistled(STOP_TWO_LINE_PASS));
}

struct ZoneCase {
  float x;  // x' and z' in the attacking team's frame
  float z;
  int zone;
};

TEST_F(Rules, ZonesOfThePlayerSeenByTheAttackingTeam) {
  // Defending team 0: team 1 attacks, frame A, x' = -x and z' = z.
  // Narrow rink: BL 1316, D 2962, E 924.
  const ZoneCase cases[] = {
      {0, 1000, 8},    {-500, 3000, 2}, {0, 3000, 3},    {-1000, 3000, 1}, {1000, 3000, 4},
      {924, 3000, -1}, {-924, 3000, -1}, {0, 2000, 6},   {-924, 2000, 6},  {924, 2000, -1},
      {-1000, 2000, 5}, {1000, 2000, 7}, {-1000, 1316, -1}, {0, 1316, 6},  {-1000, 2962, 1},
  };
  for (const ZoneCase& c : cases) {
    place(5, -c.x, c.z);
    EXPECT_EQ(RULES_GetZone(5, 0), c.zone) << c.x << ", " << c.z;
  }
}

TEST_F(Rules, AShootoutAttemptEndsAfterThePuckStaysLooseFortyFiveSteps) {
  g_AD.period = GAME_SHOOTOUT_PERIOD;
  CLOCK_SetStopped(true);
  RULES_World().previousCarrier = RULES_NO_PLAYER;
  RULES_OnPuckTouched(5);
  EXPECT_EQ(g_PlayGlob.rules.shootoutTouches, 1);
  for (int i = 0; i < 45; ++i) RULES_Update();
  EXPECT_FALSE(RULES_IsWhistlePending());
  RULES_Update();
  EXPECT_TRUE(whistled(STOP_SHOOTOUT_OVER));
}

}  // namespace
