/*
 * Builds effect graphs from small descriptions and compares their output with hand-worked or
 * double-precision values. A description keeps its units in sections by channel count; it is
 * written to bytes, built for a rate and a number of output channels, then run on one send block
 * at a time, which the graph uses up. An idle counter links the blocks: zero stands for a voice
 * that has just sent, and a long run without one silences the graph. Further tests cover
 * descriptions the builder refuses, the tables that spread a small graph over more outputs, and
 * single units run without a graph.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/fx/description.h"
#include "sound/fx/fxunits.h"
#include "sound/fx/graph.h"

namespace {

class FxGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks have to be in place before a unit is made. The FxUnits tests, which make units
    // without build(), rely on this same SetUp.
    SND_dspsetalloc([](uint32_t size) { return std::malloc(size); });
    SND_dspsetfree([](void* memory) { std::free(memory); });
  }
  void TearDown() override { FX_graphfree(); }

  // The description travels through its byte form, so a build here also reads back what FX_write
  // produced. False means the graph was refused.
  bool build(const FxDescription& d, int channels, int rate = 44100) {
    bytes = FX_write(d);
    return FX_graphbuild(rate, channels, bytes.data(), bytes.size());
  }
  // Runs one block of n samples over send into channels planes; returns them.
  std::vector<std::vector<float>> run(const std::vector<float>& sendIn, int channels) {
    // The planes start at zero, so a channel the graph leaves alone reads as silence.
    std::vector<std::vector<float>> planes(channels, std::vector<float>(sendIn.size(), 0.0f));
    std::vector<float*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    // The graph clears the buffer it is given, so it works on a copy and the caller's input stays
    // intact for the comparison.
    send = sendIn;
    FX_graphprocess(static_cast<int>(send.size()), send.data(), pointers.data(), &idle);
    return planes;
  }
  std::vector<uint8_t> bytes;
  std::vector<float> send;
  // Carried from one run() to the next. A test sets it to 0 to stand for a voice that fed the send
  // buffer in the coming block.
  uint32_t idle = 0;
};

// Whole numbers from -50 to 50 that do not repeat within 101 samples, starting -50, -13, 24, -40.
// Halving or tripling them is exact in float, which is why the tests can compare with EXPECT_EQ.
std::vector<float> ramp(int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(i * 37 % 101) - 50.0f;
  return v;
}

// input -> gain 0.5 (code 1): one channel's graph.
FxDescription monoGain() {
  FxDescription d;
  // A unit is its kind, its output code and its parameters. Code 0 feeds other units only; a
  // higher code names a channel of the graph. Gains count in 256ths, so 128 is 0.5.
  d.sections[0].units = {{FXKIND_INPUT, 0, {}}, {FXKIND_GAIN, 1, {128, 0, 0}}};
  // The order is source unit, destination unit, source output, destination input. Units count from
  // 0, outputs and inputs from 1.
  d.sections[0].connections = {{0, 1, 1, 1}};
  return d;
}

// The single channel has to be computed once and copied to the second output: pulling the input
// again in the same block would yield silence there.
TEST_F(FxGraph, MonoOnStereoFeedsBothChannelsFromOnePull) {
  ASSERT_TRUE(build(monoGain(), 2));
  EXPECT_EQ(FX_graphconfiguration(), 1);
  const std::vector<float> in = ramp(256);
  const auto planes = run(in, 2);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(planes[0][i], in[i] * 0.5f) << i;
    EXPECT_EQ(planes[1][i], in[i] * 0.5f) << i;
  }
  for (float s : send) EXPECT_EQ(s, 0.0f);  // the send buffer is cleared
}

// The section chosen is the largest one that has units and fits the outputs. With units for one
// and four channels, six outputs give 4, while three outputs are too few for that and fall back to
// 1.
TEST_F(FxGraph, LargestSectionWithUnitsIsChosen) {
  FxDescription d = monoGain();
  d.sections[3] = d.sections[0];  // four channels; six-channel section empty
  ASSERT_TRUE(build(d, 6));
  EXPECT_EQ(FX_graphconfiguration(), 4);
  ASSERT_TRUE(build(d, 3));
  EXPECT_EQ(FX_graphconfiguration(), 1);
}

// Three channels on four is the case where the slot map gives code 2 no place (slots 1, 0, 3).
// Channels 2 and 3 stay silent because no unit here carries code 3.
TEST_F(FxGraph, ThreeChannelsOnFourDropCodeTwo) {
  FxDescription d;
  d.sections[2].units = {{FXKIND_INPUT, 0, {}}, {FXKIND_SPLIT, 0, {}}, {FXKIND_GAIN, 1, {256, 0, 0}},
                         {FXKIND_GAIN, 2, {512, 0, 0}}};
  d.sections[2].connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {1, 3, 2, 1}};
  ASSERT_TRUE(build(d, 4));
  const std::vector<float> in = ramp(64);
  const auto planes = run(in, 4);
  // Code 1 -> slot 1 (channel 0), copied to channel 1; code 2 dropped.
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(planes[0][i], in[i]);
    EXPECT_EQ(planes[1][i], in[i]);
    EXPECT_EQ(planes[2][i], 0.0f);
    EXPECT_EQ(planes[3][i], 0.0f);
  }
}

TEST_F(FxGraph, SplitFeedsTwoPullsAndSumAddsTwoInputs) {
  // Stereo: input -> split S1; S1.1 -> gain 1 (code 1); S1.2 -> split S2;
  // S2.1 -> sum A; S2.2 -> gain 3 -> sum B (code 2). A second connection to
  // the sum's input A is ignored.
  FxDescription d;
  d.sections[1].units = {{FXKIND_INPUT, 0, {}}, {FXKIND_SPLIT, 0, {}},        {FXKIND_GAIN, 1, {256, 0, 0}},
                         {FXKIND_SPLIT, 0, {}}, {FXKIND_GAIN, 0, {768, 0, 0}}, {FXKIND_SUM, 2, {}}};
  d.sections[1].connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {1, 3, 2, 1}, {3, 5, 1, 1},
                               {3, 4, 2, 1}, {4, 5, 1, 2}, {2, 5, 1, 1}};
  ASSERT_TRUE(build(d, 2));
  // The second block has 33 samples after 32, so a split that held on to the first block's length
  // or samples would show up here.
  for (int block = 0; block < 2; ++block) {
    idle = 0;
    const std::vector<float> in = ramp(32 + block);
    const auto planes = run(in, 2);
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(planes[0][i], in[i]) << i;
      // For a sample of -50 the direct branch brings -50 and the gain branch -150, so channel 1
      // carries -200.
      EXPECT_EQ(planes[1][i], in[i] + 3.0f * in[i]) << i;
    }
  }
}

TEST_F(FxGraph, IdlesAfterThreeThousandBlocksAndResumesOnSend) {
  ASSERT_TRUE(build(monoGain(), 1));
  const std::vector<float> in(16, 2.0f);
  idle = FX_IDLEBLOCKS;  // as built: quiet until a voice sends
  EXPECT_EQ(run(in, 1)[0][0], 0.0f);
  idle = 0;  // a voice fed the send buffer in this block
  EXPECT_EQ(run(in, 1)[0][0], 1.0f);
  // Together with the block before the loop this makes 2999 sounding blocks after one reset. The
  // next block is silent, and the graph stays so until the counter is zeroed again.
  for (int block = 1; block <= 2998; ++block) ASSERT_EQ(run(in, 1)[0][0], 1.0f) << block;
  EXPECT_EQ(run(in, 1)[0][0], 0.0f);
  EXPECT_EQ(run(in, 1)[0][0], 0.0f);
  idle = 0;
  EXPECT_EQ(run(in, 1)[0][0], 1.0f);
}

// No units at all is a valid description, not a refusal: the graph counts as active and the planes
// keep their zeros.
TEST_F(FxGraph, EmptyDescriptionLeavesAnActiveGraphThatDoesNothing) {
  ASSERT_TRUE(build(FxDescription{}, 2));
  EXPECT_TRUE(FX_graphactive());
  const auto planes = run(ramp(8), 2);
  for (const auto& p : planes)
    for (float s : p) EXPECT_EQ(s, 0.0f);
}

TEST_F(FxGraph, HostileDescriptionLeavesNoGraph) {
  // One changed byte is enough to have the whole description refused. The bytes go straight to
  // FX_graphbuild because build() would write a fresh, valid set.
  std::vector<uint8_t> b = FX_write(monoGain());
  b[56] = 12;
  EXPECT_FALSE(FX_graphbuild(44100, 2, b.data(), b.size()));
  EXPECT_FALSE(FX_graphactive());
}

TEST_F(FxGraph, DelayLinesBeyondTheCapAreRefusedBeforeAllocation) {
  // A 10 s all-pass at 44100 Hz: 16 x 27581 floats, about 1.7 MB; two fit in
  // the 4 MiB of one graph, three do not. The longest line one record can ask
  // for (32767 ms) does not fit alone.
  const auto chain = [](int delays, int16_t milliseconds) {
    FxDescription d;
    d.sections[0].units = {{FXKIND_INPUT, 0, {}}};
    for (int k = 0; k < delays; ++k) {
      d.sections[0].units.push_back({FXKIND_ALLPASS, static_cast<uint8_t>(k + 1 == delays), {200, milliseconds, 0}});
      d.sections[0].connections.push_back({uint32_t(k), uint32_t(k + 1), 1, 1});
    }
    return d;
  };
  EXPECT_EQ(FX_allpasslength(10000, 44100), 16 * 27581);
  EXPECT_TRUE(build(chain(2, 10000), 1));
  EXPECT_FALSE(build(chain(3, 10000), 1));
  // The graph of two delays built just before is gone too: a refused build does not leave the
  // previous graph running.
  EXPECT_FALSE(FX_graphactive());
  // 32767 ms at 44100 Hz is about 1,445,000 floats, or 5.8 MB. At 22050 Hz the line takes about
  // 2.9 MB and fits the cap.
  EXPECT_FALSE(build(chain(1, 32767), 1));
  EXPECT_TRUE(build(chain(1, 32767), 1, 22050)) << "half the rate, half the line";
}

TEST_F(FxGraph, LoopsAreRefusedAndUnconnectedUnitsPullSilence) {
  FxDescription loop = monoGain();
  loop.sections[0].units.push_back({FXKIND_ONEPOLE, 0, {0, 4000, 256}});
  // The gain and the one-pole feed each other. Since a unit pulls its input when it runs, such a
  // ring would call itself without end.
  loop.sections[0].connections = {{1, 2, 1, 1}, {2, 1, 1, 1}};
  EXPECT_FALSE(build(loop, 1));
  EXPECT_FALSE(FX_graphactive());
  FxDescription open;
  open.sections[0].units = {{FXKIND_INPUT, 0, {}}, {FXKIND_ONEPOLE, 0, {0, 4000, 256}}, {FXKIND_GAIN, 1, {256, 0, 0}}};
  open.sections[0].connections = {{1, 2, 1, 1}};  // the one-pole has no input
  ASSERT_TRUE(build(open, 1));
  idle = 0;
  const auto planes = run(ramp(16), 1);
  for (float s : planes[0]) EXPECT_EQ(s, 0.0f);
}

// Recursive units whose design would run to infinity are refused at the
// build; their stable neighbours build.
TEST_F(FxGraph, UnstableUnitsAreRefused) {
  struct Case {
    const char* what;
    FxUnitRecord unit;
    bool builds;
  };
  // A resonator takes frequency, bandwidth and gain. Its pole radius is 1 - bandwidth x pi / rate:
  // at 22050 Hz a bandwidth of 200 gives 0.9715, -200 gives 1.0285 and -1 gives 1.00014, and above
  // 1 the feedback grows by itself. At 30000 Hz, past half the rate, the unit passes its input on,
  // so its negative bandwidth does no harm.
  const Case cases[] = {
      {"resonator, bandwidth 200 Hz", {FXKIND_RESONATOR, 1, {1000, 200, 256}}, true},
      {"resonator, negative bandwidth", {FXKIND_RESONATOR, 1, {1000, -200, 256}}, false},
      {"resonator, bandwidth -1 Hz", {FXKIND_RESONATOR, 1, {5000, -1, 256}}, false},
      {"resonator outside its range passes through", {FXKIND_RESONATOR, 1, {30000, -200, 256}}, true},
      {"one-pole at 4000 Hz, unity gain", {FXKIND_ONEPOLE, 1, {0, 4000, 256}}, true},
      {"one-pole at 0 Hz feeds nothing back", {FXKIND_ONEPOLE, 1, {0, 0, 256}}, true},
      {"one-pole with gain 300 at 100 Hz", {FXKIND_ONEPOLE, 1, {0, 100, 300}}, false},
      {"one-pole with a cutoff above the rate", {FXKIND_ONEPOLE, 1, {0, 30000, 256}}, false},
      {"one-pole with a negative cutoff", {FXKIND_ONEPOLE, 1, {0, -100, 256}}, false},
  };
  for (const Case& c : cases) {
    FxDescription d;
    d.sections[0].units = {{FXKIND_INPUT, 0, {}}, c.unit};
    d.sections[0].connections = {{0, 1, 1, 1}};
    EXPECT_EQ(build(d, 1, 22050), c.builds) << c.what;
    // Must follow the build result even when the case before left a graph running.
    EXPECT_EQ(FX_graphactive(), c.builds) << c.what;
    if (!c.builds) continue;
    // A built unit's answer to a loud block stays finite.
    idle = 0;
    const auto planes = run(std::vector<float>(256, 30000.0f), 1);
    for (float sample : planes[0]) ASSERT_TRUE(std::isfinite(sample)) << c.what;
  }
}

// A stable graph can still multiply its input beyond any sense (twenty gains
// of 128): its output is dropped and the graph stays silent until built again.
TEST_F(FxGraph, ARunawayGraphFallsSilentUntilBuiltAgain) {
  FxDescription d;
  d.sections[0].units = {{FXKIND_INPUT, 0, {}}};
  for (uint32_t k = 1; k <= 20; ++k) {
    // 32767 / 256 is about 128, or 2^7. Even a sample of 1 therefore passes the float limit near
    // 2^128 at the nineteenth gain.
    d.sections[0].units.push_back({FXKIND_GAIN, static_cast<uint8_t>(k == 20), {32767, 0, 0}});
    d.sections[0].connections.push_back({k - 1, k, 1, 1});
  }
  ASSERT_TRUE(build(d, 2));
  for (int block = 0; block < 3; ++block) {
    idle = 0;
    const auto planes = run(ramp(64), 2);
    for (const auto& plane : planes)
      for (float sample : plane) ASSERT_EQ(sample, 0.0f) << block;
    for (float sample : send) ASSERT_EQ(sample, 0.0f) << "the send is used up all the same";
  }
  // A new build ends the silence. The four ramp values -50, -13, 24 and -40 come out halved, here
  // read from the copied channel.
  ASSERT_TRUE(build(monoGain(), 2));
  idle = 0;
  EXPECT_EQ(run(ramp(4), 2)[1], (std::vector<float>{-25.0f, -6.5f, 12.0f, -20.0f}));
}

TEST_F(FxGraph, InputPulledTwiceInABlockGivesSilenceTheSecondTime) {
  // input feeds both inputs of a sum: the second pull would read past the block.
  FxDescription d;
  d.sections[0].units = {{FXKIND_INPUT, 0, {}}, {FXKIND_SUM, 1, {}}};
  d.sections[0].connections = {{0, 1, 1, 1}, {0, 1, 1, 2}};
  ASSERT_TRUE(build(d, 1));
  idle = 0;
  const std::vector<float> in = ramp(256);
  // The sum adds the block and silence, which leaves the block itself; two full pulls would have
  // given twice its values.
  EXPECT_EQ(run(in, 1)[0], in);
}

// Each row holds the graph's channels j, the output channels n and the slot of codes 1 to 6. Slots
// count from 1, and 0 drops the code. With two on four, codes 1 and 2 take slots 1 and 3, which
// leaves 2 and 4 to be filled by copies.
TEST(FxMaps, SlotMap) {
  struct Row {
    int j, n, slots[6];
  };
  const Row rows[] = {
      {1, 1, {1, 0, 0, 0, 0, 0}}, {1, 6, {1, 0, 0, 0, 0, 0}}, {2, 2, {1, 2, 0, 0, 0, 0}},
      {2, 3, {1, 3, 0, 0, 0, 0}}, {2, 4, {1, 3, 0, 0, 0, 0}}, {2, 5, {1, 4, 0, 0, 0, 0}},
      {2, 6, {1, 4, 0, 0, 0, 0}}, {3, 3, {1, 2, 3, 0, 0, 0}}, {3, 4, {1, 0, 3, 0, 0, 0}},
      {3, 5, {2, 1, 4, 0, 0, 0}}, {3, 6, {2, 1, 4, 0, 0, 0}}, {4, 4, {1, 2, 3, 4, 0, 0}},
      {4, 5, {1, 3, 4, 5, 0, 0}}, {4, 6, {1, 3, 4, 5, 0, 0}}, {5, 5, {1, 2, 3, 4, 5, 0}},
      {5, 6, {1, 2, 3, 4, 5, 0}}, {6, 6, {1, 2, 3, 4, 5, 6}},
  };
  for (const Row& r : rows)
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(FX_slot(r.j, r.n, c), r.slots[c - 1]) << r.j << " " << r.n << " " << c;
}

// Here i is a channel counted from 0, and bit c of the mask says that channel c receives a copy of
// it. This completes the slot map: with two on four, code 2 sits in slot 3, which is channel 2,
// and 0b1000 copies it to channel 3. A graph with as many channels as outputs copies nothing.
TEST(FxMaps, CopyMap) {
  struct Row {
    int j, n, i;
    uint32_t also;
  };
  const Row rows[] = {
      {1, 2, 0, 0b10},    {1, 3, 0, 0b110},  {1, 4, 0, 0b1110},  {1, 5, 0, 0b11110}, {1, 6, 0, 0b111110},
      {2, 3, 0, 0b10},    {2, 4, 0, 0b10},   {2, 4, 2, 0b1000},  {2, 5, 0, 0b110},   {2, 6, 0, 0b110},
      {2, 5, 3, 0b10000}, {2, 6, 3, 0b10000}, {3, 4, 0, 0b10},   {3, 4, 2, 0b1000},  {3, 5, 1, 0b100},
      {3, 6, 1, 0b100},   {3, 5, 3, 0b10000}, {3, 6, 3, 0b10000}, {4, 5, 0, 0b10},   {4, 6, 0, 0b10},
      {2, 2, 0, 0},       {1, 1, 0, 0},      {6, 6, 0, 0},       {3, 4, 1, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(FX_copies(r.j, r.n, r.i), r.also) << r.j << " " << r.n << " " << r.i;
}

TEST(FxAllpass, DelayLengths) {
  // The lengths are multiples of 16: 16 x 3 for 1 ms and 16 x 47 for 20 ms. A negative delay gets
  // the same 48 samples as 1 ms, so there is still a line to run on.
  EXPECT_EQ(FX_allpasslength(1, 44100), 48);
  EXPECT_EQ(FX_allpasslength(20, 44100), 752);
  EXPECT_EQ(FX_allpasslength(-5, 44100), 48);
  EXPECT_EQ(FX_allpasslength(32, 44100), 16 * 89);  // 88 -> 89
}

// Double-precision references of the all-pass and resonator recursions.
std::vector<double> allpassReference(const std::vector<float>& x, double g, int d) {
  std::vector<double> line(d, 0.0), y(x.size());
  for (size_t n = 0; n < x.size(); ++n) {
    // The ring slot n % d still holds w from d samples ago, so it has to be read before this step
    // overwrites it.
    const double old = line[n % d];
    const double w = g * old + x[n] + 1e-20;
    y[n] = old - g * w;
    line[n % d] = w;
  }
  return y;
}

class FxUnits : public FxGraph {};

TEST_F(FxUnits, AllpassMatchesReference) {
  // 1 ms at 44100 Hz: D = 48; feedback code 200 -> g = 100/127.
  FxDescription d;
  d.sections[0].units = {{FXKIND_INPUT, 0, {}}, {FXKIND_ALLPASS, 1, {200, 1, 0}}};
  d.sections[0].connections = {{0, 1, 1, 1}};
  ASSERT_TRUE(build(d, 1));
  std::vector<float> x(512, 0.0f);
  x[0] = 1000.0f;
  x[100] = -300.0f;
  const std::vector<double> ref = allpassReference(x, 100.0 / 127.0, 48);
  // 256 is not a multiple of 48, so the second block matches only if the delay line keeps its
  // samples and its position between blocks.
  for (int block = 0; block < 2; ++block) {
    idle = 0;
    const std::vector<float> in(x.begin() + 256 * block, x.begin() + 256 * (block + 1));
    const auto out = run(in, 1);
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(out[0][i], ref[256 * block + i], 1e-3) << block << " " << i;
  }
  // The impulse comes back D samples later, scaled by 1 - g^2.
  const double g = 100.0 / 127.0;
  // Checks the reference itself. At n = 48 the old value is 1000 and w is 1000 g, so y is 1000 -
  // 1000 g^2, about 380.
  EXPECT_NEAR(ref[48], 1000.0 * (1 - g * g), 1e-6);
}

TEST_F(FxUnits, ResonatorMatchesReference) {
  const int f = 1000, w = 200, gain = 256, R = 44100;
  SndUnit* in = FX_makeinput();
  SndUnit* res = FX_makeresonator();
  FX_resonatorset(res, f, w, gain, R);
  ASSERT_EQ(SND_connectunits(in, 1, res, 1), 0);
  std::vector<float> x(256, 0.0f), out(256), scratch(256);
  x[0] = 1000.0f;
  FX_inputfrom(in, x.data(), static_cast<int>(x.size()));
  // Running the last unit is enough: it pulls its samples from the connected input.
  res->process(res, 256, scratch.data(), out.data(), 1);
  const double pi = 3.14159265358979;
  const double r = 1 - w * pi / R;
  const double c = std::cos(2 * pi * f / R) * 2 * r / (r * r + 1);
  // sqrt(1 + x) by the library's eight-term series (far from sqrt near x = -1).
  const double x2 = -c * c;
  // With these settings x2 is about -0.98. The series gives roughly 0.24 there and a true square
  // root 0.14, so std::sqrt would put the reference at the wrong level.
  const double series = 1 + x2 / 2 - std::pow(x2, 2) / 8 + std::pow(x2, 3) / 16 - 5 * std::pow(x2, 4) / 128 +
                        7 * std::pow(x2, 5) / 256 - 21 * std::pow(x2, 6) / 1024 + 33 * std::pow(x2, 7) / 2048;
  const double a0 = series * (1 - r * r) * gain / 256.0;
  double y1 = 0, y2 = 0;
  for (int n = 0; n < 256; ++n) {
    const double y = a0 * (x[n] + 1e-20) + 2 * r * c * y1 - r * r * y2;
    y2 = y1;
    y1 = y;
    // The relative part allows for float errors that circulate in the feedback; the fixed part
    // covers samples near a zero crossing.
    EXPECT_NEAR(out[n], y, 2e-3 * std::fabs(y) + 1e-2) << n;
  }
  SND_freeunit(res);
  SND_freeunit(in);
}

TEST_F(FxUnits, ResonatorPassesThroughOutsideItsRange) {
  struct Case {
    int f, w;
  };
  // The cases sit on the edges: frequency 0, half the rate, and a bandwidth at which the pole
  // radius 1 - w x pi / R drops just below -1. The output must then equal the input exactly.
  const Case cases[] = {{0, 100}, {22050, 100}, {1000, 28075}};  // 2/pi x 44100 = 28074.6
  for (const Case& c : cases) {
    SndUnit* in = FX_makeinput();
    SndUnit* res = FX_makeresonator();
    FX_resonatorset(res, c.f, c.w, 256, 44100);
    SND_connectunits(in, 1, res, 1);
    const std::vector<float> x = ramp(16);
    std::vector<float> out(16), scratch(16);
    FX_inputfrom(in, x.data(), static_cast<int>(x.size()));
    res->process(res, 16, scratch.data(), out.data(), 1);
    EXPECT_EQ(out, x) << c.f << " " << c.w;
    SND_freeunit(res);
    SND_freeunit(in);
  }
}

TEST(FxSqrt, SeriesMatchesSqrt) {
  for (double x : {0.0, -0.1, -0.3, -0.5}) {
    // The series truncated after x^7: the error is near the next term, 429/32768 x^8.
    EXPECT_NEAR(FX_sqrtseries(static_cast<float>(x)), std::sqrt(1 + x), 429.0 / 32768 * std::pow(x, 8) * 2 + 1e-6)
        << x;
  }
}

}  // namespace
