// The library routines one by one, on an instance of their own: each row's
// inputs and outputs are typed from what the routine is meant to do.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "sound/core/state.h"
#include "sound/programs/bytecode.h"
#include "sound/programs/instance.h"
#include "sound/voices/voices.h"

namespace {

// Runs the library routines by number on a block placed at this offset of a hand-made 512-byte
// instance. A test writes the block's words, calls a routine and checks its result, or in places
// the words it left behind. Routines keep their state in the block, so repeated calls carry on
// from one another, and writing the words again starts afresh. The timed tests count frames of 20
// ms, the control period set by the fixture.
constexpr uint32_t kBlock = 32;

class SoundProgramRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    snd.config.settings.controlPeriodMs = 20;
    // A fixed seed gives the random routines the same draws in each run.
    SND_seedrandom(0);
    instance.data = data.data();
    instance.size = static_cast<uint32_t>(data.size());
    instance.areaStart = 24;
    // The last 16 bytes belong to the link record, so it starts at 496 here.
    instance.linkOffset = instance.size - 16;
  }
  void set(uint32_t at, int32_t value) { std::memcpy(&data[kBlock + at], &value, 4); }
  void setf(uint32_t at, float value) { std::memcpy(&data[kBlock + at], &value, 4); }
  // Writes from the start of the block and leaves later bytes as they were. Float fields are
  // therefore set after it with setf, and bytes left by an earlier call may still be present.
  void words(std::initializer_list<int32_t> values) {
    uint32_t at = 0;
    for (const int32_t value : values) set(at, value), at += 4;
  }
  int32_t get(uint32_t at) {
    int32_t value;
    std::memcpy(&value, &data[kBlock + at], 4);
    return value;
  }
  // Routines report a block access outside the instance through ok, not through the result, so it
  // is saved for the test to check.
  int32_t call(int routine) {
    SndBlock block(instance, kBlock);
    const int32_t result = SND_routines[routine](block);
    ok = block.ok();
    return result;
  }

  std::vector<uint8_t> data = std::vector<uint8_t>(512);
  SndInstance instance;
  bool ok = true;
};

TEST_F(SoundProgramRoutines, TwoInputArithmeticWithTheDivisionsThatWouldTrap) {
  struct Row {
    int routine;
    int32_t a, b, result;
  };
  // Division by zero and INT32_MIN / -1 have no valid result in C++ and can trap, so routines 25
  // and 26 give 0 for them. Ordinary cases truncate as in C++: 7 / 2 is 3 and -7 % 3 is -1.
  const Row rows[] = {
      {23, 7, 10, -3},  {24, -6, 7, -42}, {25, 7, 2, 3},           {25, 7, 0, 0},  {25, INT32_MIN, -1, 0},
      {26, 7, 3, 1},    {26, -7, 3, -1},  {26, INT32_MIN, -1, 0},  {26, 5, 0, 0},  {33, 4, -2, -2},
      {34, 4, -2, 4},   {36, 40, 2, 42},
  };
  for (const Row& row : rows) {
    words({row.a, row.b});
    EXPECT_EQ(call(row.routine), row.result) << "routine " << row.routine << " " << row.a << ", " << row.b;
  }
  words({10, 20, 3});
  EXPECT_EQ(call(31), 17);  // max(10, 20 - 3)
  EXPECT_EQ(call(32), 10);  // min(10, 20 * 3)
  words({3, -4});
  setf(8, 0.5f);
  // The third word is a float factor: 3 * -4 * 0.5 = -6.
  EXPECT_EQ(call(35), -6);
}

TEST_F(SoundProgramRoutines, ListsOfNInputs) {
  // The first word is the number of inputs, here 3. Over 4, -9 and 2, routine 19 gives the least,
  // 20 the greatest and 22 the sum.
  words({3, 4, -9, 2});
  EXPECT_EQ(call(19), -9);
  EXPECT_EQ(call(20), 4);
  EXPECT_EQ(call(22), -3);
  words({3, 0, 0, 0});
  EXPECT_EQ(call(13), 0);
  words({3, 0, 5, 0});
  EXPECT_EQ(call(13), 1);
  words({2, 0, 3, 5});  // product of 3 and 5 times 1.5
  setf(4, 1.5f);
  EXPECT_EQ(call(21), 23);  // 22.5 rounds away from zero
  // The first word is a cap and the second the count: 4 + 5 + 6 = 15 is cut to 10, and stays 15
  // under a cap of 100.
  words({10, 3, 4, 5, 6});
  EXPECT_EQ(call(30), 10);
  words({100, 3, 4, 5, 6});
  EXPECT_EQ(call(30), 15);
  // A count this large would read far past the 512 bytes, so the routine must give 0 and mark the
  // block as failed.
  words({1000000, 0});
  EXPECT_EQ(call(22), 0) << "n past the instance";
  EXPECT_FALSE(ok);
}

TEST_F(SoundProgramRoutines, CycleWrapsBothWays) {
  struct Row {
    int32_t input, low, high, enable, step, current, result;
  };
  const Row rows[] = {
      {3, 0, 6, 1, 2, 5, 3},     // inside: the input
      {-1, 0, 6, 1, 2, 5, 0},    // 7 wraps above to low
      {-1, 0, 6, 1, -3, 1, 6},   // -2 wraps below to high
      {-1, 0, 6, 0, 2, 5, 5},    // disabled: the current value
      {-1, 0, 6, 1, 2, 2, 4},
  };
  for (const Row& row : rows) {
    // An input of -1 lies outside 0 to 6 and so selects stepping. The words are written again for
    // each row, so a row does not depend on the current value left by the one before.
    words({row.input, row.low, row.high, row.enable, row.step, row.current});
    EXPECT_EQ(call(6), row.result) << row.step << " from " << row.current;
  }
}

TEST_F(SoundProgramRoutines, WeightedRandomAtItsBounds) {
  for (int draw = 0; draw < 200; ++draw) {
    words({1, 10, 3, -1});
    // The weights are bytes from offset 16, one for each of the three choices. With all the weight
    // on index 1 the result is the base 10 + 1 = 11, and an entry of weight 0 must not come up in
    // 200 draws.
    data[kBlock + 16] = 0, data[kBlock + 17] = 100, data[kBlock + 18] = 0;
    EXPECT_EQ(call(9), 11);
    words({1, 10, 3, -1});
    data[kBlock + 16] = 100, data[kBlock + 17] = 0, data[kBlock + 18] = 0;
    EXPECT_EQ(call(9), 10);
  }
  words({0, 10, 3, 77});
  EXPECT_EQ(call(9), 77) << "no trigger: the last value";
}

TEST_F(SoundProgramRoutines, RandomInRangeStaysInItsRange) {
  for (int draw = 0; draw < 1000; ++draw) {
    // The words are trigger 1, five choices and base 100, so results run from 100 to 104.
    words({1, 5, 100, 0});
    const int32_t value = call(7);
    EXPECT_GE(value, 100);
    EXPECT_LT(value, 105);
  }
}

TEST_F(SoundProgramRoutines, RandomWithoutRepeatNeverRepeatsAcrossRounds) {
  // The words are written once, before the loop, because the routine remembers in the block what
  // it has drawn. Results are the base 1000 plus an entry byte, 7, 8 or 9.
  words({1, 1000, 3, 1, 0, -1, 0});
  data[kBlock + 28] = 7, data[kBlock + 29] = 8, data[kBlock + 30] = 9;
  int32_t previous = -1;
  std::vector<int> seen(3);
  for (int draw = 0; draw < 10000; ++draw) {
    const int32_t value = call(8);
    ASSERT_GE(value, 1007);
    ASSERT_LE(value, 1009);
    ASSERT_NE(value, previous) << "draw " << draw;
    previous = value;
    ++seen[static_cast<size_t>(value - 1007)];
  }
  // An even share would be about 3333 of the 10000 draws each, so a bound of 3000 catches an entry
  // that is favoured or neglected.
  for (const int count : seen) EXPECT_GT(count, 3000);
  words({1, 5, 1, 1, 0, -1, 0});
  data[kBlock + 28] = 4;
  for (int draw = 0; draw < 5; ++draw) EXPECT_EQ(call(8), 9) << "one entry: always that entry";
}

TEST_F(SoundProgramRoutines, EdgeTriggerFiresOnceAndReArms) {
  // The range is 10 to 20. The first 15 fires, the second does not because the input has stayed
  // inside, and 3 lets the following 12 fire. 25 is above the range and gives 0. Only the input
  // word changes between calls, so the armed state carries over.
  words({0, 10, 20, 0, 5, 1});
  const int32_t inputs[] = {15, 15, 3, 12, 25, 2, 11};
  const int32_t expected[] = {1, 0, 0, 1, 0, 0, 1};
  for (size_t i = 0; i < std::size(inputs); ++i) {
    set(0, inputs[i]);
    EXPECT_EQ(call(10), expected[i]) << "input " << inputs[i] << " at step " << i;
  }
}

TEST_F(SoundProgramRoutines, TimerOfOneHundredMsFiresInTheFifthFrameAfterItsReset) {
  // The first call takes the reset and gives 0. The next five frames add 5 * 20 = 100 ms, and the
  // fifth reports 1 once.
  words({1, 100, 0, 0});
  EXPECT_EQ(call(11), 0);
  for (int frame = 1; frame <= 4; ++frame) EXPECT_EQ(call(11), 0) << frame;
  EXPECT_EQ(call(11), 1);
  EXPECT_EQ(call(11), 0) << "stopped";
}

TEST_F(SoundProgramRoutines, SelectPickAndOneHot) {
  // After the count and the last value come pairs of input and value. Offset 16 is the second
  // pair's input and offset 8 the first's, so with both set the earlier pair wins and gives 100.
  words({3, 9, 0, 100, 0, 200, 0, 300});
  EXPECT_EQ(call(12), 9) << "no input set: the last value";
  set(16, 1);
  EXPECT_EQ(call(12), 200);
  set(8, 1);
  EXPECT_EQ(call(12), 100);
  struct Row {
    int32_t n, result;
  };
  // Picks count from 1, so 0, 4 and -1 are out of range for three values and give 0.
  for (const Row row : {Row{1, 11}, Row{3, 33}, Row{0, 0}, Row{4, 0}, Row{-1, 0}}) {
    words({row.n, 3, 11, 22, 33});
    EXPECT_EQ(call(17), row.result) << row.n;
  }
  // Slots start at offset 16, so index 2 writes 50 at 20. The result matches the first slot: 0
  // while the value is in slot 2, and 60 once index 1 is chosen.
  words({2, 50, 3, 0, 0, 0, 0});
  EXPECT_EQ(call(18), 0);
  EXPECT_EQ(get(20), 50);
  set(0, 1);
  set(4, 60);
  EXPECT_EQ(call(18), 60);
  EXPECT_EQ(get(20), 0) << "the previous slot is cleared";
  set(0, 9);
  EXPECT_EQ(call(18), 0) << "out of range clears and sets nothing";
}

TEST_F(SoundProgramRoutines, TableLookupAtScaleOneAndBetweenEntries) {
  // input, last, low, high, scale, width 2, count 3, value, entries {100, 200, -300}
  auto table = [&](int32_t input, float scale) {
    // The last input starts at a value that no row uses.
    words({input, INT32_MIN, 10, 12, 0, 2, 3, 0});
    setf(16, scale);
    const int16_t entries[] = {100, 200, -300};
    std::memcpy(&data[kBlock + 32], entries, sizeof entries);
    return call(15);
  };
  EXPECT_EQ(table(10, 1.0f), 100);
  EXPECT_EQ(table(11, 1.0f), 200);
  EXPECT_EQ(table(50, 1.0f), -300) << "clamped to high";
  EXPECT_EQ(table(5, 1.0f), 100) << "clamped to low";
  // The index is (input - low) * scale, so 11 gives 0.5, halfway between 100 and 200. In the next
  // check 12 gives 2 * 0.75 = 1.5, and 200 + 0.5 * (-300 - 200) = -50.
  EXPECT_EQ(table(11, 0.5f), 150);
  EXPECT_EQ(table(12, 0.75f), -50);  // index 1.5: between 200 and -300
}

TEST_F(SoundProgramRoutines, DelayRoundsItsLeadToFrames) {
  // 30 ms at a 20 ms period: round(1.5) = 2 frames.
  words({0, 30, 4, 0});
  std::vector<int32_t> out;
  for (int32_t input = 1; input <= 6; ++input) {
    set(0, input);
    out.push_back(call(16));
  }
  EXPECT_EQ(out, (std::vector<int32_t>{0, 0, 1, 2, 3, 4}));
  // Clears the inputs that the first part left in the delay line, which could otherwise come out
  // here as results.
  std::fill(data.begin(), data.end(), 0);
  // 1000 ms would be 50 frames, but a line of 3 entries can look back 2 at most, so the 5 has not
  // come out by the second call.
  words({5, 1000, 3, 0});
  call(16);
  EXPECT_EQ(call(16), 0) << "the lead is at most n - 1";
}

TEST_F(SoundProgramRoutines, OscillatorWaveformsAndPeriodZero) {
  // period 80 ms at 20 ms: the phase steps by a quarter.
  struct Row {
    int waveform;
    int32_t expected[4];
  };
  const Row rows[] = {
      {0, {1000, 0, -1000, 0}},  // sine at 0.25, 0.5, 0.75, 0
      {1, {0, 1000, 1000, 0}},   // square
      {2, {250, 500, 750, 0}},   // saw
      {3, {500, 1000, 500, 0}},  // triangle
  };
  for (const Row& row : rows) {
    // The phase starts at 0 and moves before the result is taken, so the first value belongs to
    // 0.25 and the fourth to the wrap back to 0.
    words({0, row.waveform, 1000, 0});
    setf(0, 80.0f);
    for (int frame = 0; frame < 4; ++frame)
      EXPECT_NEAR(call(28), row.expected[frame], 1) << "waveform " << row.waveform << " frame " << frame;
  }
  // A period of zero or less cannot give a phase step, so the output is 0.
  words({0, 0, 1000, 0});
  EXPECT_EQ(call(28), 0);
  setf(0, -5.0f);
  EXPECT_EQ(call(28), 0);
}

TEST_F(SoundProgramRoutines, SlewStepsToItsTargetAndJumpsBelowOneMs) {
  // target 100 over 100 ms at rate 4096: 20 each frame.
  words({100, 100, 4096, 0, 0, 0, 0});
  const int32_t expected[] = {20, 40, 60, 80, 100, 100};
  // The fifth frame lands on the target and the sixth must stay there without overshooting.
  for (const int32_t value : expected) EXPECT_EQ(call(29), value);
  set(0, -50);
  set(4, 0);
  EXPECT_EQ(call(29), -50) << "a time below 1 jumps";
}

TEST_F(SoundProgramRoutines, EnvelopeGateTable) {
  // gate at instance offset 24; segments {100 ms to 1000}, {100 ms to 500}, release {40 ms to 0}.
  auto setGate = [&](int32_t gate) { std::memcpy(&data[24], &gate, 4); };
  // The first word is where the gate lies in the instance, 24, just before the block. Segments
  // start 40 bytes into the block as pairs of duration and target. The first needs 100 / 20 = 5
  // frames to reach 1000, so it climbs by 200 a frame.
  words({24, 0, 0, 0, 0, 0, 2, 2, 0, 3});
  const float segments[] = {100, 1000, 100, 500, 40, 0};
  std::memcpy(&data[kBlock + 40], segments, sizeof segments);
  setGate(1);
  EXPECT_EQ(call(14), 200) << "1 after 0 starts segment 0 from the start value";
  EXPECT_EQ(call(14), 400);
  setGate(2);
  EXPECT_EQ(call(14), 400) << "2 holds";
  EXPECT_EQ(call(14), 400);
  setGate(3);
  // The release lasts 40 ms, which is two frames, so the 400 reached so far falls by 200 each
  // time.
  EXPECT_EQ(call(14), 200) << "3 before the release segment goes there from the current value (400 - 200)";
  EXPECT_EQ(call(14), 0) << "the last segment ends at 0";
  setGate(7);
  EXPECT_EQ(call(14), 0) << "any other gate gives 0";
  // A segment of duration 0 jumps to its target.
  words({24, 0, 0, 0, 0, 0, 1, 1, 0, 2});
  const float instant[] = {0, 800, 1000, 0};
  std::memcpy(&data[kBlock + 40], instant, sizeof instant);
  setGate(0);
  // This call lets the routine see gate 0, so that the following 1 counts as a new start. The
  // segment of duration 0 then reaches 800 in a single call.
  call(14);
  setGate(1);
  EXPECT_EQ(call(14), 800);
}

}  // namespace
