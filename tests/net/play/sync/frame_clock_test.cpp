// The frame clock on a time base the test moves: ticks counted by the tick
// pass, frames handed out, the lag average.
#include <gtest/gtest.h>

#include <vector>

#include "net/play/sync/frame_clock.h"

namespace {

struct ClockTestTime {
  int64_t now = 0;
  static int64_t read(void* context) { return static_cast<ClockTestTime*>(context)->now; }
};

struct ClockTestCalls {
  std::vector<int> ticks;
  static void record(void* context, int ticks, int same) {
    EXPECT_EQ(ticks, same);
    static_cast<ClockTestCalls*>(context)->ticks.push_back(ticks);
  }
};

class FrameClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const NetClockTime base{ClockTestTime::read, &time, 3000};
    ASSERT_TRUE(NetFrameClock::Create(30, 30, ClockTestCalls::record, &calls, &base, false));
    clock = NetFrameClock::Instance();
  }
  void TearDown() override { NetFrameClock::Destroy(); }
  void queueFrames(int n) {
    uint8_t frame[NETFRAME_BYTES] = {NETFRAME_FULL_BYTES};
    for (int i = 0; i < n; ++i) ASSERT_TRUE(clock->Enqueue(frame, NETFRAME_BYTES));
  }

  ClockTestTime time;
  ClockTestCalls calls;
  NetFrameClock* clock = nullptr;
};

}  // namespace

TEST_F(FrameClockTest, FramesToRunFollowsTheQueueWithThresholdZero) {
  const struct {
    int queued;
    int frames;
  } rows[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 3}, {7, 4}, {20, 4}};
  for (const auto& row : rows) {
    NetFrameClock::Destroy();
    SetUp();
    queueFrames(row.queued);
    EXPECT_EQ(clock->FramesToRun(), row.frames) << row.queued << " queued";
  }
}

TEST_F(FrameClockTest, NothingRunsUntilTheQueueHasReachedTheThreshold) {
  clock->SetThreshold(3);
  queueFrames(2);
  EXPECT_EQ(clock->FramesToRun(), 0);
  queueFrames(1);
  EXPECT_EQ(clock->FramesToRun(), 1);
  uint8_t out[NETFRAME_BYTES];
  ASSERT_EQ(clock->NextFrame(out), 1);
  ASSERT_EQ(clock->NextFrame(out), 1);
  // Started: below the threshold it still runs one a pass.
  EXPECT_EQ(clock->FramesToRun(), 1);
  EXPECT_EQ(clock->FramesRun(), 2);
}

TEST_F(FrameClockTest, TickPassCountsEveryPeriodPassedAndAdvanceHandsThemOut) {
  // 3000 a second: a tick every 100 units.
  time.now = 99;
  EXPECT_EQ(clock->TickPass(), 0);
  EXPECT_EQ(clock->Ticks(), 0);
  time.now = 100;
  clock->TickPass();
  EXPECT_EQ(clock->Ticks(), 1);
  time.now = 450;
  EXPECT_EQ(clock->TickPass(), 16);  // 50 units to the tick at 500
  EXPECT_EQ(clock->Ticks(), 4);
  EXPECT_EQ(clock->LastTickTime(), 400);
  clock->Advance();
  clock->Advance();
  clock->AddTicks(2);
  clock->Advance();
  EXPECT_EQ(calls.ticks, (std::vector<int>{4, 2}));
}

TEST_F(FrameClockTest, TheLagAverageKeepsTheSignOfItsSamples) {
  // The samples are (ticks handed out - frames run) rem 15: -16 gives -1.
  for (int i = 0; i < 16; ++i) clock->CountFrame();
  for (int i = 0; i < 14; ++i) clock->UpdateLagAverage();
  EXPECT_EQ(clock->LagAverage(), 0);
  // From the fifteenth sample on: the mean, at least 0.
  clock->UpdateLagAverage();
  EXPECT_EQ(clock->LagAverage(), 0);
  clock->AddTicks(16 + 14 + 15);  // 45 - 16 = 29: rem 15 is 14
  clock->Advance();
  for (int i = 0; i < 15; ++i) clock->UpdateLagAverage();
  // 15 samples of -1 and 15 of 14 over the full ring: 195 / 30.
  EXPECT_EQ(clock->LagAverage(), 6);
  for (int i = 0; i < 15; ++i) clock->UpdateLagAverage();
  EXPECT_EQ(clock->LagAverage(), 14);
}

TEST_F(FrameClockTest, TheSimulationStandsBehindTheLastTickByTheFramesNotRun) {
  time.now = 1000;
  clock->TickPass();
  ASSERT_EQ(clock->Ticks(), 10);
  clock->Advance();
  for (int i = 0; i < 7; ++i) clock->CountFrame();
  // 10 ticks, 7 run, no average yet: three periods before the last tick.
  EXPECT_EQ(clock->UpdateLagAverage(), 1000 - 3 * 100);
}

TEST_F(FrameClockTest, CountBacklogCountsAndEmptiesTheQueues) {
  queueFrames(5);
  clock->CountBacklog();
  EXPECT_EQ(clock->FramesRun(), 5);
  EXPECT_EQ(clock->Queued(), 0);
  EXPECT_TRUE(clock->HasRoom(30));
  EXPECT_FALSE(clock->HasRoom(31));
}

TEST(FrameClockThread, OneClockAtATimeAndItsThreadTicksAndStops) {
  ASSERT_TRUE(NetFrameClock::Create(4, 4, nullptr, nullptr));
  EXPECT_FALSE(NetFrameClock::Create(4, 4, nullptr, nullptr));
  NetFrameClock* clock = NetFrameClock::Instance();
  const int64_t start = clock->Now();
  while (clock->Ticks() < 2 && clock->Now() - start < 5 * 1000000) SLEEP_ms(5);
  EXPECT_GE(clock->Ticks(), 2);
  NetFrameClock::Destroy();
  EXPECT_EQ(NetFrameClock::Instance(), nullptr);
}
