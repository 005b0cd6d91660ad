#include "platform/runtime/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "captured_errors.h"
#include "fake_tick_source.h"
#include "platform/runtime/synctask.h"

namespace {

// Fired-call times from index first on: the gaps between them in milliseconds.
std::vector<uint32_t> gapsFrom(const std::vector<uint32_t>& fired, size_t first) {
  std::vector<uint32_t> gaps;
  for (size_t i = first + 1; i < fired.size(); ++i) gaps.push_back(fired[i] - fired[i - 1]);
  return gaps;
}

TEST(Timer, FrequenciesAndStartFailures) {
  struct Case {
    const char* name;
    int requested;
    bool hasTimer;
    unsigned beginError;
    bool refuseArming;
    int running;
    const char* report;
  };
  const Case cases[] = {
      {"default", 0, true, 0, false, 100, ""},
      {"game rate", 120, true, 0, false, 120, ""},
      {"too fast to count", 20000, true, 0, false, 100, "TIMER_init - BAD TIMER FREQUENCY SPECIFIED 20000\n"},
      {"under a millisecond", 5000, true, 0, false, 0,
       "TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n"},
      {"no timer", 120, false, 0, false, 0, "TIMER_init - MULTIMEDIA TIMER NOT FOUND.\n"},
      {"service fails", 120, true, 0x5, false, 0, "TIMER_init - FAILED TO INITIALIZE MULTIMEDIA TIMER : 0x5.\n"},
      {"no tick ever comes", 120, true, 0, true, 0,
       "TIMER_init - FAILED TO INITIALIZE WINDOWS MULTIMEDIA TIMER, TRY RE-RUNNING.\n"},
  };
  for (const Case& c : cases) {
    FakeTickSource source;
    source.hasTimer = c.hasTimer;
    source.beginError = c.beginError;
    source.refuseArming = c.refuseArming;
    captureErrors();
    EXPECT_EQ(TIMER_init(c.requested), c.running) << c.name;
    EXPECT_EQ(TIMER_getfrequency(), c.running) << c.name;
    EXPECT_EQ(capturedErrors(), c.report) << c.name;
  }
}

TEST(Timer, HundredTwentyTicksTakeOneSecondInEightAndNineMillisecondSteps) {
  FakeTickSource source;
  ASSERT_EQ(TIMER_init(120), 120);
  size_t first = source.fired.size();
  uint32_t ticksBefore = TIMER_getticks();
  for (int i = 0; i <= 120; ++i) source.tickOnce();
  EXPECT_EQ(TIMER_getticks() - ticksBefore, 121u);
  std::vector<uint32_t> gaps = gapsFrom(source.fired, first);
  ASSERT_EQ(gaps.size(), 120u);
  uint32_t total = 0;
  for (uint32_t gap : gaps) {
    EXPECT_TRUE(gap == 8 || gap == 9) << gap;
    total += gap;
  }
  EXPECT_EQ(total, 1000u);
}

TEST(Timer, StallsResynchroniseOrCatchUp) {
  struct Case {
    uint32_t stallMs;
    // Ticks that follow 1 ms apart after the late one.
    int catchUpTicks;
  };
  // Half a second behind: the missing ticks come 1 ms apart until the due time.
  // More than a second behind: the tick restarts from now, no burst.
  const Case cases[] = {{500, 67}, {3000, 1}};
  for (const Case& c : cases) {
    FakeTickSource source;
    ASSERT_EQ(TIMER_init(120), 120);
    for (int i = 0; i < 10; ++i) source.tickOnce();
    source.stall(c.stallMs);
    size_t late = source.fired.size();
    for (int i = 0; i < 100; ++i) source.tickOnce();
    std::vector<uint32_t> gaps = gapsFrom(source.fired, late);
    int quick = 0;
    while (quick < static_cast<int>(gaps.size()) && gaps[quick] == 1) ++quick;
    EXPECT_EQ(quick, c.catchUpTicks) << c.stallMs;
    // Then the normal cadence; its first gap may be 7 ms, as the quick tick
    // came on its due time rather than the usual millisecond before it.
    ASSERT_LT(quick, static_cast<int>(gaps.size()));
    EXPECT_TRUE(gaps[quick] >= 7 && gaps[quick] <= 9) << c.stallMs << ": " << gaps[quick];
    for (size_t i = quick + 1; i < gaps.size(); ++i)
      EXPECT_TRUE(gaps[i] == 8 || gaps[i] == 9) << c.stallMs << " gap " << i << ": " << gaps[i];
  }
}

TEST(Timer, InitResetsTheTicksButNeverTheTaskClock) {
  FakeTickSource source;
  ASSERT_EQ(TIMER_init(120), 120);
  for (int i = 0; i < 5; ++i) source.tickOnce();
  uint32_t taskClock = TIMER_gettaskclock();
  TIMER_stop();
  EXPECT_EQ(TIMER_getfrequency(), 0);
  uint32_t stoppedAt = TIMER_getticks();
  EXPECT_FALSE(source.fireNext());
  EXPECT_EQ(TIMER_getticks(), stoppedAt);
  ASSERT_EQ(TIMER_init(60), 60);
  EXPECT_LT(TIMER_getticks(), 3u);
  EXPECT_GT(TIMER_gettaskclock(), taskClock);
}

std::atomic<int> tickFunctionCalls{0};
void countTick() { ++tickFunctionCalls; }

TEST(Timer, TickFunctionsRunOnEveryTick) {
  FakeTickSource source;
  ASSERT_EQ(TIMER_init(120), 120);
  ASSERT_TRUE(TIMER_addtickfunction(countTick));
  for (int i = 0; i < 4; ++i) source.tickOnce();
  TIMER_removetickfunction(countTick);
  // Once the next tick is counted, the calls of the earlier ones are over.
  source.tickOnce();
  int calls = tickFunctionCalls;
  // Four ticks, and the start's own when its calls began after the registration.
  EXPECT_TRUE(calls == 4 || calls == 5) << calls;
  for (int i = 0; i < 3; ++i) source.tickOnce();
  EXPECT_EQ(tickFunctionCalls, calls);
}

FakeTickSource* drivingSource = nullptr;
// A periodic task that moves the fake clock on, as time passes while waiting.
int advanceClock(int, int) {
  drivingSource->tickOnce();
  return 0;
}

TEST(Timer, WaitsRunThePeriodicTasksUntilTheTicksHaveCome) {
  FakeTickSource source;
  drivingSource = &source;
  ASSERT_EQ(TIMER_init(120), 120);
  SYNCTASK_add(advanceClock, -1, 0);
  uint32_t start = TIMER_getticks();
  TIMER_waitticks(5);
  EXPECT_EQ(TIMER_getticks() - start, 5u);
  TIMER_setdeadline(3);
  EXPECT_FALSE(TIMER_deadlinepassed());
  EXPECT_EQ(TIMER_waitdeadline(), 0);
  EXPECT_TRUE(TIMER_deadlinepassed());
  SYNCTASK_remove(advanceClock);
}

TEST(Timer, WaitsReturnWhenTheTimerIsStopped) {
  TIMER_stop();
  TIMER_waitticks(10);
  TIMER_setdeadline(10);
  EXPECT_LT(TIMER_waitdeadline(), 0);
}

TEST(Timer, RealClockTicks) {
  ASSERT_EQ(TIMER_init(120), 120);
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (TIMER_getticks() < 3 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  EXPECT_GE(TIMER_getticks(), 3u);
  TIMER_stop();
  EXPECT_EQ(TIMER_getfrequency(), 0);
}

}  // namespace
