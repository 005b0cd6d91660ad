#include "cmn/ai/actions/momentum.h"

#include <gtest/gtest.h>

#include "cmn/ai/coach.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/state/match_state.h"

namespace {

class Momentum : public ::testing::Test {
 protected:
  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    MATCH_ResetTeams();
    MOMENTUM_ResetAll();
  }
  void TearDown() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    MATCH_ResetTeams();
  }
  // Slider s in bits 2-5, threshold setting in bits 23-24, event base in bits 0-1.
  static void Rules(uint32_t slider, uint32_t threshold, uint32_t base = 2) {
    g_GameSetup.data.rulesWord = base | slider << 2 | threshold << 23;
  }
};

TEST_F(Momentum, TheSliderScalesEveryChange) {
  struct Row {
    uint32_t slider;
    int32_t start, delta, expected;
  };
  const Row rows[] = {
      {0, 100, 37, 137},   {5, 100, 37, 127},   // 15 x 37 / 20 = 27.75
      {15, 100, 37, 109},  {15, 100, -37, 91},  // 5 x -37 / 20 = -9.25 truncates to -9
      {10, 995, 50, 1000}, {10, 5, -50, 0},     {15, 0, 3, 0},  // 0.75 truncates to 0
  };
  for (const Row& row : rows) {
    Rules(row.slider, 0);
    g_AD.momentum[1] = row.start;
    MOMENTUM_Add(1, row.delta);
    EXPECT_EQ(MOMENTUM_Get(1), row.expected) << row.slider << " " << row.delta;
  }
  g_AD.momentum[0] = 5000;
  EXPECT_EQ(MOMENTUM_Get(0), 1000) << "reads clamp";
  g_AD.momentum[0] = -5;
  EXPECT_EQ(MOMENTUM_Get(0), 0);
}

TEST_F(Momentum, CrossingUpwardAddsTheBonusAndLiftsAnOpponentAbove) {
  Rules(0, 2);  // threshold 500
  g_AD.momentum[0] = 450;
  g_AD.momentum[1] = 600;
  MOMENTUM_Apply(0, 60);
  EXPECT_EQ(MOMENTUM_Get(0), 870);
  EXPECT_EQ(MOMENTUM_Get(1), 860);
  // Falling below the threshold halves it.
  MOMENTUM_Apply(1, -400);
  EXPECT_EQ(MOMENTUM_Get(1), 250);
  // An opponent at the threshold, not above it, keeps his value.
  g_AD.momentum[0] = 499;
  g_AD.momentum[1] = 500;
  MOMENTUM_Apply(0, 1);
  EXPECT_EQ(MOMENTUM_Get(0), 860);
  EXPECT_EQ(MOMENTUM_Get(1), 500);
}

TEST_F(Momentum, ThresholdSettingZeroIsNeverCrossed) {
  Rules(0, 0);
  g_AD.momentum[1] = 900;
  MOMENTUM_Apply(0, 5000);
  EXPECT_EQ(MOMENTUM_Get(0), 1000);
  EXPECT_EQ(MOMENTUM_Get(1), 900);
  for (int frame = 0; frame < 10; ++frame) MOMENTUM_Decay();
  EXPECT_EQ(MOMENTUM_Get(0), 1000);
}

TEST_F(Momentum, DecayTakesOneAFrameOnlyWithSliderZero) {
  Rules(0, 3);  // threshold 375
  g_AD.momentum[0] = 377;
  g_AD.momentum[1] = 374;
  MOMENTUM_Decay();
  EXPECT_EQ(MOMENTUM_Get(0), 376);
  EXPECT_EQ(MOMENTUM_Get(1), 374) << "below the threshold nothing decays";
  MOMENTUM_Decay();
  MOMENTUM_Decay();
  EXPECT_EQ(MOMENTUM_Get(0), 187) << "at 375 it steps below and is halved";
  Rules(1, 3);
  g_AD.momentum[0] = 900;
  MOMENTUM_Decay();
  EXPECT_EQ(MOMENTUM_Get(0), 900) << "19 x -1 / 20 truncates to 0";
  Rules(0, 3);
  AI_SetWhistle();
  MOMENTUM_Decay();
  EXPECT_EQ(MOMENTUM_Get(0), 900) << "not while play is stopped";
}

TEST_F(Momentum, EventsByTheTableBaseAndStrength) {
  Rules(0, 0, 0);  // event base 25, no threshold
  struct Row {
    int kind;
    int32_t team, other;
  };
  // Typed from the event table, each change plus the base of 25.
  const Row rows[] = {{1, 0, 325}, {12, 175, 25}, {15, 75, 0}, {17, 0, 0}, {8, 25, 75}};
  for (const Row& row : rows) {
    MOMENTUM_ResetAll();
    g_AD.momentum[0] = g_AD.momentum[1] = 0;
    AI_AddEventMomentum(row.kind, 1);
    EXPECT_EQ(MOMENTUM_Get(1), row.team) << row.kind;
    EXPECT_EQ(MOMENTUM_Get(0), row.other) << row.kind;
  }
  // Short-handed: the table's changes are halved, the base is not.
  MOMENTUM_ResetAll();
  MATCH_GetCoach(0).skatersOnIce = 4;
  AI_AddEventMomentum(13, 0);
  EXPECT_EQ(MOMENTUM_Get(0), 175);
  MATCH_GetCoach(0).skatersOnIce = 5;
  // While play is stopped only kinds 15 to 17 count.
  MOMENTUM_ResetAll();
  AI_SetWhistle();
  AI_AddEventMomentum(13, 0);
  EXPECT_EQ(MOMENTUM_Get(0), 0);
  AI_AddEventMomentum(15, 0);
  EXPECT_EQ(MOMENTUM_Get(0), 75);
  AI_ClearWhistle();
  AI_AddEventMomentum(18, 0);
  AI_AddEventMomentum(-1, 0);
  EXPECT_EQ(MOMENTUM_Get(0), 75) << "kinds outside the table do nothing";
}

// Every kind of the event table, typed from it, at even strength and short-handed,
// where the table's change is halved toward zero and the event base is not.
TEST_F(Momentum, EveryEventKindMovesBothTeamsByTheTable) {
  struct Row {
    int32_t team, other;
  };
  const Row table[MOMENTUM_EVENT_KINDS] = {
      {-125, 150}, {-125, 300}, {-125, 125}, {-125, 300}, {-125, 125}, {-125, 150},
      {-125, 150}, {-125, 300}, {0, 50},     {0, 125},    {0, 125},    {0, 150},
      {150, 0},    {300, 0},    {300, 0},    {50, -125},  {0, 50},     {-150, -150}};
  const int32_t start = 400;
  for (uint32_t baseSetting : {0u, 1u, 2u}) {
    const int32_t base = baseSetting == 0 ? 25 : baseSetting == 1 ? 10 : 0;
    for (int skaters : {5, 4}) {
      Rules(0, 0, baseSetting);  // slider 0: changes in full; no threshold
      MATCH_GetCoach(1).skatersOnIce = skaters;
      const int32_t divisor = skaters == 5 ? 1 : 2;
      for (int kind = 0; kind < MOMENTUM_EVENT_KINDS; ++kind) {
        g_AD.momentum[0] = g_AD.momentum[1] = start;
        AI_AddEventMomentum(kind, 1);
        // Integer division truncates toward zero: -125 / 2 is -62.
        EXPECT_EQ(MOMENTUM_Get(1), start + base + table[kind].team / divisor)
            << "kind " << kind << " base " << base << " skaters " << skaters;
        EXPECT_EQ(MOMENTUM_Get(0), start + base + table[kind].other / divisor)
            << "kind " << kind << " base " << base << " skaters " << skaters;
      }
    }
  }
  MATCH_GetCoach(1).skatersOnIce = 5;
  g_AD.momentum[0] = g_AD.momentum[1] = start;
  Rules(0, 0, 2);
  MATCH_GetCoach(0).skatersOnIce = 3;
  AI_AddEventMomentum(2, 0);
  EXPECT_EQ(MOMENTUM_Get(0), start - 62) << "a short-handed team's own loss is halved toward zero";
  EXPECT_EQ(MOMENTUM_Get(1), start + 62);
}

}  // namespace
