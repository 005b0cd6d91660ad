/*
 * Checks the game's clocks against worked numbers. The fixture initialises a timer, moves the
 * simulation clock on by one step and sets the step start to 1000, so a test can hand Update a
 * chosen millisecond time. What comes back is how far the interpolated clock has run ahead of the
 * simulation clock. The later tests cover marking, replays, the speed callback and the smaller
 * clock types on their own.
 */
#include "platform/runtime/game_timer.h"

#include <gtest/gtest.h>

#include "fake_tick_source.h"

namespace {

class GameTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    timer.Init();
    // A step has been simulated: the simulation clock is no longer just set.
    timer.simClock.Advance(CGameTimer::kUnitsPerStep);
    timer.stepStart = 1000;
  }

  int32_t catchUpAt(int32_t now) {
    timer.Update(now);
    return timer.interpolatedClock.Now() - timer.simClock.Now();
  }

  CGameTimer timer;
};

bool networkMode = false;
// The timer must pass 3 for the network rows of the table to get their higher limit.
bool onlineTest(int flags) { return networkMode && flags == 3; }

TEST_F(GameTimer, InitGivesTheRatesAndAStepOfThirtyThreeMilliseconds) {
  EXPECT_EQ(timer.stepLength, 33);
  EXPECT_EQ(timer.simClock.rateB, 9900);
  EXPECT_EQ(timer.simClock.rateA, 330);
  EXPECT_EQ(timer.frameClock.rateB, 120);
  EXPECT_EQ(timer.realTimeClock.rateA, 1000);
  EXPECT_EQ(timer.realTimeClock.rateB, 1000);
  EXPECT_FLOAT_EQ(timer.speed, 1.0f);
  timer.simClock.SetTime(9900);
  // 9900 units at 9900 per second scale to 1000 thousandths, and divided by the step of 330 they
  // make 30 steps.
  EXPECT_EQ(timer.simClock.Scale(1000), 1000);
  EXPECT_FLOAT_EQ(timer.simClock.Ratio(), 30.0f);
}

struct CatchUpRow {
  int32_t now;
  bool network;
  int32_t catchUp;
};

TEST_F(GameTimer, CatchUpFollowsRealTimeWithinItsLimits) {
  timer.SetOnlineTest(onlineTest);
  // The first 33 ms after the step start give nothing, then each millisecond gives 330 / 33 = 10
  // units. At 1050 that is (50 - 33) * 10 = 170. At 2000 the 9670 units are cut to 1320, or to
  // 3300 in network mode, and times before the step start give 0.
  const CatchUpRow rows[] = {
      {1050, false, 170},  {2000, false, 1320}, {2000, true, 3300}, {1033, false, 0},
      {1034, false, 10},   {1010, false, 0},    {990, false, 0},    {1165, true, 1320},
  };
  for (const CatchUpRow& row : rows) {
    networkMode = row.network;
    EXPECT_EQ(catchUpAt(row.now), row.catchUp) << row.now << (row.network ? " network" : "");
  }
  // The flag is a global and would carry over into later tests.
  networkMode = false;
}

TEST_F(GameTimer, TheInterpolatedClockNeverRunsBehindTheSimulationClock) {
  for (int32_t now = 900; now < 1300; ++now) ASSERT_GE(catchUpAt(now), 0) << now;
}

TEST_F(GameTimer, NoCatchUpRightAfterSetTimeOrWhileHeld) {
  timer.SetTime(5000);
  EXPECT_EQ(catchUpAt(1050), 0);
  // One advance ends the state of being just set, so the same time now gives the usual 170.
  timer.simClock.Advance(330);
  EXPECT_EQ(catchUpAt(1050), 170);
  timer.hold = 1;
  EXPECT_EQ(catchUpAt(1050), 0);
}

TEST_F(GameTimer, TheRealElapsedClockSurvivesAPauseOfMinutes) {
  timer.Update(0);
  // 600000 ms times 9900 is 5940000000, which does not fit in 32 bits, so a plain 32-bit product
  // would fail here.
  timer.Update(10 * 60 * 1000);
  EXPECT_EQ(timer.realElapsedClock.Now(), 10 * 60 * 9900);
  timer.Update(10 * 60 * 1000 + 100);
  EXPECT_EQ(timer.realElapsedClock.Now(), 10 * 60 * 9900 + 990);
}

TEST_F(GameTimer, MarkAndRestoreBracketAPlayback) {
  timer.SetTime(3300);
  timer.Mark();
  timer.simClock.Advance(990);
  timer.Restore();
  EXPECT_EQ(timer.simClock.Now(), 3300);
  EXPECT_EQ(timer.interpolatedClock.Now(), 3300);
  EXPECT_EQ(timer.markedTime, 0);
}

float lastSpeed = 0.0f;
void recordSpeed(float speed) { lastSpeed = speed; }

TEST_F(GameTimer, ReplaysMoveTheEffectsClockWithTheSimulationButNeverTheCameraClock) {
  EXPECT_EQ(timer.cameraClock.rateB, CGameTimer::kUnitsPerSecond);
  EXPECT_EQ(timer.effectsClock.rateA, CGameTimer::kUnitsPerStep);
  // SetUp advanced the simulation clock alone, so it stands at 330 while the camera and effects
  // clocks are still at 0.
  const int32_t sim = timer.simClock.Now();
  timer.AdvanceStep();
  EXPECT_EQ(timer.simClock.Now(), sim + 330);
  EXPECT_EQ(timer.cameraClock.Now(), 330);
  EXPECT_EQ(timer.effectsClock.Now(), 330);
  timer.Mark();
  timer.AdvanceStep();
  timer.Restore();
  EXPECT_EQ(timer.simClock.Now(), sim + 330);
  // Restore gives the effects clock the marked simulation time, 660, and not the 330 it showed
  // itself when the mark was set.
  EXPECT_EQ(timer.effectsClock.Now(), sim + 330);
  EXPECT_EQ(timer.cameraClock.Now(), 660) << "the cameras keep running through a replay";
  timer.SetTime(99);
  EXPECT_EQ(timer.effectsClock.Now(), 99);
  EXPECT_EQ(timer.cameraClock.Now(), 660);
  timer.ResetSimTimers();
  EXPECT_EQ(timer.cameraClock.Now(), 0);
  EXPECT_EQ(timer.effectsClock.Now(), 0);
}

TEST_F(GameTimer, ASpeedChangeReachesTheCallback) {
  timer.SetSpeedCallback(recordSpeed);
  timer.SetSpeed(2.0f);
  EXPECT_FLOAT_EQ(lastSpeed, 2.0f);
  EXPECT_FLOAT_EQ(timer.speed, 2.0f);
}

TEST(GameTimerBeforeInit, ResetSimTimersLeavesEverythingAsItWas) {
  CGameTimer timer;
  // Values other than zero make a write by the early reset visible.
  timer.markedTime = 7;
  timer.stepStart = 9;
  timer.ResetSimTimers();
  EXPECT_EQ(timer.stepLength, 0);
  EXPECT_EQ(timer.markedTime, 7);
  EXPECT_EQ(timer.stepStart, 9);
  timer.Init();
  EXPECT_EQ(timer.stepLength, 33);
  EXPECT_EQ(timer.markedTime, 0);
}

TEST(RealTimeClock, CountsMillisecondsFromItsBaseAndRatesOfZeroMeanAThousand) {
  FakeTickSource source;
  CRealTimeClock clock;
  clock.Start();
  clock.SetRate(0, 0);
  source.stall(1500);
  EXPECT_EQ(clock.Now(), 1500);
  EXPECT_EQ(clock.lastReading.load(), 1500);
  EXPECT_FLOAT_EQ(clock.Ratio(), 1.5f);
}

TEST(ElapsedTimer, RestartTakesTheClocksTime) {
  CValueClock clock;
  clock.SetRate(9900, 330);
  clock.Advance(660);
  CElapsedTimer elapsed(&clock);
  elapsed.Restart();
  EXPECT_EQ(elapsed.startTime, 660);
  EXPECT_EQ(elapsed.lastTime, 660);
}

}  // namespace
