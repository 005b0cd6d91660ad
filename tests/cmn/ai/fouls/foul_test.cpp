// Whether the referee sees a foul, the kind he calls, his second and third
// calls on one player, and the holder's puck control.
#include "cmn/ai/fouls/foul.h"

#include <gtest/gtest.h>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/checks/stick_checks.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/fouls/puck_control.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/penalties/penalty_pending.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/whistle/whistle.h"

namespace {

// Handles run twenty to a team, so the offender belongs to team 0 and the victim to team 1.
constexpr int kOffender = 4;
constexpr int kVictim = 26;

class Fouls : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    MATCH_ResetTeams();
    EVENTS_Init();
    PENALTY_ClearAll();
    // The penalty setting sits in the rules word from bit 6 up. This selects 7 and leaves the
    // other rules at 0.
    g_GameSetup.data.rulesWord = 7u << 6;
    g_AD.whistle = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
    // Play has to be live, because a stoppage filters which kinds can be called.
    GAMEFLOW_SetState(GAMEFLOW_LIVE);
    CPuckReceive::Reset();
  }
  // The state here is global and would carry over into the next test. Sliders and the on-ice
  // chains are not among these resets, so the tests that change them put them back themselves.
  void TearDown() override {
    EVENTS_Shutdown();
    PENALTY_ClearAll();
    WHISTLE_Reset();
    g_PlayGlob.rules = {};
    g_GameSetup.data.rulesWord = 0;
    FACEOFF_SetState(0);
    MotionWorld::TearDown();
  }
  // A check class of -1 leaves the contact unclassified. Tests that depend on the chance of a call
  // set a class themselves.
  CheckRecord Contact(int type, bool victimHasPuck) {
    CheckRecord record{};
    record.offender = &Object(kOffender);
    record.victim = &Object(kVictim);
    record.type = type;
    record.checkClass = -1;
    record.victimHasPuck = victimHasPuck;
    return record;
  }
  // Makes the next call a first call again. A leftover pending whistle would bring the chance to
  // 0, and a leftover count would make a second call uncertain and a third impossible.
  static void ClearCalls() {
    PENALTY_ResetLists();
    g_PlayGlob.rules.pendingWhistle = 0;
    SKATER_Get(kOffender)->penaltyCount = 0;
  }
};

TEST_F(Fouls, AtSetting7AChanceOf03IsAlwaysCalledAnd02Never) {
  const float threshold = FOUL_Threshold(7);
  EXPECT_NEAR(threshold, 0.247f, 1e-6f);
  EXPECT_NEAR(FOUL_Threshold(0), 0.289f, 1e-6f);
  // The referee's draw shifts the chance by -0.04 to +0.03. At worst 0.3 becomes 0.26, still above
  // 0.247, and at best 0.2 becomes 0.23, still below it.
  for (int r = -4; r <= 3; ++r) {
    EXPECT_GE(0.3f + r * 0.01f, threshold) << r;
    EXPECT_LT(0.2f + r * 0.01f, threshold) << r;
  }
}

TEST_F(Fouls, TheChanceByTypeAndSituation) {
  SKATER_Get(kOffender)->ratings[14] = 100;
  CheckRecord record = Contact(2, true);
  record.checkClass = 5;
  // (1.0 x 0.3 + 0.68) x 0.15 + 0.112 for a plain hit on the carrier.
  EXPECT_NEAR(FOUL_Chance(record, {}, 0), 0.147f + 0.112f, 1e-5f);
  // The last argument marks a contact from behind, which raises 0.259 to about 0.277.
  EXPECT_NEAR(FOUL_Chance(record, {}, 1), (0.147f + 0.112f) * 1.07f, 1e-5f);
  record.checkClass = 9;
  record.type = 6;
  EXPECT_NEAR(FOUL_Chance(record, {}, 0), 0.113f, 1e-5f);
  // The value 2 is a delayed whistle waiting for team 0, the offender's team, to touch the puck.
  g_PlayGlob.rules.pendingWhistle = 2;
  EXPECT_EQ(FOUL_Chance(record, {}, 0), 0.0f) << "a call against his team is already pending";
}

// Setting 0 has to work as an off switch and not just as a high threshold. This contact has a
// chance of 0.277, and a draw of +0.02 would lift it to 0.297, past the 0.289 that setting 0
// gives.
TEST_F(Fouls, WithPenaltySetting0NothingIsCalled) {
  g_GameSetup.data.rulesWord = 0;
  SKATER_Get(kOffender)->ratings[14] = 100;
  CheckRecord record = Contact(2, true);
  record.checkClass = 5;
  for (uint32_t seed = 1; seed < 50; ++seed) {
    g_AIRandomState = seed;
    EXPECT_FALSE(FOUL_Attempt(&Object(kOffender), record, 1));
  }
  EXPECT_EQ(PENALTY_CountPending(), 0);
}

TEST_F(Fouls, AFoulAwayFromThePuckIsInterferenceHookingTrippingOrSlashing) {
  for (int type = 1; type <= 7; ++type) {
    for (uint32_t seed = 1; seed < 40; ++seed) {
      // Clearing before each draw also keeps this draw's call at index 0 of the pending list.
      ClearCalls();
      g_AIRandomState = seed * 7919u;
      ASSERT_TRUE(FOUL_ChoosePenaltyKind(Contact(type, false), {}));
      const int kind = PENALTY_GetPending(0).kind;
      EXPECT_TRUE(kind == 27 || kind == 34 || kind == 35 || kind == 36) << type << " gave " << kind;
    }
  }
}

TEST_F(Fouls, TheKindOfAFoulOnTheCarrier) {
  struct Case {
    int type;
    // The two kinds the draw may choose between. A type with a single possible kind lists it
    // twice.
    int kinds[2];
  };
  for (const Case& c : {Case{1, {29, 23}}, Case{2, {24, 29}}, Case{4, {22, 26}}, Case{5, {25, 25}},
                        Case{6, {32, 32}}, Case{3, {23, 23}}}) {
    for (uint32_t seed = 1; seed < 30; ++seed) {
      ClearCalls();
      g_AIRandomState = seed * 104729u;
      ASSERT_TRUE(FOUL_ChoosePenaltyKind(Contact(c.type, true), {}));
      const int kind = PENALTY_GetPending(0).kind;
      EXPECT_TRUE(kind == c.kinds[0] || kind == c.kinds[1]) << c.type << " gave " << kind;
      EXPECT_EQ(PENALTY_GetPending(0).severity, PENALTY_MINOR);
    }
  }
}

TEST_F(Fouls, ASecondCallIsNeverAMajorAndAMinorAboutHalfTheTimeAThirdNever) {
  Skater* offender = SKATER_Get(kOffender);
  int minors = 0;
  constexpr int kDraws = 400;
  g_AIRandomState = 2654435761u;
  for (int draw = 0; draw < kDraws; ++draw) {
    offender->penaltyCount = 1;
    EXPECT_FALSE(REFCALL_MakeCall(offender, 26, PENALTY_MAJOR));
    // The count is set again before each request because a call that is made raises it, and the
    // next request would then be judged as a third call.
    offender->penaltyCount = 1;
    minors += REFCALL_MakeCall(offender, 26, PENALTY_MINOR);
    for (int count : {2, 255}) {
      offender->penaltyCount = count;
      EXPECT_FALSE(REFCALL_MakeCall(offender, 26, PENALTY_MINOR));
    }
    PENALTY_ResetLists();
    g_PlayGlob.rules.pendingWhistle = 0;
  }
  // An even chance gives about 200 minors in 400 draws, and the test accepts 161 to 239. The fixed
  // seed makes the count the same on every run.
  EXPECT_GT(minors, kDraws * 4 / 10);
  EXPECT_LT(minors, kDraws * 6 / 10);
}

// The refusal comes before any random draw, so a refused major does not shift the shared random
// sequence for whatever draws next.
TEST_F(Fouls, ASecondMajorCallDrawsNoNumber) {
  Skater* offender = SKATER_Get(kOffender);
  offender->penaltyCount = 1;
  g_AIRandomState = 12345;
  REFCALL_MakeCall(offender, 26, PENALTY_MAJOR);
  EXPECT_EQ(g_AIRandomState, 12345u);
}

TEST_F(Fouls, ACallAgainstATeamWithSevenOutIsDropped) {
  // Seven of team 0's players, handles 10 to 16, are marked as out. The offender is not one of
  // them, so his call would take an eighth.
  for (int handle = 10; handle < 17; ++handle) SKATER_Get(handle)->placementStatus = 4;
  EXPECT_FALSE(REFCALL_MakeCall(SKATER_Get(kOffender), 26, PENALTY_MINOR));
  EXPECT_EQ(PENALTY_CountPending(), 0);
}

TEST_F(Fouls, WhilePlayIsStoppedOnlyTheFilteredKindsAreCalled) {
  GAMEFLOW_SetState(GAMEFLOW_STOPPAGE);
  EXPECT_FALSE(REFCALL_MakeCall(SKATER_Get(kOffender), 26, PENALTY_MINOR)) << "no tripping after the whistle";
  // A call that passes the filter can still be changed: kind 24 as a major is recorded as kind 23
  // and a minor.
  EXPECT_TRUE(REFCALL_MakeCall(SKATER_Get(kOffender), 24, PENALTY_MAJOR));
  ASSERT_EQ(PENALTY_CountPending(), 1);
  EXPECT_EQ(PENALTY_GetPending(0).kind, 23);
  EXPECT_EQ(PENALTY_GetPending(0).severity, PENALTY_MINOR);
}

TEST_F(Fouls, Kind37IsRecordedAs23AndKind39AddsTheMisconduct) {
  EXPECT_TRUE(REFCALL_MakeCall(SKATER_Get(kOffender), 37, PENALTY_MINOR));
  EXPECT_EQ(PENALTY_GetPending(0).kind, 23);
  // Without this the kind 39 major would be the player's second call and would be refused.
  ClearCalls();
  EXPECT_TRUE(REFCALL_MakeCall(SKATER_Get(kOffender), 39, PENALTY_MAJOR));
  ASSERT_EQ(PENALTY_CountPending(), 2);
  EXPECT_EQ(PENALTY_GetPending(1).severity, PENALTY_MISCONDUCT);
}

TEST_F(Fouls, ATripIsCalledThenServedAtTheStoppageAndReleased) {
  // The chance of 0.296 worked out below stays at 0.256 on the lowest draw, so one seed is enough.
  SKATER_Get(kOffender)->ratings[14] = 100;
  CheckRecord record = Contact(4, true);
  record.checkClass = 5;
  // Tripped from behind: (0.98 x 0.15 + 0.13) x 1.07 = 0.296, seen on every draw at setting 7.
  SKATER_Get(kVictim)->role->ownZ = 500.0f;
  g_AIRandomState = 99;
  // The victim's ownZ of 500 lies short of the breakaway range, so this trip on the carrier leads
  // to the box and not to a penalty shot.
  ASSERT_TRUE(FOUL_Attempt(&Object(kOffender), record, 1));
  ASSERT_EQ(PENALTY_CountPending(), 1);
  const int kind = PENALTY_GetPending(0).kind;
  EXPECT_TRUE(kind == 22 || kind == 26) << kind;
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 2) << "delayed until team 0 touches the puck";
  EXPECT_EQ(SKATER_Get(kOffender)->penaltyCount, 1);

  g_AD.whistle = 1;
  // Assessing moves the pending calls into the box and has to come before the lists are reset, or
  // the penalty would be lost unserved.
  PENALTY_AssessPending();
  PENALTY_ResetLists();
  g_AD.whistle = 0;
  g_PlayGlob.rules.pendingWhistle = 0;
  EXPECT_EQ(TEAM_GetSkaters(0), 4);
  EXPECT_EQ(TEAM_GetSkaters(1), 5);
  EXPECT_EQ(PENALTY_GetPowerPlayTime(), 120);
  // The game clock counts down, so the penalty is served by updates at 120 down to 1. That is 120
  // updates for 120 seconds.
  for (int second = 120; second > 0; --second) {
    CLOCK_SetSeconds(second);
    PENALTY_Update();
  }
  EXPECT_FALSE(PENALTY_Slot(kOffender, 0)->active);
  EXPECT_EQ(TEAM_GetSkaters(0), 5);
  EXPECT_EQ(SKATER_Get(kOffender)->penaltyCount, 0) << "back on the ice";
}

TEST_F(Fouls, AStickCheckTripAwayFromThePuckIsCalledAsTrippingOrInterference) {
  SKATER_Get(kOffender)->ratings[11] = 100;
  SKATER_Get(kOffender)->ratings[14] = 100;
  SKATER_Get(kVictim)->ratings[3] = 0;
  Place(kOffender, 0.0f, 0.0f);
  Place(kVictim, 0.0f, 60.0f);
  int calls = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    ClearCalls();
    g_AIRandomState = seed * 7717u;
    ASSERT_TRUE(STICKCHECK_TryTrip(&Object(kOffender), &Object(kVictim), 0));
    // The trip itself succeeds on every seed, but the referee may miss it. A draw of -0.02 takes
    // the chance of 0.261 down to 0.241, below the threshold.
    if (PENALTY_CountPending() == 0) continue;
    ++calls;
    const int kind = PENALTY_GetPending(0).kind;
    EXPECT_TRUE(kind == 36 || kind == 27) << kind;
  }
  EXPECT_GT(calls, 10);
  EXPECT_LT(calls, 40) << "a chance of 0.261 against 0.247 is missed on the lowest draws";
}

TEST_F(Fouls, ATripOnABreakawayIsAPenaltyShot) {
  const CAIObject* net = AI_GetAttackedNet(&Object(kVictim));
  ASSERT_NE(net, nullptr);
  const float toward = net->Position().z > 0.0f ? 1.0f : -1.0f;
  Place(kVictim, 0.0f, net->Position().z - toward * 2000.0f, toward > 0.0f ? 0.0f : Degrees(180.0f));
  RoleRecord& role = *SKATER_Get(kVictim)->role;
  struct Case {
    float x, z;
    bool breakaway;
  };
  // The largest values that still count are 575 across and 3,215 along. Each failing case breaks a
  // single bound, so a wrong limit shows up by itself.
  for (const Case& c : {Case{0, 2000, true}, Case{575, 3215, true}, Case{0, 1676, false}, Case{0, 3216, false},
                        Case{576, 2000, false}}) {
    role.ownX = c.x;
    role.ownZ = c.z;
    EXPECT_EQ(FOUL_IsBreakaway(&Object(kOffender), &Object(kVictim)), c.breakaway) << c.x << ", " << c.z;
  }
  // The last case left the victim outside the range. He goes back to a valid breakaway so that the
  // two refusals below can only come from the contact's type and the missing puck.
  role.ownX = 0.0f;
  role.ownZ = 2000.0f;
  EXPECT_FALSE(FOUL_PenaltyShot(&Object(kOffender), &Object(kVictim), Contact(5, true), {})) << "only a trip";
  EXPECT_FALSE(FOUL_PenaltyShot(&Object(kOffender), &Object(kVictim), Contact(4, false), {})) << "only on the carrier";
  ASSERT_TRUE(FOUL_Attempt(&Object(kOffender), Contact(4, true), 0));
  EXPECT_EQ(GAME_GetShooter(), uint32_t(kVictim));
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 1) << "play stops at once";
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, FOUL_PENALTY_SHOT_KIND);
  EXPECT_EQ(Object(kOffender).fields.frameCountdown, 50);
  EXPECT_EQ(PENALTY_CountPending(), 0) << "a penalty shot puts no one in the box";
}

TEST_F(Fouls, AReceiveDuringAFaceoffDrawStartsWithFullControl) {
  Skater* holder = SKATER_Get(7);
  holder->ratings[8] = 80;
  CPuckReceive::OnReceive(holder);
  // Rating 80 counts as 0.8, which gives a starting control of 0.54.
  EXPECT_NEAR(CPuckReceive::GetControl(), 0.3f + 0.8f * 0.3f, 1e-6f);
  FACEOFF_SetState(6);
  CPuckReceive::OnReceive(holder);
  EXPECT_EQ(CPuckReceive::GetControl(), 1.0f);
}

TEST_F(Fouls, PressureByDistance) {
  struct Case {
    float distance, pressure;
  };
  // Pressure is full up to 48 units and falls in a straight line to 0 at 816. At 432 there are 384
  // of the 768 units left, which gives 50.
  for (const Case& c : {Case{0, 100}, Case{48, 100}, Case{432, 50}, Case{815, 100.0f / 768}, Case{816, 0},
                        Case{2000, 0}}) {
    EXPECT_NEAR(PUCKCTL_Pressure(c.distance), c.pressure, 1e-4f) << c.distance;
  }
}

TEST_F(Fouls, TheOpponentsBeyondTheFirstOutOfRangeAreNotExamined) {
  Skater* holder = SKATER_Get(7);
  holder->ratings[8] = 0;
  SKATER_Get(30)->ratings[11] = 100;
  SKATER_Get(31)->ratings[11] = 100;
  Place(AI_PUCK, 0, 0);
  Place(30, 0, 900);
  Place(31, 0, 10);
  SortedPlayerList& chain = MATCH_GetCoach(1).OnIce().lists[1];
  // The chain is deliberately out of order, with the opponent 900 units away ahead of the one 10
  // units away. The walk relies on nearest-first order, so it stops at the first and never sees
  // the second.
  chain.head = 30;
  SKATER_Get(30)->sortLinks[1].next = 31;
  SKATER_Get(31)->sortLinks[1].next = -1;
  CPuckReceive::OnReceive(holder);
  const float start = CPuckReceive::GetControl();
  CPuckReceive::DoFrame();
  EXPECT_EQ(CPuckReceive::GetControl(), start) << "the walk ends at the first opponent 816 or more away";
  chain.head = 31;
  CPuckReceive::DoFrame();
  EXPECT_LT(CPuckReceive::GetControl(), start);
  chain.head = -1;
}

TEST_F(Fouls, HitsDrainControlUntilThePuckIsLost) {
  Skater* holder = SKATER_Get(7);
  CPuckReceive::OnReceive(holder);
  // Receiving the puck sets its own starting control, so the full value has to be written after
  // it.
  holder->puckControl = 1.0f;
  g_GameSetup.data.sliders[0] = 3u << 4;  // M = 1.0
  CPuckReceive::OnHit(6);
  EXPECT_NEAR(CPuckReceive::GetControl(), 1.0f - 0.92f, 1e-6f);
  // Only 0.08 is left after the first hit. The second takes more than that, and control stops at 0
  // instead of going negative.
  CPuckReceive::OnHit(4);
  EXPECT_EQ(CPuckReceive::GetControl(), 0.0f);
  EXPECT_EQ(Object(7).fields.frameCountdown, 7);
  g_GameSetup.data.sliders[0] = 0;
}

TEST_F(Fouls, SliderPPicksTheHitSensitivityAndMultiplier) {
  const float k[8] = {0.28f, 0.23f, 0.2f, 0.18f, 0.12f, 0.05f, 0, 0};
  const float m[8] = {1.22f, 1.16f, 1.08f, 1.0f, 0.95f, 0.9f, 0.8f, 0.6f};
  for (uint32_t p = 0; p < 8; ++p) {
    g_GameSetup.data.sliders[0] = p << 4;
    EXPECT_EQ(PUCKCTL_HitSensitivity(), k[p]) << p;
    EXPECT_EQ(PUCKCTL_HitMultiplier(), m[p]) << p;
  }
  // The slider field holds more positions than the eight in the tables, so the lookup has to limit
  // its index.
  g_GameSetup.data.sliders[0] = 15u << 4;
  EXPECT_EQ(PUCKCTL_HitMultiplier(), 0.6f) << "positions past the table read its last";
  // A deke at level 2 by a holder of rating 7 at 60: 0.11 x (1 + (1 - 0.8) x K).
  g_GameSetup.data.sliders[0] = 0;
  // The deke level comes from the low bits of the rules word. With K = 0.28 at slider position 0
  // the loss is 0.11 x 1.056, about 0.116.
  g_GameSetup.data.rulesWord = 2;
  EXPECT_NEAR(PUCKCTL_HitLoss(0, 0.6f), 0.11f * (1.0f + 0.2f * 0.28f), 1e-6f);
  EXPECT_EQ(PUCKCTL_HitLoss(12, 0.6f), 0.0f);
}

TEST_F(Fouls, AGoalieKeepsFullControl) {
  Skater* goalie = SKATER_Get(18);
  CPuckReceive::OnReceive(goalie);
  // The low value is planted after the receive, so reading 1.0 at the end shows that neither it,
  // the hit nor the frame's pressure counts for a goalie.
  goalie->puckControl = 0.2f;
  CPuckReceive::OnHit(4);
  CPuckReceive::DoFrame();
  EXPECT_EQ(CPuckReceive::GetControl(), 1.0f);
}

}  // namespace
