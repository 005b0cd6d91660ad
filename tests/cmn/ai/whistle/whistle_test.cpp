// Whistle requests and their escalation, called penalties, the stop-play
// routine and the restart dot by cause.
#include "cmn/ai/whistle/whistle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/ai/penalties/penalty_pending.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/referee/referee.h"

namespace {

// Keeps its own copy of an event, so the tests can look at it after the broadcast has returned.
struct Sent {
  int kind;
  CalledPenalty call;
};
// The listener is a plain function without a context argument, so the list it fills is static and
// must be emptied for each test.
std::vector<Sent>& sent() {
  static std::vector<Sent> events;
  return events;
}
void record(const GameEvent& event) {
  Sent copy{event.kind, {}};
  // Only this kind carries a CalledPenalty. For the other kinds the payload is not touched and the
  // call stays zeroed.
  if (event.kind == WHISTLE_CALL_EVENT) std::memcpy(&copy.call, event.payload, sizeof copy.call);
  sent().push_back(copy);
}

// Fixture that starts each test with live play, a loose puck, empty penalty lists and a recorder
// on three whistle events. The broadcaster must exist before the listeners are added, and the base
// world is set up first and torn down last because the rest works on it.
class Whistle : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    MATCH_ResetTeams();
    EVENTS_Init();
    for (int kind : {WHISTLE_FOUL_EVENT, WHISTLE_CALL_EVENT, WHISTLE_FOUL_STOP_EVENT})
      EVENTS_Broadcaster()->AddListener(kind, record, -1);
    sent().clear();
    PENALTY_ResetLists();
    REF_Reset();
    g_AD.whistle = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
    AI_GetPuck()->puck.owner = -1;
  }
  void TearDown() override {
    EVENTS_Shutdown();
    PENALTY_ResetLists();
    WHISTLE_Reset();
    g_PlayGlob.rules = {};
    MotionWorld::TearDown();
  }
  static int Count(int kind) {
    int n = 0;
    for (const Sent& event : sent()) n += event.kind == kind;
    return n;
  }
  // Searches from the newest event backwards, since a test may cause several calls. Without any
  // call it returns a zeroed one that lives in static storage, so the reference stays valid.
  static const CalledPenalty& LastCall() {
    for (auto it = sent().rbegin(); it != sent().rend(); ++it)
      if (it->kind == WHISTLE_CALL_EVENT) return it->call;
    static const CalledPenalty kNone{};
    return kNone;
  }
  // As the tests use it, 0 is no request, 1 stops play, and 2 and 3 are a delayed foul and a
  // delayed stoppage call.
  static int State() { return g_PlayGlob.rules.pendingWhistle; }
};

TEST_F(Whistle, AFoulAgainstTheTeamWithoutThePuckIsDelayedUntilTheOtherTeamFouls) {
  AI_GetPuck()->puck.owner = 25;
  GAMEFLOW_RequestWhistle(2, 22, 0x2);
  EXPECT_EQ(State(), 2);
  ASSERT_EQ(Count(WHISTLE_CALL_EVENT), 1);
  // Bit 0 marks the call as delayed and the severity sits above it: 1 | 2 << 1 = 5.
  EXPECT_EQ(LastCall().word, 1 | (2 << 1));
  EXPECT_EQ(LastCall().team, 0);
  EXPECT_EQ(LastCall().cause, 22);
  EXPECT_EQ(SKATER_Get(2)->penaltyCount, 1);
  EXPECT_TRUE(REF_IsArmRaised());
  GAMEFLOW_RequestWhistle(22, 24, 0x2);
  // Now both teams have fouled, so there is nothing left to wait for: the state falls to 1 and the
  // new call has its delay bit clear.
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(LastCall().word & 1, 0);
}

TEST_F(Whistle, AFoulByTheTeamWithThePuckIsAnnouncedUndelayed) {
  AI_GetPuck()->puck.owner = 3;
  GAMEFLOW_RequestWhistle(2, 22, 0x2);
  // The request state is 2 as in the delayed case; only bit 0 of the announced word tells the two
  // apart.
  EXPECT_EQ(State(), 2);
  EXPECT_EQ(LastCall().word & 1, 0) << "his own team has the puck: the call is not delayed";
}

TEST_F(Whistle, AFoulWhilePlayIsStoppedIsAnnouncedUndelayed) {
  // A whistle already blown rules out a delay, whoever has the puck. Here nobody has it.
  g_AD.whistle = 1;
  GAMEFLOW_RequestWhistle(4, 25, 0x2);
  EXPECT_EQ(LastCall().word & 1, 0);
  g_AD.whistle = 0;
}

TEST_F(Whistle, CausesThirtyEightAndThirtyNineAreOnlyQueued) {
  for (int cause : {38, 39}) {
    GAMEFLOW_RequestWhistle(6, cause, 0x2);
  }
  // Both causes are queued and send the foul event, but skip the announcement and the raised arm.
  EXPECT_EQ(PENALTY_CountPending(), 2);
  EXPECT_EQ(Count(WHISTLE_FOUL_EVENT), 2);
  EXPECT_EQ(Count(WHISTLE_CALL_EVENT), 0);
  EXPECT_FALSE(REF_IsArmRaised());
}

TEST_F(Whistle, AGameMisconductWithAMajorQueuesTwoPenalties) {
  // 0x18 holds two severity bits, 8 and 16. Each becomes a pending penalty of its own for the same
  // player, the lower one first.
  GAMEFLOW_RequestWhistle(7, 26, 0x18);
  ASSERT_EQ(PENALTY_CountPending(), 2);
  EXPECT_EQ(PENALTY_GetPending(0).severity, 8);
  EXPECT_EQ(PENALTY_GetPending(1).severity, 16);
  EXPECT_EQ(PENALTY_GetPending(1).player, 7);
}

TEST_F(Whistle, APenaltyShotStopsPlayWithoutAFoulEvent) {
  GAMEFLOW_RequestWhistle(2, 33, 0x2);
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Count(WHISTLE_FOUL_EVENT), 0);
  // The penalty shot replaces the penalty, so the player's count does not go up.
  EXPECT_EQ(SKATER_Get(2)->penaltyCount, 0);
}

TEST_F(Whistle, StoppageRequestsEscalateButNeverLoseAStop) {
  GAMEFLOW_RequestWhistle(25, 19, 0);
  EXPECT_EQ(State(), 3);
  // Repeating the call for the same team leaves the delay in place; it takes one against the other
  // team to turn 3 into 1.
  GAMEFLOW_RequestWhistle(25, 19, 0);
  EXPECT_EQ(State(), 3);
  GAMEFLOW_RequestWhistle(5, 19, 0);
  EXPECT_EQ(State(), 1) << "a delayed call on the other team stops play";
  GAMEFLOW_RequestWhistle(-1, 10, 0);
  // The state stays at 1, but the cause and the team of the later request replace the earlier
  // ones.
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, 10);
  EXPECT_EQ(g_PlayGlob.rules.pendingTeam, -1);
}

TEST_F(Whistle, AFoulWithoutAPlayerStopsPlayAndQueuesNothing) {
  // With -1 there is no player to charge and no team to wait for, so the request turns directly
  // into a stop.
  GAMEFLOW_RequestWhistle(-1, 22, 0x2);
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(PENALTY_CountPending(), 0);
  EXPECT_EQ(Count(WHISTLE_FOUL_EVENT), 0);
}

TEST_F(Whistle, TheRestartDotByCauseAndPuck) {
  struct Row {
    // The x index is 0 or 2 by the sign of the puck's x, with x = 0 going to 2, and 1 is the
    // middle. The z index runs from 0 at the negative end to 4 at the positive one. Cause 6 picks
    // the end opposite the puck: z = 500 gives 0. Cause 12 follows the puck's zone, and z = 1316,
    // exactly on the blue line, already counts as the end zone.
    int cause;
    float puckX, puckZ;
    int x, z;
  } rows[] = {
      {6, -200.0f, 500.0f, 0, 0},   {6, 300.0f, -10.0f, 2, 4},    {3, 900.0f, 3000.0f, 1, 2},
      {9, 900.0f, 3000.0f, 1, 2},   {14, 900.0f, -3000.0f, 2, 0}, {15, -5.0f, 20.0f, 0, 4},
      {12, 100.0f, -2000.0f, 2, 0}, {12, -100.0f, -500.0f, 0, 1}, {12, 0.0f, 500.0f, 2, 3},
      {12, 0.0f, 1316.0f, 2, 4},    {7, -100.0f, -20.0f, 0, 1},   {7, 100.0f, 20.0f, 2, 3},
  };
  for (const Row& row : rows) {
    Place(AI_PUCK, row.puckX, row.puckZ);
    // Each row starts from the centre dot, so no row can pass with the spot chosen for the one
    // before.
    FACEOFF_SetSpot(1, 2);
    FACEOFF_ChooseSpot(row.cause);
    EXPECT_EQ(FACEOFF_GetSpotXIndex(), row.x) << row.cause << " at " << row.puckX << "," << row.puckZ;
    EXPECT_EQ(FACEOFF_GetSpotZIndex(), row.z) << row.cause << " at " << row.puckX << "," << row.puckZ;
  }
}

TEST_F(Whistle, OverTheBoardsTheDotFollowsThePreviousCarriersZoneAndEnd) {
  struct Row {
    // An end dot comes up only for side 0 beyond positive z and side 1 beyond negative z. At z =
    // 2000 side 0 gets index 4, but side 1 gets 3, the neutral dot of the same half.
    int side;
    float x, z;
    int dotX, dotZ;
  } rows[] = {{0, 500.0f, 2000.0f, 2, 4}, {1, 500.0f, 2000.0f, 2, 3}, {0, -500.0f, -2000.0f, 0, 1},
              {1, -500.0f, -2000.0f, 0, 0}, {1, 10.0f, 800.0f, 2, 3},  {0, -10.0f, -800.0f, 0, 1}};
  // Taking and then releasing the puck makes player 3 the previous carrier, whose position and
  // side count for cause 10.
  SKATER_SetCarrier(SKATER_Get(3));
  SKATER_ReleasePuck();
  for (const Row& row : rows) {
    static_cast<tThinkingBiped&>(Object(3)).SetSide(row.side);
    Place(3, row.x, row.z);
    FACEOFF_ChooseSpot(10);
    EXPECT_EQ(FACEOFF_GetSpotXIndex(), row.dotX) << row.side << " " << row.z;
    EXPECT_EQ(FACEOFF_GetSpotZIndex(), row.dotZ) << row.side << " " << row.z;
  }
  SKATER_ResetWorld();
}

TEST_F(Whistle, TheRefereeAdjustsCallsOnlyWhilePlayIsStopped) {
  struct Row {
    int state, kind, severity;
    bool made;
    int kindAfter, severityAfter;
  } rows[] = {
      {GAMEFLOW_LIVE, 21, 0, false, 21, 0},     {GAMEFLOW_STOPPAGE, 21, 0, true, 21, 2},
      {GAMEFLOW_FIGHT_WHISTLE, 22, 0, true, 22, 2}, {GAMEFLOW_FIGHT_OVER, 30, 0, true, 23, 2},
      {GAMEFLOW_STOPPAGE, 45, 4, true, 23, 2},  {GAMEFLOW_STOPPAGE, 38, 0, false, 38, 0},
      {GAMEFLOW_STOPPAGE, 38, 8, true, 38, 8},  {GAMEFLOW_STOPPAGE, 26, 0, false, 26, 0},
  };
  for (const Row& row : rows) {
    g_GameFlow.state = row.state;
    // The function rewrites both values through pointers, so each row works on copies and can be
    // compared with the table afterwards.
    int kind = row.kind, severity = row.severity;
    EXPECT_EQ(REFCALL_AdjustForStoppage(&kind, &severity), row.made) << row.state << " " << row.kind;
    // Kinds 30 and 45 both turn into 23 with severity 2, even when 45 came with 4. Refused calls
    // must leave both values as they were.
    EXPECT_EQ(kind, row.kindAfter) << row.kind;
    EXPECT_EQ(severity, row.severityAfter) << row.kind;
  }
  g_GameFlow.state = GAMEFLOW_NONE;
}

TEST_F(Whistle, AFoulStoppageSendsItsEventAndLeavesTheCrowdItsValue) {
  GAMEFLOW_Reset();
  g_GameFlow.state = GAMEFLOW_LIVE;
  GAMEFLOW_StopPlay(2, 22, 0x2);
  EXPECT_EQ(Count(WHISTLE_FOUL_STOP_EVENT), 1);
  // 0x200 is the table's value for cause 22, left behind for the crowd to pick up.
  EXPECT_EQ(WHISTLE_PendingCrowdValue(), 0x200u);
  EXPECT_EQ(GAMEFLOW_GetStoppageCause(), 22);
  // Play is set live again, so that the second stop starts from the same state as the first.
  g_GameFlow.state = GAMEFLOW_LIVE;
  GAMEFLOW_StopPlay(-1, 12, 0);
  EXPECT_EQ(Count(WHISTLE_FOUL_STOP_EVENT), 1) << "no foul event for a stoppage cause";
  GAMEFLOW_Reset();
}

TEST(WhistleCrowd, FoulStoppagesCarryTheirCrowdValues) {
  const uint32_t values[] = {0x2, 0x200, 0x100, 0x4, 0x40, 0x1000, 0x80, 0x20, 0x8, 0x200000, 0x1, 0x10};
  // The table begins at cause 21, hence the offset: cause 22 reads entry 1, which is 0x200. Causes
  // 20 and 33 border the range and give 0.
  for (int cause = 21; cause <= 32; ++cause) EXPECT_EQ(WHISTLE_CrowdValue(cause), values[cause - 21]) << cause;
  EXPECT_EQ(WHISTLE_CrowdValue(20), 0u);
  EXPECT_EQ(WHISTLE_CrowdValue(33), 0u);
}

}  // namespace
