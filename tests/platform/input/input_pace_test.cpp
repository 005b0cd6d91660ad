/*
 * Tests how sampled controller frames are queued and handed out at a steady pace. The InputRing
 * tests drive a CInputRing directly, passing tick numbers by hand, so their results do not depend
 * on real time. The InputPace tests go through the global pacing object, where an input thread
 * fills the ring and the caller empties it. In both, a sampler callback writes a frame, and
 * NextFrame or nextFrame returns 1 once a frame waits and its tick is due.
 */
#include "platform/input/input_pace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "host/audio/audio_clock.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/timer.h"

namespace {

int samplerCalls = 0;
uint8_t nextFlags = 0;

// Puts the running call number in byte 0, so a test can tell which sample it was handed and how
// often the sampler ran. The last byte is written as well, which uses the frame's full length.
void countingSampler(uint8_t* frame, int live) {
  ++samplerCalls;
  frame[0] = static_cast<uint8_t>(samplerCalls);
  frame[INPUT_FRAME_FLAGS] = nextFlags;
  frame[INPUT_FRAME_BYTES - 1] = static_cast<uint8_t>(live);
}

class InputRing : public ::testing::Test {
 protected:
  void SetUp() override {
    samplerCalls = 0;
    nextFlags = 0;
    ring.Start();
  }

  // The flags apply to this batch only, since the next call sets them again. The stamp goes up
  // once per attempt, even when a full ring skips the sampler.
  void sample(int count = 1, uint8_t flags = 0) {
    nextFlags = flags;
    for (int i = 0; i < count; ++i) ring.Sample(countingSampler, stamp++);
  }

  // Hands out frames while the test's clock runs from tick first to last,
  // keeping the ring fed; the ticks of the hand-outs.
  std::vector<uint32_t> handOutTicks(uint32_t first, uint32_t last) {
    std::vector<uint32_t> ticks;
    uint8_t frame[INPUT_FRAME_BYTES];
    for (uint32_t now = first; now <= last; ++now) {
      // Topping up before each tick means that a tick without a hand-out comes from the pacing,
      // not from an empty ring. The ring holds one frame fewer than INPUT_RING_FRAMES.
      if (ring.Waiting() < INPUT_RING_FRAMES - 1) sample();
      if (ring.NextFrame(frame, now)) ticks.push_back(now);
    }
    return ticks;
  }

  CInputRing ring;
  int32_t stamp = 5000;
};

TEST_F(InputRing, SettlesEveryTwoTicksForTenFramesThenHandsOutEveryThree) {
  // The first frame goes out at once, ten steps of two ticks lead to 20, and from there the step
  // is three.
  std::vector<uint32_t> expected = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 23, 26, 29, 32};
  EXPECT_EQ(handOutTicks(0, 33), expected);
}

TEST_F(InputRing, AStallOfMoreThanASecondRestartsAtNowPlusTwo) {
  handOutTicks(0, 20);  // settled; the next step is due at tick 23
  ASSERT_EQ(ring.DueTick(), 23u);
  // First row: due at 23 and read at 143, exactly 120 late, so the due tick just advances by three
  // to 26. Second row: read at 147, 121 late, so the schedule is abandoned and the next step is
  // due at 149.
  struct Row {
    uint32_t now;
    uint32_t due;
  };
  // At most 120 ticks late the pacing catches up; later it restarts.
  for (Row row : {Row{23 + 120, 26}, Row{26 + 121, 26 + 121 + 2}}) {
    uint8_t frame[INPUT_FRAME_BYTES];
    sample();
    ASSERT_EQ(ring.NextFrame(frame, row.now), 1) << row.now;
    EXPECT_EQ(ring.DueTick(), row.due) << row.now;
  }
}

// Unpaced, every waiting frame is handed out at once, whatever the tick, and
// in order; paced again, the due tick holds as before.
TEST_F(InputRing, UnpacedEveryWaitingFrameIsHandedOutAtOnce) {
  ring.SetUnpaced(true);
  sample(5);
  uint8_t frame[INPUT_FRAME_BYTES];
  for (int expected = 1; expected <= 5; ++expected) {
    ASSERT_EQ(ring.NextFrame(frame, 0), 1) << expected;
    EXPECT_EQ(frame[0], expected);
  }
  EXPECT_EQ(ring.NextFrame(frame, 0), 0) << "none waits";
  ring.SetUnpaced(false);
  sample(2);
  // The unpaced hand-outs have not pushed the due tick past 0, so the first paced frame is
  // available immediately.
  EXPECT_EQ(ring.NextFrame(frame, 0), 1);
  EXPECT_EQ(ring.NextFrame(frame, 0), 0) << "paced again, the next step is due two ticks on";
  EXPECT_EQ(ring.NextFrame(frame, 2), 1);
}

TEST_F(InputRing, EarlyCommandFreeFramesAreDroppedWhileSettlingKeepingTheNewest) {
  uint8_t frame[INPUT_FRAME_BYTES];
  sample();
  ASSERT_EQ(ring.NextFrame(frame, 0), 1);  // due again at tick 2
  sample(3);
  EXPECT_EQ(ring.NextFrame(frame, 1), 0);
  EXPECT_EQ(ring.Waiting(), 1) << "the newest frame stays";
  sample(1, 0x02);
  sample(1);
  // The queue is now plain, command, plain. The early call drops the first and stops at the
  // second, so a command is never lost to a newer frame.
  EXPECT_EQ(ring.NextFrame(frame, 1), 0);
  EXPECT_EQ(ring.Waiting(), 2) << "dropping stops at a frame with a command";
  ASSERT_EQ(ring.NextFrame(frame, 2), 1);
  EXPECT_EQ(frame[INPUT_FRAME_FLAGS], 0x02);
}

TEST_F(InputRing, FramesWithCommandsAfterTheControllersHeadAreKeptWhileSettling) {
  uint8_t frame[INPUT_FRAME_BYTES];
  sample();
  ASSERT_EQ(ring.NextFrame(frame, 0), 1);
  // The chained flag counts as a command: with this frame at the head nothing is dropped, not even
  // while a newer one waits behind it.
  sample(1, INPUT_FRAME_CHAINED);
  sample(1);
  EXPECT_EQ(ring.NextFrame(frame, 1), 0);
  EXPECT_EQ(ring.Waiting(), 2);
  ASSERT_EQ(ring.NextFrame(frame, 2), 1);
  EXPECT_EQ(frame[INPUT_FRAME_FLAGS], INPUT_FRAME_CHAINED);
}

TEST_F(InputRing, OnceSettledEarlyFramesWait) {
  handOutTicks(0, 20);
  uint8_t frame[INPUT_FRAME_BYTES];
  // Far more than 120 ticks late, so the pacing restarts two ticks on. Frames still wait
  // afterwards, so the restart does not bring back the dropping.
  ASSERT_EQ(ring.NextFrame(frame, 1000), 1);  // due again at tick 1002
  sample(2);
  int waiting = ring.Waiting();
  // With a single frame waiting, a wrongly dropped one could not be told from the newest being
  // kept.
  ASSERT_GE(waiting, 2);
  EXPECT_EQ(ring.NextFrame(frame, 1001), 0);
  EXPECT_EQ(ring.Waiting(), waiting);
}

TEST_F(InputRing, AFullRingSkipsSampling) {
  // More than the ring holds. The surplus attempts do not reach the sampler at all, so the call
  // count stops with the ring.
  sample(10);
  EXPECT_EQ(ring.Waiting(), INPUT_RING_FRAMES - 1);
  EXPECT_EQ(samplerCalls, INPUT_RING_FRAMES - 1);
  uint8_t frame[INPUT_FRAME_BYTES];
  ASSERT_EQ(ring.NextFrame(frame, 0), 1);
  EXPECT_EQ(frame[0], 1) << "frames come out in the order sampled";
  sample();
  EXPECT_EQ(samplerCalls, INPUT_RING_FRAMES);
}

TEST_F(InputRing, TheFrameTimeIsTheNewestSamplesStamp) {
  sample(3);
  uint8_t frame[INPUT_FRAME_BYTES];
  ASSERT_EQ(ring.NextFrame(frame, 0), 1);
  // The three stamps are 5000 to 5002. The time reported is that of the last sample, not of the
  // frame just handed out.
  EXPECT_EQ(ring.FrameTime(), 5002);
}

TEST_F(InputRing, AStoppedRingStillReadsTheControllersButKeepsNoFrame) {
  sample(2);
  ring.Stop();
  EXPECT_EQ(ring.Waiting(), 0);
  sample();
  // Two calls before the stop and one after it.
  EXPECT_EQ(samplerCalls, 3);
  EXPECT_EQ(ring.Waiting(), 0);
  uint8_t frame[INPUT_FRAME_BYTES];
  EXPECT_EQ(ring.NextFrame(frame, 0), 0);
}

struct IntervalRow {
  float speed;
  int interval;
};

TEST(InputPace, TheSamplingIntervalFollowsTheSpeedAndIgnoresSpeedsOfZeroOrLess) {
  // The order matters: a speed of 0 or -1 leaves the interval as it was, so those rows repeat the
  // 66 set by 0.5. Fractions are cut off, and the result does not go below 1.
  const IntervalRow rows[] = {{1.0f, 33}, {2.0f, 16}, {0.5f, 66}, {0.0f, 66}, {-1.0f, 66}, {1000.0f, 1}};
  for (const IntervalRow& row : rows) {
    INPUTPACE_setinterval(row.speed);
    EXPECT_EQ(INPUTPACE_getinterval(), row.interval) << row.speed;
  }
}

// Touches nothing but the frame it is given, so it can run on the input thread without sharing
// counters with the test.
void markingSampler(uint8_t* frame, int) { frame[INPUT_FRAME_FLAGS] = 0x01; }

TEST(InputPace, TheInputThreadFillsTheRingThatTheStepsEmpty) {
  TIMER_init(120);
  INPUTPACE_install();
  INPUTPACE_setsampler(markingSampler);
  INPUTPACE_setinterval(10.0f);
  EXPECT_TRUE(INPUTPACE_isstopped());
  g_InputPace.start();
  // Starting a second time must be harmless.
  g_InputPace.start();
  EXPECT_FALSE(INPUTPACE_isstopped());
  int frames = 0;
  uint8_t frame[INPUT_FRAME_BYTES] = {};
  // A deadline makes a stuck input thread fail the count below instead of hanging the test.
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (frames < 5 && std::chrono::steady_clock::now() < limit) {
    if (g_InputPace.nextFrame(frame)) {
      ++frames;
      EXPECT_EQ(frame[INPUT_FRAME_FLAGS], 0x01);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(frames, 5);
  // Unpaced, a frame is sampled on the caller's thread whenever none waits,
  // and each is a 25 ms step of the audio clock, which moves by nothing else.
  INPUTPACE_setunpaced(true);
  EXPECT_TRUE(host::audioClockStepped());
  const int64_t clockBefore = host::audioClockUs();
  // Three times the ring's size is more than could have been queued beforehand, so most of these
  // frames have to be sampled on demand.
  for (int i = 0; i < 3 * INPUT_RING_FRAMES; ++i) {
    ASSERT_EQ(g_InputPace.nextFrame(frame), 1) << i;
    EXPECT_EQ(frame[INPUT_FRAME_FLAGS], 0x01);
  }
  EXPECT_EQ(host::audioClockUs() - clockBefore, 3 * INPUT_RING_FRAMES * 25000);
  g_InputPace.stop();
  EXPECT_TRUE(INPUTPACE_isstopped());
  INPUTPACE_reset();
  EXPECT_FALSE(INPUTPACE_isunpaced()) << "a reset paces again";
  EXPECT_FALSE(host::audioClockStepped()) << "and the audio clock runs again";
  g_InputPace.start();
  runexithandlers();
  g_InputPace.stop();  // the next test in this process starts from a stopped pacing
}

}  // namespace
