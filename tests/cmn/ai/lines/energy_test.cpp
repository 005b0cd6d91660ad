#include <vector>

#include "lines_fixture.h"

namespace {

// The energy tests watch the AI_Random state: the draws a step makes are the
// ones that move it, so the state after the step tells how many there were.
class Energy : public LinesFixture {
 protected:
  void SetUp() override {
    LinesFixture::SetUp();
    g_AIRandomState = 12345;
    // Everyone idle on the ice: no draws, no drain, no recovery but the idle rule.
    for (int handle = 0; handle < SKATER_PLAYERS; ++handle) SKATER_Get(handle)->fourFrameCounter = 1;
  }
  // The next n draws of AI_Random(100) from the current state, leaving it unchanged.
  static std::vector<int> peek(int n) {
    const uint32_t saved = g_AIRandomState;
    std::vector<int> draws;
    for (int i = 0; i < n; ++i) draws.push_back(AI_Random(100));
    g_AIRandomState = saved;
    return draws;
  }
  static uint32_t stateAfter(int n) {
    const uint32_t saved = g_AIRandomState;
    for (int i = 0; i < n; ++i) AI_Random(100);
    const uint32_t after = g_AIRandomState;
    g_AIRandomState = saved;
    return after;
  }
};

TEST_F(Energy, EveryWriteStaysWithinTheRange) {
  Skater* record = SKATER_Get(3);
  for (int32_t value : {-5, 0, 2048, 4096, 5000}) {
    LINECHG_SetEnergy(record, value);
    EXPECT_GE(record->energy, 0);
    EXPECT_LE(record->energy, 4096);
  }
  LINECHG_SetEnergy(record, -1);
  EXPECT_EQ(record->energy, 0);
  LINECHG_SetEnergy(record, 4097);
  EXPECT_EQ(record->energy, 4096);
}

// A bench player (placement status not 0) draws: the recovery chance, then
// "at least 33", "at least the tiredness chance" and "at most his endurance"
// in this order, stopping at the first roll that fails.
TEST_F(Energy, BenchRecoveryDrawsInOrderAndStopsAtTheFirstFailedRoll) {
  g_GameSetup.data.sliders[0] = 5u << 24;  // FatigueRecovery 5: 15 percent
  SLIDERS_Apply(g_GameSetup.data.sliders);
  Skater* player = SKATER_Get(25);
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    g_AIRandomState = seed;
    player->placementStatus = 1;
    player->ratings[SKATER_ENDURANCE_RATING] = 60;
    player->fourFrameCounter = 0;
    player->object->action = 0;
    LINECHG_SetEnergy(player, 1000);
    const std::vector<int> r = peek(4);
    int draws = 4;
    int32_t expected = 1000 + (r[0] < 15 ? 2 : 0);
    if (r[1] < 33) draws = 2;
    else if (r[2] < 0) draws = 3;  // tiredness 0 in period 1 with no frames on the ice
    else expected += r[3] <= 60 ? 2 : 1;  // a failed endurance roll falls to the idle rule
    LINECHG_UpdateEnergy();
    EXPECT_EQ(player->energy, expected);
    const uint32_t after = g_AIRandomState;
    g_AIRandomState = seed;
    EXPECT_EQ(after, stateAfter(draws)) << "the whole step drew " << draws << " times";
  }
}

TEST_F(Energy, ATeamWithoutLineChangesNeverTires) {
  setLineChange(0, 0);
  LINECHG_SetEnergy(SKATER_Get(7), 12);
  LINECHG_SetEnergy(SKATER_Get(27), 12);
  const uint32_t before = g_AIRandomState;
  LINECHG_UpdateEnergy();
  EXPECT_EQ(SKATER_Get(7)->energy, 4096);
  EXPECT_EQ(SKATER_Get(27)->energy, 12) << "the other team changes lines";
  EXPECT_EQ(g_AIRandomState, before);
}

TEST_F(Energy, StoppedPlayNeitherDrainsNorRecovers) {
  Skater* player = SKATER_Get(4);
  player->placementStatus = 1;
  player->object->action = 3;
  LINECHG_SetEnergy(player, 2000);
  setLive(false);
  const uint32_t before = g_AIRandomState;
  LINECHG_UpdateEnergy();
  LINECHG_DrainEnergy(player);
  EXPECT_EQ(player->energy, 2000);
  EXPECT_EQ(g_AIRandomState, before);
}

TEST_F(Energy, TheIdleRuleAddsOneOnTheFourthFrameWithoutAnAction) {
  Skater* player = SKATER_Get(4);
  LINECHG_SetEnergy(player, 2000);
  player->fourFrameCounter = 0;
  LINECHG_UpdateEnergy();
  EXPECT_EQ(player->energy, 2001);
  player->object->action = 1;
  LINECHG_UpdateEnergy();
  EXPECT_EQ(player->energy, 2001);
}

// The drain: 3 for actions 1 and 2, 6 for action 3; +5 with the burst held;
// +1 at Level 2, +2 at Level 3; halved while a game second lasts over 20 frames.
TEST_F(Energy, TheWorkDrainByActionBurstLevelAndClock) {
  struct Case {
    int action;
    bool burst;
    uint32_t level;
    bool slowClock;
    int32_t drain;
  };
  const Case cases[] = {
      {1, false, 0, false, 3}, {2, false, 0, false, 3}, {3, false, 0, false, 6}, {4, false, 0, false, 0},
      {1, true, 0, false, 8},  {3, false, 2, false, 7}, {3, false, 3, false, 8}, {3, true, 3, false, 13},
      {3, true, 3, true, 6},   {1, false, 0, true, 1},
  };
  Skater* player = SKATER_Get(23);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << c.burst << c.level << c.slowClock);
    g_GameSetup.data.rulesWord = c.level;
    g_AD.period = c.slowClock ? 3 : 1;  // overtime: 21 ticks a second
    player->object->action = c.action;
    player->object->userBurst = c.burst;
    player->fourFrameCounter = 0;
    LINECHG_SetEnergy(player, 3000);
    const uint32_t before = g_AIRandomState;
    LINECHG_DrainEnergy(player);
    EXPECT_EQ(player->energy, 3000 - c.drain);
    EXPECT_EQ(g_AIRandomState, before) << "the fourth frame drains without a draw";
  }
}

// Between the fourth frames the drain needs one draw below the drain chance.
TEST_F(Energy, BetweenFourthFramesOneDrawDecides) {
  g_GameSetup.data.sliders[0] = 7u << 8;  // Fatigue 7: 21 percent
  SLIDERS_Apply(g_GameSetup.data.sliders);
  Skater* player = SKATER_Get(3);
  player->object->action = 3;
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    g_AIRandomState = seed;
    player->fourFrameCounter = 2;
    LINECHG_SetEnergy(player, 3000);
    const int r = peek(1)[0];
    const uint32_t afterOneDraw = stateAfter(1);
    LINECHG_DrainEnergy(player);
    EXPECT_EQ(player->energy, r < 21 ? 2994 : 3000) << seed;
    EXPECT_EQ(g_AIRandomState, afterOneDraw) << seed;
  }
}

TEST_F(Energy, GoaliesAndTeamsWithoutLineChangesDoNotDrain) {
  for (int handle : {18, 19, 38, 39}) {
    Skater* goalie = SKATER_Get(handle);
    goalie->object->action = 3;
    LINECHG_DrainEnergy(goalie);
    EXPECT_EQ(goalie->energy, 4096) << handle;
  }
  Skater* player = SKATER_Get(2);
  player->object->action = 3;
  player->fourFrameCounter = 0;
  setLineChange(0, 0);
  LINECHG_DrainEnergy(player);
  EXPECT_EQ(player->energy, 4096);
  LINECHG_SetSwitches(true, false);
  setLineChange(0, 2);
  LINECHG_DrainEnergy(player);
  EXPECT_EQ(player->energy, 4096) << "fatigue switched off";
}

// Tiredness: D = frames on ice x 0.00083333335 x factor / period, the factor
// 4, 2, 1.3333334 or 1 for 5, 10, 15 or other ticks a second.
TEST_F(Energy, TirednessChanceByFramesPeriodAndClockSpeed) {
  struct Case {
    uint32_t clockSpeed;
    int period;
    int frames;
    int chance;
  };
  const Case cases[] = {
      {0, 1, 1499, 0},  {0, 1, 1500, 10}, {0, 1, 3000, 20}, {0, 1, 4500, 30},  {0, 2, 4500, 10},
      {5, 1, 3000, 10}, {10, 1, 4490, 0}, {10, 1, 4510, 10}, {15, 1, 6000, 10}, {0, 0, 100000, 0},
  };
  Skater* player = SKATER_Get(1);
  for (const Case& c : cases) {
    g_GameSetup.data.rulesWord = c.clockSpeed << 2;
    g_AD.period = static_cast<int16_t>(c.period);
    player->framesOnIce = c.frames;
    EXPECT_EQ(LINECHG_TirednessChance(player), c.chance) << c.clockSpeed << " " << c.period << " " << c.frames;
  }
}

}  // namespace
