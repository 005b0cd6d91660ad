// Whether a hit injures, the outcome written to the player and his roster
// entry, and his return.
#include "cmn/ai/penalties/injury.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/penalties/penalty_box.h"

namespace {

// Handles of team 1 start at 20, so 25 is entry 5 of that team's players (25 - 20). The roster
// lookup and the team expected in the announcement both depend on this number.
constexpr int kVictim = 25;

// Each test starts in live play with injuries switched on, so whether a hit injures comes down to
// the impact and the random draws. Tests assign g_AIRandomState right before the roll, since a
// draw in between would shift the sequence.
class Injury : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    MATCH_ResetTeams();
    EVENTS_Init();
    PENALTY_ClearAll();
    // INJURY_CheckHit needs bit 12 of the rules word: a later test clears it and gets no injury
    // from a draw that otherwise injures.
    g_GameSetup.data.rulesWord = 1u << 12;
    g_GameSetup.data.sliders[0] = 0;
    g_AD.whistle = 0;
    GAMEFLOW_SetState(GAMEFLOW_LIVE);
    SKATER_Get(kVictim)->role->role = 3;
    SKATER_Get(kVictim)->ratings[16] = 100;
  }
  void TearDown() override {
    EVENTS_Shutdown();
    PENALTY_ClearAll();
    g_GameSetup.data.rulesWord = 0;
    MotionWorld::TearDown();
  }
  // A generator state whose first draw of AI_Random(n) is the value.
  static uint32_t StateDrawing(int32_t n, int32_t value) {
    // Tries seeds from 1 upward and returns the first that fits. The search leaves the global
    // generator already advanced by its test draw, so a caller has to assign the returned seed
    // before rolling.
    for (uint32_t seed = 1; seed < 1000000; ++seed) {
      g_AIRandomState = seed;
      if (AI_Random(n) == value) return seed;
    }
    ADD_FAILURE() << "no state draws " << value << " of " << n;
    return 0;
  }
};

TEST_F(Injury, AnImpactOf16NeverInjures) {
  // Runs 399 generator states, because a single seed could give 0 by luck of the draw.
  for (uint32_t seed = 1; seed < 400; ++seed) {
    g_AIRandomState = seed;
    ASSERT_EQ(INJURY_Roll(&Object(kVictim), 16), 0);
  }
}

TEST_F(Injury, AToughPlayerIsInjuredOnlyWhenTheFirstDrawIsZeroOrOne) {
  const int32_t range = INJURY_SliderRange();
  ASSERT_EQ(range, 350);
  // 1 and 2 sit on either side of the limit, and 349 is the far end of the range of 350. The state
  // is searched with that same range, as a seed yields a different value for another n.
  for (int32_t first : {0, 1, 2, 3, 349}) {
    g_AIRandomState = StateDrawing(range, first);
    EXPECT_EQ(INJURY_Roll(&Object(kVictim), 60) != 0, first <= 1) << first;
  }
}

TEST_F(Injury, TheSliderPicksTheRange) {
  const int32_t expected[8] = {350, 300, 250, 200, 150, 100, 75, 50};
  for (uint32_t position = 0; position < 8; ++position) {
    // The position sits from bit 12 upward: position 3 is stored as 3 << 12 and must give 200.
    g_GameSetup.data.sliders[0] = position << 12;
    EXPECT_EQ(INJURY_SliderRange(), expected[position]);
  }
  g_GameSetup.data.sliders[0] = 15u << 12;
  EXPECT_EQ(INJURY_SliderRange(), 50) << "positions past the table read its last";
}

TEST_F(Injury, AnInjuryIsWrittenToThePlayerAndHisRosterEntryAndAnnounced) {
  CheckRecord record{};
  record.offender = &Object(3);
  record.victim = &Object(kVictim);
  record.impact = 90;
  g_AIRandomState = StateDrawing(INJURY_SliderRange(), 0);
  ASSERT_TRUE(INJURY_CheckHit(&Object(3), &Object(kVictim), 90, record));
  const Skater& victim = *SKATER_Get(kVictim);
  EXPECT_GE(victim.injured, 1);
  EXPECT_LE(victim.injured, 3);
  EXPECT_GE(victim.injuryBodyPart, 1);
  EXPECT_LE(victim.injuryBodyPart, 17);
  EXPECT_GE(victim.injuryCountdown, 100);
  EXPECT_LT(victim.injuryCountdown, 200);
  const GameSetupPlayer& entry = g_GameSetup.data.teams[1].players[kVictim - 20];
  EXPECT_EQ(ROSTER_InjuryBodyPart(entry), victim.injuryBodyPart);
  EXPECT_EQ(ROSTER_InjuryOutcome(entry), victim.injured);
  EXPECT_EQ(PENALTY_Block().lastInjuryHitter, 3);
  EXPECT_FALSE(INJURY_CheckHit(&Object(3), &Object(kVictim), 90, record)) << "an injured player is not hit again";
}

// Event 45 carries the 68 bytes its listeners read: the injured player at
// byte 29, byte 12 set when the injury stops play, byte 13 for the serious one.
std::vector<uint8_t> g_InjuryHeard;
// Copies the payload, so the test can read it after INJURY_Announce returns without relying on how
// long the event's own memory lasts.
void HearInjury(const GameEvent& event) {
  if (event.kind != INJURY_EVENT || !event.payload) return;
  const auto* bytes = static_cast<const uint8_t*>(event.payload);
  g_InjuryHeard.assign(bytes, bytes + sizeof(InjuryAnnouncement));
}

TEST_F(Injury, TheAnnouncementNamesThePlayerAtByte29WithItsTwoFlags) {
  ASSERT_EQ(sizeof(InjuryAnnouncement), 68u);
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY, HearInjury);
  CheckRecord record{};
  record.offender = &Object(3);
  record.victim = &Object(kVictim);
  record.impact = 90;
  struct Row {
    int outcome;
    uint8_t stopsPlay, serious;
  };
  // Outcome 2 is the row that tells the flags apart: byte 12 is 1 while byte 13 is still 0.
  for (const Row& row : {Row{1, 0, 0}, Row{2, 1, 0}, Row{3, 1, 1}}) {
    SCOPED_TRACE(row.outcome);
    // Without this, a row whose event did not arrive would pass the size check on the previous
    // row's bytes.
    g_InjuryHeard.clear();
    INJURY_Announce(record, kVictim, row.outcome, 7);
    ASSERT_EQ(g_InjuryHeard.size(), 68u);
    EXPECT_EQ(g_InjuryHeard[29], kVictim);
    EXPECT_EQ(g_InjuryHeard[12], row.stopsPlay);
    EXPECT_EQ(g_InjuryHeard[13], row.serious);
    InjuryAnnouncement heard;
    std::memcpy(&heard, g_InjuryHeard.data(), sizeof heard);
    EXPECT_EQ(heard.offender, 3);
    EXPECT_EQ(heard.outcome, row.outcome);
    EXPECT_EQ(heard.bodyPart, 7);
    EXPECT_EQ(heard.team, 1);
  }
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY, nullptr);
}

TEST_F(Injury, NoInjuriesWithoutTheSettingOrForATeamWithSevenOut) {
  CheckRecord record{};
  record.victim = &Object(kVictim);
  // The same injuring state is set again before both hits, so each refusal comes from the rule
  // under test and not from the draw.
  const uint32_t state = StateDrawing(INJURY_SliderRange(), 0);
  g_GameSetup.data.rulesWord = 0;
  g_AIRandomState = state;
  EXPECT_FALSE(INJURY_CheckHit(&Object(3), &Object(kVictim), 90, record));
  g_GameSetup.data.rulesWord = 1u << 12;
  // Handles 30 to 36 are seven team-mates of the victim, who is not among them himself.
  for (int handle = 30; handle < 37; ++handle) SKATER_Get(handle)->placementStatus = 4;
  g_AIRandomState = state;
  EXPECT_FALSE(INJURY_CheckHit(&Object(3), &Object(kVictim), 90, record));
  EXPECT_EQ(SKATER_Get(kVictim)->injured, 0);
}

TEST_F(Injury, APlayerWhoMayReturnComesBackWhenHisCountdownEnds) {
  Skater& victim = *SKATER_Get(kVictim);
  victim.injured = 1;
  victim.injuryKind = 1;
  victim.injuryCountdown = 2;
  victim.placementStatus = 4;
  Skater& out = *SKATER_Get(kVictim + 1);
  out.injured = 3;
  out.injuryCountdown = 1;
  // Both values are multiples of ten and each is ticked twice: the countdown goes from 2 to 1 at
  // 600 and from 1 to 0 at 590. If each call counted, it would already be 0 at 600.
  for (int seconds : {600, 590}) {
    CLOCK_SetSeconds(seconds);
    INJURY_Tick();
    INJURY_Tick();
  }
  EXPECT_EQ(victim.injuryCountdown, 0) << "once for each tenth second, however often it is asked";
  EXPECT_EQ(victim.injured, 0);
  EXPECT_EQ(victim.placementStatus, 1);
  EXPECT_EQ(out.injured, 3) << "a player out of the match stays out";
}

}  // namespace
