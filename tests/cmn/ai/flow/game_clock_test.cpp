/*
 * Drives the match clock tick by tick and checks its pace, its events, the period lengths and the
 * values shown on screen. Most cases write the clock, the tie-break mode and the rules word
 * directly, then call CLOCK_Tick or read a value back. Cases about period length go through
 * GAMEFLOW_BeginPeriod, which advances the period and loads the seconds that the display, the
 * replay copy and the period-started check must agree on. A tick has an effect only while the
 * clock runs, so it has to be started before ticking.
 */
#include "cmn/ai/flow/game_clock.h"

#include "cmn/ai/skaters/skaters.h"
#include "flow_fixture.h"

namespace {

class GameClock : public FlowFixture {
 protected:
  // The speed is a four-bit field at bits 2 to 5 of the rules word. The value is not masked on the
  // way in, so anything above 15 would spill into the neighbouring rules.
  static void setClockSpeed(int speed) {
    g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~(15u << 2)) | (static_cast<uint32_t>(speed) << 2);
  }
  // A two-bit field at bits 25 and 26, so the type must be 0 to 3.
  static void setRefType(int type) {
    g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~(3u << 25)) | (static_cast<uint32_t>(type) << 25);
  }
  // Sets the clock in mid-period without beginning one, and starts it, since a stopped clock
  // ignores ticks.
  static void setClock(int period, int seconds, int ticks) {
    g_AD.period = static_cast<int16_t>(period);
    g_AD.secondsLeft = static_cast<int16_t>(seconds);
    g_AD.tickCountdown = static_cast<int16_t>(ticks);
    CLOCK_SetStopped(false);
  }
  // Ticks from the start of a second to the start of the next.
  static int ticksPerGameSecond() {
    int start = CLOCK_GetSeconds();
    int ticks = 0;
    while (CLOCK_GetSeconds() == start) {
      CLOCK_Tick();
      ++ticks;
    }
    start = CLOCK_GetSeconds();
    ticks = 0;
    while (CLOCK_GetSeconds() == start) {
      CLOCK_Tick();
      ++ticks;
    }
    return ticks;
  }
};

struct PaceCase {
  bool frozen;
  int period;
  int seconds;
  int skaters0;
  int skaters1;
  int clockSpeed;
  int ticksPerSecond;
};

TEST_F(GameClock, TicksPerSecondFollowsTheFirstRuleThatApplies) {
  // Speeds 0, 10 and 15 give 5, 15 and 20 ticks, which is the speed plus 5. A power play gives 21
  // and the last minute 29 in place of that. At 30 seconds of the third with 5 against 4, the
  // answer is 29, not 21.
  const PaceCase cases[] = {
      {true, 0, 600, 5, 5, 10, 1650},  {true, 2, 30, 5, 4, 10, 1650},  // the freeze beats every pace
      {false, 2, 59, 5, 5, 10, 29},    {false, 2, 60, 5, 5, 10, 15},   // last minute of the third
      {false, 3, 59, 5, 5, 10, 29},    {false, 3, 600, 5, 5, 10, 21},  // overtime
      {false, 255, 10, 5, 5, 10, 29},  {false, 0, 59, 5, 5, 10, 15},   // no last-minute pace before the third
      {false, 1, 600, 5, 4, 10, 21},   {false, 1, 600, 3, 4, 10, 21},  // power plays either way
      {false, 2, 30, 5, 4, 10, 29},    {false, 0, 600, 5, 5, 0, 5},    // last minute before power play
      {false, 0, 600, 5, 5, 15, 20},
  };
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << " seconds " << c.seconds << " speed " << c.clockSpeed);
    // Clears the freeze that an earlier row may have set; otherwise it would override the later
    // rows.
    CMatchCommands::Reset();
    if (c.frozen) CMatchCommands::SetClockFrozen(true);
    setClock(c.period, c.seconds, 0);
    MATCH_GetCoach(0).skatersOnIce = static_cast<uint8_t>(c.skaters0);
    MATCH_GetCoach(1).skatersOnIce = static_cast<uint8_t>(c.skaters1);
    setClockSpeed(c.clockSpeed);
    EXPECT_EQ(CLOCK_GetTicksPerSecond(), c.ticksPerSecond);
    // The slow pace starts at 21, just above the 20 ticks of the fastest ordinary setting tried
    // here.
    EXPECT_EQ(CLOCK_IsSlowPace(), c.ticksPerSecond >= 21);
  }
}

TEST_F(GameClock, AGameSecondLastsAsManyFramesAsThePaceSays) {
  setClockSpeed(0);
  setClock(0, 300, 0);
  EXPECT_EQ(ticksPerGameSecond(), 5);
  setClockSpeed(15);
  // The new speed counts from the next second, and the helper skips the one in progress, so the
  // clock needs no reset.
  EXPECT_EQ(ticksPerGameSecond(), 20);
  // With 50 seconds left in the third, the last-minute pace replaces the 20 ticks of speed 15.
  setClock(2, 50, 0);
  EXPECT_EQ(ticksPerGameSecond(), 29);
}

TEST_F(GameClock, APowerPlayChangesThePaceFromTheNextSecond) {
  setClockSpeed(10);
  setClock(0, 300, 3);
  MATCH_GetCoach(1).skatersOnIce = 4;
  for (int i = 0; i < 3; ++i) CLOCK_Tick();
  EXPECT_EQ(CLOCK_GetSeconds(), 300) << "the current second keeps its countdown";
  EXPECT_EQ(CLOCK_GetTicks(), 0);
  // The fourth tick opens second 299 and loads 20, one less than the 21 of a power play, because
  // the tick that changes the second counts as its first.
  CLOCK_Tick();
  EXPECT_EQ(CLOCK_GetSeconds(), 299);
  EXPECT_EQ(CLOCK_GetTicks(), 20);
}

TEST_F(GameClock, AnnouncesMinutesTheLastTwoMinutesAndSecondBoundaries) {
  setClockSpeed(0);
  setClock(1, 121, 0);
  CLOCK_Tick();  // 120: a minute, not yet under two minutes
  EXPECT_EQ(kinds(), (std::vector<int>{96}));
  recordedEvents().clear();
  // At speed 0 a second has five ticks, so the countdown was loaded with 4 and these four ticks
  // bring it to 0.
  for (int i = 0; i < 4; ++i) CLOCK_Tick();
  EXPECT_EQ(kinds(), (std::vector<int>{78})) << "the countdown reaching 0";
  recordedEvents().clear();
  CLOCK_Tick();  // 119
  ASSERT_EQ(kinds(), (std::vector<int>{23}));
  EXPECT_EQ(recordedEvents()[0].value(0), 1);
  EXPECT_EQ(recordedEvents()[0].value(1), 119);
}

TEST_F(GameClock, AtZeroEveryTickAnnouncesZeroUntilTheClockStops) {
  setClock(2, 0, 0);
  for (int i = 0; i < 3; ++i) CLOCK_Tick();
  // Each tick at zero sends the pair again and the seconds stay at 0, so a listener has to cope
  // with repeats.
  EXPECT_EQ(kinds(), (std::vector<int>{23, 78, 23, 78, 23, 78}));
  EXPECT_EQ(recordedEvents()[0].value(0), 2);
  EXPECT_EQ(recordedEvents()[0].value(1), 0);
  EXPECT_TRUE(CLOCK_IsZero());
  CLOCK_SetStopped(true);
  recordedEvents().clear();
  CLOCK_Tick();
  EXPECT_TRUE(recordedEvents().empty());
}

TEST_F(GameClock, TheSecondFractionCountsUpUnderRefTypeOneAndReadsZeroAtZeroTicks) {
  setClockSpeed(10);  // 15 ticks
  setClock(0, 300, 3);
  // Three of 15 ticks are left, which is 20 hundredths; counting up, the same moment reads 100 -
  // 20 = 80. At 0 ticks the answer is 0, where the subtraction would give 100.
  EXPECT_EQ(CLOCK_GetSecondFraction(), 20);
  EXPECT_EQ(CLOCK_GetTenths(), 2);
  setRefType(1);
  EXPECT_EQ(CLOCK_GetSecondFraction(), 80);
  g_AD.tickCountdown = 0;
  EXPECT_EQ(CLOCK_GetSecondFraction(), 0);
}

// The overtime length under each mode: 300 s only for the modes that play a
// short overtime (2, 3 and 4), 1200 s otherwise; every reader agrees.
TEST_F(GameClock, OneOvertimeLengthForThePeriodStartTheReplayCopyAndThePeriodStartedTest) {
  const int overtime[8] = {1200, 1200, 300, 300, 300, 1200, 1200, 1200};
  for (int mode = 0; mode < 8; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(CLOCK_PeriodLength(3, mode), overtime[mode]);
    for (int period = 0; period < 3; ++period) EXPECT_EQ(CLOCK_PeriodLength(period, mode), 1200);
    setTieBreak(mode);
    g_AD.period = 2;
    GAMEFLOW_BeginPeriod();
    EXPECT_EQ(g_AD.period, 3);
    EXPECT_EQ(CLOCK_GetSeconds(), overtime[mode]);
    EXPECT_FALSE(GAMEFLOW_HasPeriodStarted());
    ClockReplayRecord copy{};
    CLOCK_RecordReplay(&copy);
    EXPECT_EQ(copy.periodLength, overtime[mode]);
    CLOCK_SetStopped(false);
    // One tick more than the slowest unfrozen pace of 29, so at least one second is sure to pass.
    for (int i = 0; i < 30; ++i) CLOCK_Tick();
    EXPECT_TRUE(GAMEFLOW_HasPeriodStarted());
  }
}

// The run setting cuts every period, overtime included, to its limit; a
// limit at or above the rules' length changes nothing. Every reader of the
// period length sees the length the period began with.
TEST_F(GameClock, APeriodLimitCutsThePeriodLengthForEveryReader) {
  // A limit of 0 or below means no limit. Otherwise the shorter length wins: 600 leaves a
  // 300-second overtime alone, while 299 cuts it by one second.
  const struct {
    int limit, period, mode, length;
  } cases[] = {{0, 0, 0, 1200}, {10, 0, 0, 10}, {10, 3, 2, 10}, {600, 3, 2, 300}, {1200, 1, 0, 1200},
               {5000, 2, 0, 1200}, {-3, 1, 0, 1200}, {299, 3, 3, 299}, {300, 3, 4, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << " " << c.period << " " << c.mode);
    CLOCK_SetPeriodLimit(c.limit);
    setTieBreak(c.mode);
    // GAMEFLOW_BeginPeriod moves on to the next period, so the case starts one before the period
    // it wants.
    g_AD.period = static_cast<int16_t>(c.period - 1);
    GAMEFLOW_BeginPeriod();
    ASSERT_EQ(g_AD.period, c.period);
    EXPECT_EQ(CLOCK_GetPeriodLength(), c.length);
    EXPECT_EQ(CLOCK_GetSeconds(), c.length);
    EXPECT_FALSE(GAMEFLOW_HasPeriodStarted());
    ClockReplayRecord copy{};
    CLOCK_RecordReplay(&copy);
    EXPECT_EQ(copy.periodLength, c.length);
    // Elapsed time is the period length minus the seconds left. If a reader took 1200 for a period
    // limited to 10, it would show 19:50 here instead of 0:00.
    setRefType(1);
    EXPECT_EQ(CLOCK_GetMinutes(), 0) << "nothing has elapsed";
    EXPECT_EQ(CLOCK_GetShownSeconds(), 0);
    setRefType(0);
  }
  CLOCK_SetPeriodLimit(0);
}

// The display values: minutes and seconds of the minute, counted
// down, or up (elapsed time) under RefType 1.
TEST_F(GameClock, TheDisplayShowsMinutesAndSecondsLeftOrElapsed) {
  // Counting up, 725 seconds left in a 1200-second period is 475 elapsed, or 7:55; 59 left in a
  // 300-second overtime is 241, or 4:01. The last minute covers 60 down to 1 in any period, unlike
  // the pace, which changes at 59 and only from the third.
  const struct {
    int period, mode, seconds, refType;
    int minutes, shown;
    bool lastMinute;
  } cases[] = {{0, 0, 1200, 0, 20, 0, false}, {0, 0, 1200, 1, 0, 0, false},  {0, 0, 61, 0, 1, 1, false},
               {0, 0, 60, 0, 1, 0, true},      {0, 0, 1, 0, 0, 1, true},      {0, 0, 0, 0, 0, 0, false},
               {1, 0, 0, 1, 20, 0, false},     {1, 0, 725, 1, 7, 55, false},  {3, 2, 300, 1, 0, 0, false},
               {3, 2, 59, 1, 4, 1, true},      {3, 0, 59, 1, 19, 1, true},    {2, 0, 725, 2, 12, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.period << " " << c.mode << " " << c.seconds << " " << c.refType);
    setTieBreak(c.mode);
    setRefType(c.refType);
    setClock(c.period, c.seconds, 0);
    EXPECT_EQ(CLOCK_IsCountingUp(), c.refType == 1);
    EXPECT_EQ(CLOCK_GetMinutes(), c.minutes);
    EXPECT_EQ(CLOCK_GetShownSeconds(), c.shown);
    EXPECT_EQ(CLOCK_InLastMinute(), c.lastMinute);
    EXPECT_EQ(CLOCK_GetSeconds(), c.seconds) << "the seconds left stay the seconds left";
  }
}

TEST_F(GameClock, PeriodStartsCountPeriodsAndChangeEnds) {
  setTieBreak(0);
  g_AD.period = -1;
  g_AD.periodCount = -1;
  g_AD.endsFlag = 0;
  const int ends[] = {0, 1, 0, 1, 0};  // period 0 keeps the ends; 1, 2 and each overtime under mode 0 flip them
  for (int i = 0; i < 5; ++i) {
    GAMEFLOW_BeginPeriod();
    // The period number stays at 3 through repeated overtimes, while periodCount goes on to 4.
    EXPECT_EQ(g_AD.period, i < 3 ? i : 3);
    EXPECT_EQ(g_AD.periodCount, i);
    EXPECT_EQ(g_AD.endsFlag, ends[i]) << "period start " << i;
  }
  EXPECT_EQ(g_GameSetup.stats.overtimeReached, 1);
  setTieBreak(6);
  uint8_t before = g_AD.endsFlag;
  GAMEFLOW_BeginPeriod();
  EXPECT_EQ(g_AD.endsFlag, before) << "an overtime under a tie-break mode keeps the ends";
  EXPECT_EQ(countKind(14), 6);
}

TEST_F(GameClock, TheReplayScreenShowsElapsedTimeUnderRefTypeOne) {
  setClock(0, 1150, 0);
  ClockReplayRecord record{};
  CLOCK_RecordReplay(&record);
  CLOCK_PlaybackReplay(record);
  EXPECT_EQ(CLOCK_GetReplayMinutes(), 19);
  EXPECT_EQ(CLOCK_GetReplaySecondsOfMinute(), 10);
  setRefType(1);
  EXPECT_EQ(CLOCK_GetReplayMinutes(), 0);
  // The elapsed time is 1200 - 1150 = 50 seconds, yet the replay shows 51 at 0 ticks and 50 at 4.
  // The live display does not round this way.
  EXPECT_EQ(CLOCK_GetReplaySecondsOfMinute(), 51) << "rounded up while the ticks are 0";
  record.ticks = 4;
  CLOCK_PlaybackReplay(record);
  EXPECT_EQ(CLOCK_GetReplaySecondsOfMinute(), 50);
}

}  // namespace
