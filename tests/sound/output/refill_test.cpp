#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "fake_audio.h"
#include "sound/core/state.h"
#include "sound/output/output.h"
#include "sound_reload.h"

namespace {


constexpr uint32_t kFrames = 22048;
constexpr uint32_t kBytesPerFrame = 4;

// The library on the fake device with a control period, driven pass by pass
// against a play cursor the test moves. The test holds the library lock from
// the start, so the service thread waits and every pass is the test's own.
class Output : public ::testing::Test {
 protected:
  void start(float controlPeriodMs) {
    reloadSoundLibrary();
    SND_setoutputclock(fakeClock);
    ASSERT_EQ(SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size())), 0);
    SndConfig config;
    SND_getconfig(&config);
    config.settings.controlPeriodMs = controlPeriodMs;
    SND_setconfig(&config);
    ASSERT_EQ(SND_init(0), 0);
    SND_lock();
    buffer = audio.buffer;
    buffer->holdStill = false;
    buffer->isPlaying = true;
  }
  void TearDown() override {
    if (buffer) SND_unlock();
    SND_shutdown();
    SND_setoutputclock(nullptr);
  }

  // One refill with the play cursor at frame cursor, intervalMs after the last pass began.
  void pass(uint32_t cursor, uint32_t intervalMs = 10) {
    buffer->cursor = cursor * kBytesPerFrame;
    clockMs += intervalMs;
    SND_refill(clockMs - intervalMs);
  }
  uint32_t writeCursor() { return SND_outputstate().writeCursor; }

  std::vector<uint8_t> heap = std::vector<uint8_t>(0x5F000);
  FakeAudioSystem audio;
  FakeAudioBuffer* buffer = nullptr;
};

TEST_F(Output, TheBufferHoldsHalfASecondInWhole16FrameBlocks) {
  EXPECT_EQ(SND_bufferframes(44100), 22048u);
  EXPECT_EQ(SND_bufferframes(22050), 11024u);
  EXPECT_EQ(SND_bufferframes(48000), 24000u);
  start(-1);
  const SndOutputState state = SND_outputstate();
  EXPECT_EQ(state.bufferFrames, 22048u);
  EXPECT_EQ(state.halfWindow, 11024u);
  EXPECT_EQ(state.blockBytes, 4u);
  EXPECT_EQ(buffer->bytes(), 22048u * 4);
}

TEST_F(Output, TheFirstPassWritesTheLatencyPlus30MsAhead) {
  start(-1);
  pass(0);
  // (15 + 30) ms at 44,100 Hz is 1984 frames, a whole number of blocks.
  ASSERT_EQ(buffer->locked.size(), 1u);
  EXPECT_EQ(buffer->locked[0].offset, 0u);
  EXPECT_EQ(buffer->locked[0].count, 1984u * kBytesPerFrame);
  EXPECT_EQ(writeCursor(), 1984u);
  // The estimate is now the first window's 10 ms: 40 ms ahead of frame 500, in blocks.
  pass(500);
  EXPECT_EQ(writeCursor(), (500u + 1764) / 16 * 16);
  for (uint8_t byte : std::vector<uint8_t>(buffer->memory.begin(), buffer->memory.begin() + 2256 * 4))
    ASSERT_EQ(byte, 0) << "silence is written";
}

TEST_F(Output, WrittenRegionsFollowEachOtherRoundTheBuffer) {
  start(-1);
  uint32_t cursor = 0;
  uint32_t expectedStart = 0;
  uint64_t written = 0;
  bool wrapped = false;
  for (int i = 0; i < 120; ++i) {
    buffer->locked.clear();
    pass(cursor);
    for (const FakeAudioBuffer::Range& range : buffer->locked) {
      ASSERT_EQ(range.offset, expectedStart * kBytesPerFrame) << "pass " << i;
      ASSERT_EQ(range.offset % (16 * kBytesPerFrame), 0u);
      expectedStart = (range.offset + range.count) / kBytesPerFrame % kFrames;
      written += range.count / kBytesPerFrame;
    }
    if (buffer->locked.size() == 2) wrapped = true;
    ASSERT_EQ(writeCursor(), expectedStart);
    cursor = (cursor + 437) % kFrames;  // 437: a target lands exactly on the end only by chance
  }
  EXPECT_TRUE(wrapped) << "one pass wrote the end and the start of the buffer";
  // The write cursor stays 40 ms (1764 frames, less the block rounding) ahead of the cursor.
  const uint32_t ahead = (writeCursor() + kFrames - (cursor + kFrames - 437) % kFrames) % kFrames;
  EXPECT_GE(ahead, 1764u - 15);
  EXPECT_LE(ahead, 1764u);
  EXPECT_EQ(written, (writeCursor() + kFrames - 0) % kFrames + uint64_t{kFrames} * (written / kFrames))
      << "every frame written once";
}

TEST_F(Output, ATargetMoreThanHalfABufferAwayWritesNothingUntilTheCursorComesBack) {
  start(-1);
  pass(0);
  const uint32_t cursor = writeCursor();
  buffer->locked.clear();
  pass(cursor + 11100);                  // starved: the target ran more than half a buffer ahead
  pass(cursor + kFrames - 1000 - 1764);  // or lies less than half a buffer behind
  EXPECT_TRUE(buffer->locked.empty());
  EXPECT_EQ(writeCursor(), cursor);
  pass(cursor + 5000);
  EXPECT_EQ(buffer->locked.size(), 1u) << "writing resumes once the target is back in range";
  EXPECT_EQ(buffer->locked[0].offset, cursor * kBytesPerFrame);
}

TEST_F(Output, ALostBufferIsRestoredAndAStoppedOneRestartedWithoutWriting) {
  start(-1);
  buffer->isLost = true;
  pass(0);
  EXPECT_EQ(buffer->restores, 1);
  buffer->isPlaying = false;
  const int plays = buffer->plays;
  pass(0);
  EXPECT_EQ(buffer->plays, plays + 1);
  EXPECT_TRUE(buffer->locked.empty());
  pass(0);
  EXPECT_EQ(buffer->locked.size(), 1u);
}

TEST_F(Output, ALatePassWritesItsLongerLeadAtOnce) {
  start(-1);
  pass(0);  // the first window closes: 10 ms
  pass(441, 60);
  // (60 + 30) ms ahead of frame 441 already in this pass, in whole blocks.
  EXPECT_EQ(writeCursor(), (441u + 3969) / 16 * 16);
  EXPECT_FLOAT_EQ(SND_outputstate().latencyMs, 60);
  pass(882, 400);
  EXPECT_EQ(writeCursor(), (882u + 3969) / 16 * 16) << "an outlier raises nothing";
}

TEST_F(Output, AnIntervalAbove300MsCountsAsTheLargestNormalOne) {
  start(-1);
  pass(0, 10);  // the first window closes at once: 10 ms
  EXPECT_FLOAT_EQ(SND_outputstate().latencyMs, 10);
  pass(441, 12);
  EXPECT_FLOAT_EQ(SND_outputstate().latencyMs, 12);
  pass(882, 400);
  EXPECT_FLOAT_EQ(SND_outputstate().latencyMs, 12) << "the late pass counts as 12 ms";
  pass(1323, 150);
  EXPECT_FLOAT_EQ(SND_outputstate().latencyMs, 150);
  pass(1764, 290);
  EXPECT_FLOAT_EQ(SND_outputstate().latencyMs, 200) << "held at the ceiling";
}

// Where each control tick falls, in output frames.
std::vector<uint32_t> tickFrames;
std::vector<uint32_t> frameTicks;
void recordTick(void*) {
  tickFrames.push_back(SND_outputstate().framesWritten);
  frameTicks.push_back(snd.tickStamp);
}

TEST_F(Output, TicksFall432Or448FramesApartAndStayWithin15FramesOfTheClock) {
  start(10);  // a control frame at every tick
  tickFrames.clear();
  SndControlNode node{nullptr, nullptr, recordTick, nullptr};
  SND_addcontrollast(&node);
  for (uint32_t i = 0; tickFrames.size() < 101; ++i) pass(i * 441 % kFrames);
  SND_removecontrol(&node);
  EXPECT_EQ(tickFrames[0], 0u);
  for (size_t k = 1; k < tickFrames.size(); ++k) {
    const uint32_t spacing = tickFrames[k] - tickFrames[k - 1];
    EXPECT_TRUE(spacing == 432 || spacing == 448) << k << ": " << spacing;
  }
  // tickFrames[100] is where tick 101 falls: the frames of the first 100 ticks.
  EXPECT_LE(44100 - static_cast<int>(tickFrames[100]), 15);
  EXPECT_GE(44100 - static_cast<int>(tickFrames[100]), 0);
}

// The tick count restarts every 30,000 ticks (300 s); the output frame a log
// gives a sound goes on counting, so past 300 s it still names the frame of
// the file: the frames written so far plus those left in the current tick.
TEST_F(Output, TheOutputFrameKeepsCountingPastTheTickRestartAt300Seconds) {
  start(-1);
  uint64_t written = 0;
  bool restarted = false;
  uint32_t lastTicks = 0;
  for (uint32_t cursor = 0; written < 30300u * 441; cursor = (cursor + 8820) % kFrames) {
    buffer->locked.clear();
    pass(cursor);
    for (const FakeAudioBuffer::Range& range : buffer->locked) written += range.count / kBytesPerFrame;
    const SndOutputState state = SND_outputstate();
    restarted = restarted || state.ticks < lastTicks;
    lastTicks = state.ticks;
    ASSERT_EQ(state.outputFrame - state.framesUntilTick, written) << "after tick " << state.ticks;
  }
  EXPECT_TRUE(restarted) << "the tick count went back to 0 on the way";
}

struct PeriodCase {
  float periodMs;
  uint32_t ticksApart;
};

class ControlFrames : public Output, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(ControlFrames, ComeEveryControlPeriod) {
  start(GetParam().periodMs);
  frameTicks.clear();
  SndControlNode node{nullptr, nullptr, recordTick, nullptr};
  SND_addcontrolfirst(&node);
  for (uint32_t i = 0; frameTicks.size() < 6; ++i) pass(i * 441 % kFrames);
  SND_removecontrol(&node);
  for (size_t k = 1; k < frameTicks.size(); ++k) EXPECT_EQ(frameTicks[k] - frameTicks[k - 1], GetParam().ticksApart);
}

INSTANTIATE_TEST_SUITE_P(Periods, ControlFrames,
                         ::testing::Values(PeriodCase{-1, 2}, PeriodCase{20, 2}, PeriodCase{10, 1}, PeriodCase{100, 10}),
                         [](const ::testing::TestParamInfo<PeriodCase>& info) {
                           return "Ms" + std::to_string(static_cast<int>(info.param.periodMs < 0 ? 0 : info.param.periodMs));
                         });

std::vector<int> order;
void first(void*) { order.push_back(1); }
void second(void*) { order.push_back(2); }
void third(void*) { order.push_back(3); }

TEST_F(Output, ControlListenersRunInListOrder) {
  start(10);
  order.clear();
  SndControlNode a{nullptr, nullptr, first, nullptr};
  SndControlNode b{nullptr, nullptr, second, nullptr};
  SndControlNode c{nullptr, nullptr, third, nullptr};
  SND_addcontrollast(&b);
  SND_addcontrollast(&c);
  SND_addcontrolfirst(&a);
  EXPECT_EQ(SND_controlcount(), 3);
  pass(0);  // 1984 frames: ticks at 0, 432, 880, 1312, 1760
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(SND_takecontrolfirst(), &a);
  SND_removecontrol(&c);
  EXPECT_EQ(SND_takecontrolfirst(), &b);
  EXPECT_EQ(SND_takecontrolfirst(), nullptr);
  EXPECT_EQ(SND_controlcount(), 0);
}

std::vector<std::vector<int>> delivered;
void consumed(int channel, int32_t bytes) { delivered.push_back({0, channel, bytes}); }
void packetDone(int32_t value) { delivered.push_back({1, value}); }
int queuedAtTick = 0;
void queueFromTheMix(void*) {
  ++queuedAtTick;
  SND_notify(0, 3, 100 * queuedAtTick);
  SND_notify(1, 3, 7);
  SND_notify(1, 4, 8);  // no callbacks on channel 4
  EXPECT_TRUE(delivered.size() % 2 == 0 && delivered.size() / 2 == static_cast<size_t>(queuedAtTick - 1))
      << "entries of a piece are delivered after it";
}

TEST_F(Output, NotificationsAreDeliveredInOrderAfterEachMixedPiece) {
  start(10);
  delivered.clear();
  queuedAtTick = 0;
  SND_setnotifycallbacks(3, consumed, packetDone);
  SndControlNode node{nullptr, nullptr, queueFromTheMix, nullptr};
  SND_addcontrollast(&node);
  pass(0);
  SND_removecontrol(&node);
  SND_setnotifycallbacks(3, nullptr, nullptr);
  ASSERT_EQ(queuedAtTick, 5);
  ASSERT_EQ(delivered.size(), 10u);
  EXPECT_EQ(delivered[0], (std::vector<int>{0, 3, 100}));
  EXPECT_EQ(delivered[1], (std::vector<int>{1, 7}));
  EXPECT_EQ(delivered[8], (std::vector<int>{0, 3, 500}));
}

TEST_F(Output, AFullNotificationQueueRefusesTheEntry) {
  start(-1);
  for (int i = 0; i < SND_MAXNOTIFICATIONS; ++i) ASSERT_EQ(SND_notify(0, 0, i), 0);
  EXPECT_EQ(SND_notify(0, 0, 96), -9);
  EXPECT_EQ(SND_notify(0, 32, 0), -8);
  pass(0);  // delivered and emptied
  EXPECT_EQ(SND_notify(0, 0, 0), 0);
}

}  // namespace
