#include "cmn/ai/events/game_events.h"
#include "lines_fixture.h"

namespace {

// Four lines whose forwards and defence are rated line 0 best to line 3
// worst; every line's skaters are its own players (lines 0-2: forwards 0-8
// and defence 12-17; line 3: forwards 9-11 and the freshest pair).
class LineChoice : public LinesFixture {
 protected:
  void SetUp() override {
    LinesFixture::SetUp();
    uint8_t* bytes = lineBytes(0);
    for (int i = 0; i < 18; ++i) bytes[i] = static_cast<uint8_t>(i);
    for (int player = 0; player < 12; ++player) setRatings(player, 90 - 10 * (player / 3));
    for (int player = 12; player < 18; ++player) setRatings(player, 50);
    MATCH_GetCoach(0).score = 2;  // leading
  }
  static void setLineEnergy(int line, int32_t energy) {
    for (int slot = 1; slot <= 5; ++slot) LINECHG_SetEnergy(SKATER_Get(LINECHG_LineSlot(0, line, slot)), energy);
  }
};

// Leading with every line fresh: weights 40, 30, 20, 10 by rating place, the
// pick the clock's seconds modulo 100.
TEST_F(LineChoice, ClockSecondsModuloTheWeightSumPickTheLine) {
  const struct {
    int seconds, line;
  } cases[] = {{700, 0}, {739, 0}, {740, 1}, {769, 1}, {770, 2}, {789, 2}, {790, 3}, {799, 3}, {1001, 0}};
  for (const auto& c : cases) {
    CLOCK_SetSeconds(c.seconds);
    EXPECT_EQ(LINECHG_SelectLine(0), c.line) << c.seconds;
  }
}

// Weights by score row, less the fatigue penalty of each line's energy:
// ((4096 - E) x 0.00091240875)^2 x 50 truncated from 3000 up, else 50. Line 1
// at 3000 loses about 50 (its weight drops to 0), line 2 at 3596 loses 10.
TEST_F(LineChoice, TheScoreRowAndFatigueSetTheWeights) {
  LINECHG_BuildLines(0);
  setLineEnergy(1, 3000);
  setLineEnergy(2, 3596);
  struct Case {
    int seconds, line;
  };
  // Trailing: 50, 0, 0, 5 (sum 55), in weight order lines 0, 3: 0-49 line 0, 50-54 line 3.
  MATCH_GetCoach(0).score = 0;
  MATCH_GetCoach(1).score = 1;
  for (const Case& c : {Case{700, 0}, Case{709, 0}, Case{710, 3}, Case{714, 3}, Case{715, 0}}) {
    CLOCK_SetSeconds(c.seconds);
    EXPECT_EQ(LINECHG_SelectLine(0), c.line) << "trailing " << c.seconds;
  }
  // Tied: 40, 0, 5, 10 (sum 55), in weight order lines 0, 3, 2: 0-39, 40-49, 50-54.
  MATCH_GetCoach(1).score = 0;
  for (const Case& c : {Case{715, 0}, Case{754, 0}, Case{700, 3}, Case{709, 3}, Case{710, 2}, Case{714, 2}}) {
    CLOCK_SetSeconds(c.seconds);
    EXPECT_EQ(LINECHG_SelectLine(0), c.line) << "tied " << c.seconds;
  }
}

TEST_F(LineChoice, WithEveryWeightZeroTheFreshestLineGoesOn) {
  LINECHG_BuildLines(0);
  const int32_t energy[4] = {2000, 2500, 2900, 2400};
  for (int line = 0; line < 4; ++line) setLineEnergy(line, energy[line]);
  for (int seconds : {700, 713, 1001}) {
    CLOCK_SetSeconds(seconds);
    EXPECT_EQ(LINECHG_SelectLine(0), 2);
  }
}

TEST_F(LineChoice, UnevenStrengthsTakeTheFresherOfTheFirstTwoLines) {
  uint8_t* bytes = lineBytes(0);
  const uint8_t units[][2] = {{18, 0}, {19, 1}, {20, 2}, {21, 12}, {22, 13}, {23, 3}, {24, 4}, {25, 5}, {26, 14}, {27, 15}};
  for (const auto& unit : units) bytes[unit[0]] = unit[1];
  setOnIce(5, 4);
  EXPECT_EQ(LINECHG_SelectLine(0), 0);
  LINECHG_BuildLines(0);
  setLineEnergy(0, 3000);
  EXPECT_EQ(LINECHG_SelectLine(0), 1);
}

TEST_F(LineChoice, TheHeroLineGoesOnInHeroModeWhileFresh) {
  uint8_t* bytes = lineBytes(0);
  for (int i = 59; i <= 63; ++i) bytes[i] = static_cast<uint8_t>(i - 59);
  MATCH_GetCoach(0).heroMode = true;
  EXPECT_EQ(LINECHG_SelectLine(0), LINECHG_HERO_LINE);
  LINECHG_BuildLines(0);
  for (int slot = 1; slot <= 5; ++slot) LINECHG_SetEnergy(SKATER_Get(LINECHG_LineSlot(0, 4, slot)), 3300);
  EXPECT_NE(LINECHG_SelectLine(0), LINECHG_HERO_LINE) << "3300 is not enough";
}

TEST_F(LineChoice, TheStartingLineWhenChoiceIsOffOrAtThePeriodStart) {
  setStartingLine(0, 2);
  LINECHG_SetSwitches(false, true);
  EXPECT_EQ(LINECHG_SelectLine(0), 2);
  LINECHG_SetSwitches(true, true);
  CLOCK_SetSeconds(1200);
  EXPECT_EQ(LINECHG_SelectLine(0), 2) << "the period is just starting";
  CLOCK_SetSeconds(1199);
  setLineChange(0, 0);
  EXPECT_EQ(LINECHG_SelectLine(0), 2) << "no line changes";
  setOnIce(4, 4);
  EXPECT_NE(LINECHG_SelectLine(0), 2) << "short-handed, the choice runs";
}

// A period that the run setting shortened begins with its starting line as
// well: the period-start test compares with the seconds the period began with.
TEST_F(LineChoice, AShortenedPeriodBeginsWithTheStartingLine) {
  EVENTS_Init();
  CLOCK_SetSeconds(10);
  const int chosen = LINECHG_SelectLine(0);  // mid-period at 0:10: the choice
  const int starting = (chosen + 1) % 4;
  setStartingLine(0, static_cast<uint32_t>(starting));
  CLOCK_SetPeriodLimit(10);
  g_AD.period = 0;
  GAMEFLOW_BeginPeriod();
  ASSERT_EQ(CLOCK_GetSeconds(), 10);
  EXPECT_EQ(LINECHG_SelectLine(0), starting) << "the period is just starting";
  CLOCK_SetSeconds(9);
  EXPECT_NE(LINECHG_SelectLine(0), starting);
  CLOCK_SetPeriodLimit(0);
  EVENTS_Shutdown();
}

}  // namespace
