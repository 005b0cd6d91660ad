/*
 * Checks the sound units from sample sources to the 16-bit output. The Units fixture makes sources
 * through a freshly filled format table and pulls blocks from them into a shared output buffer,
 * for samples in memory and for a stream feed. The remaining tests call the conversion and mixing
 * kernels, the chain functions and the small helpers directly, and compare them with values worked
 * out by hand or by a second formula.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sound/units/units.h"
#include "sound/voices/voices.h"
#include "unit_feed.h"

namespace {

class Units : public ::testing::Test {
 protected:
  // The table is cleared before the two PCM formats are registered, so a source made by a test
  // depends on these entries and not on what ran earlier.
  void SetUp() override {
    installMallocHooks();
    SND_clearsourcetable();
    SND_registerpcm8();
    SND_registerpcm16();
  }

  // A loopEnd of 0 gives a one-shot source; otherwise it is the index of the last sample in the
  // loop, itself included. Each call also overwrites position, so that function belongs to the
  // source made last.
  SndUnit* make(int format, const void* data, int count, int loopStart = 0, int loopEnd = 0, bool inMemory = true) {
    SndSourceDescription d{};
    d.data = data;
    d.sampleCount = count;
    d.loopStart = loopStart;
    d.loopEnd = loopEnd;
    return SND_makesource(inMemory, format, d, &position);
  }
  int pull(SndUnit* unit, int n) { return unit->process(unit, n, scratch.data(), out.data(), 0); }

  SndPositionFn position = nullptr;
  std::vector<float> scratch = std::vector<float>(SND_SCRATCHFLOATS);
  // Filled with 99 so that a slot the unit never wrote is not mistaken for silence.
  std::vector<float> out = std::vector<float>(SND_SCRATCHFLOATS, 99.0f);
};

TEST_F(Units, OneShotZeroFillsItsLastPartialBlockThenEnds) {
  const int16_t data[5] = {1, -2, 3, -32768, 32767};
  SndUnit* source = make(8, data, 5);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(pull(source, 3), 1);
  // Two samples are left for a block of three. The third slot held 3 from the first pull, so
  // reading 0 there proves the fill was written.
  EXPECT_EQ(pull(source, 3), 1);
  EXPECT_EQ(out[0], -32768.0f);
  EXPECT_EQ(out[1], 32767.0f);
  EXPECT_EQ(out[2], 0.0f);
  // The position counts real samples only: 5, not the 6 that were delivered with the fill.
  EXPECT_EQ(position(source), 5);
  EXPECT_EQ(pull(source, 3), -1);
  SND_freeunit(source);
}

TEST_F(Units, LoopingRepeatsWithoutGapAndPlaysTheIntroOnce) {
  const int16_t data[4] = {10, 20, 30, 40};
  SndUnit* whole = make(8, data, 4, 0, 3);
  // One pull of 10 passes the loop end twice, so the wrap has to work inside a block.
  EXPECT_EQ(pull(whole, 10), 1);
  const float expectWhole[10] = {10, 20, 30, 40, 10, 20, 30, 40, 10, 20};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], expectWhole[i]) << i;
  SND_freeunit(whole);

  // The loop covers indices 2 and 3, so 10 and 20 are heard once and then 30 and 40 repeat.
  SndUnit* intro = make(8, data, 4, 2, 3);
  EXPECT_EQ(pull(intro, 7), 1);
  const float expectIntro[7] = {10, 20, 30, 40, 30, 40, 30};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expectIntro[i]) << i;
  SND_freeunit(intro);
}

TEST_F(Units, LoopEndPastTheSampleIsKeptInside) {
  const int16_t data[3] = {1, 2, 3};
  // The end 1000 is cut to the last index, 2, which leaves 2 and 3 as the loop.
  SndUnit* source = make(8, data, 3, 1, 1000);
  EXPECT_EQ(pull(source, 6), 1);
  const float expect[6] = {1, 2, 3, 2, 3, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expect[i]) << i;
  SND_freeunit(source);
}

TEST_F(Units, EightBitSamplesScaleBy256) {
  const int8_t data[4] = {-128, -1, 0, 127};
  SndUnit* source = make(9, data, 4);
  EXPECT_EQ(pull(source, 4), 1);
  // The factor brings 8-bit data to the 16-bit range: -128 becomes -32768 and 127 becomes 32512.
  const double expect[4] = {-128.0 * 256, -256.0, 0.0, 127.0 * 256};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], expect[i]);
  SND_freeunit(source);
}

TEST_F(Units, FormatsWithoutEntriesGiveNoSource) {
  const int16_t data[1] = {0};
  for (int format : {16, 23, 64, 10, 4, 22}) EXPECT_EQ(make(format, data, 1), nullptr) << format;
  // Unknown codes play as 16-bit PCM.
  SndUnit* source = make(77, data, 1);
  ASSERT_NE(source, nullptr);
  SND_freeunit(source);
}

TEST_F(Units, StreamedSourceTakesBlocksAndReportsWhatItPlayed) {
  // Static because the feed takes plain function pointers, and a lambda that converts to one
  // cannot capture locals.
  static std::vector<std::vector<int16_t>> blocks;
  static int reported;
  blocks = {{1, 2, 3}, {4, 5}};
  reported = 0;
  static const SndStreamFeed feed = {
      [](int, int, const void** data, int* samples, uint32_t* bytes, bool*) {
        if (blocks.empty()) return false;
        // The caller receives a pointer into this vector, so it has to outlive the callback; the
        // next block replaces it.
        static std::vector<int16_t> current;
        current = blocks.front();
        blocks.erase(blocks.begin());
        *data = current.data();
        *samples = static_cast<int>(current.size());
        *bytes = static_cast<uint32_t>(2 * current.size());
        return true;
      },
      [](int, int, int samples) { reported += samples; }, nullptr, nullptr};
  SND_setstreamfeed(&feed);
  SndUnit* source = make(8, nullptr, 0, 0, 0, false);
  ASSERT_NE(source, nullptr);
  // The first block has only three samples, so this pull must go on into the second. A streamed
  // source returns the number of samples it delivered.
  EXPECT_EQ(pull(source, 4), 4);
  const float first[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], first[i]);
  EXPECT_EQ(pull(source, 4), 1);  // one sample left, the rest zero
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_EQ(out[3], 0.0f);
  // The fifth sample has been delivered but not yet reported; its report arrives with the next
  // pull.
  EXPECT_EQ(reported, 4);
  // A stream without a block gives 0, not the -1 of a finished source in memory, since more data
  // may still come.
  EXPECT_EQ(pull(source, 4), 0);
  EXPECT_EQ(reported, 5);
  SND_setstreamfeed(nullptr);
  SND_freeunit(source);
}

TEST(Kernels, ConverterRoundsTiesToEvenSaturatesAndSilencesNotANumber) {
  struct Case {
    float in;
    int16_t out;
  };
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 32767.5 would round to 32768 and
  // is held at 32767.
  const Case cases[] = {{32767.5f, 32767}, {-32768.4f, -32768}, {100000.0f, 32767}, {-100000.0f, -32768},
                        {2.5f, 2},         {3.5f, 4},           {-2.5f, -2},        {0.49f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},   {-std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 32767}, {-std::numeric_limits<float>::infinity(), -32768}};
  for (const Case& c : cases) {
    int16_t got = 0;
    SND_floatto16(1, &c.in, &got);
    EXPECT_EQ(got, c.out) << c.in;
  }
}

TEST(Kernels, ConverterUnitPullsItsInput) {
  installMallocHooks();
  VectorSource source({1.4f, -7.6f, 40000.0f});
  int16_t written[3] = {};
  SndUnit* converter = SND_makeconverter(written);
  converter->inputA = &source.unit;
  std::vector<float> a(SND_SCRATCHFLOATS), b(SND_SCRATCHFLOATS);
  EXPECT_EQ(converter->process(converter, 3, a.data(), b.data(), 0), 3);
  EXPECT_EQ(written[0], 1);
  EXPECT_EQ(written[1], -8);
  EXPECT_EQ(written[2], 32767);
  // The end of the input is passed on as -1 by the converter.
  EXPECT_EQ(converter->process(converter, 3, a.data(), b.data(), 0), -1);
  SND_freeunit(converter);
}

TEST(Kernels, PlainAndSimdVariantsGiveTheSameBits) {
  // 1027 is three more than a multiple of 4, so the samples left over after whole groups of four
  // are tested too.
  std::vector<int16_t> words(1027);
  std::vector<float> source(1027), plain(1027), simd(1027);
  for (size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<int16_t>(i * 7919 - 32768);
    source[i] = static_cast<float>(std::sin(i * 0.37) * 30000.0 + i * 1e-3);
    // Mixing adds to what the destination already holds, so both copies must start out equal.
    plain[i] = simd[i] = static_cast<float>(std::cos(i * 0.11) * 12345.678);
  }
  SND_mixadd_plain(1027, 0.7071f, source.data(), plain.data());
  SND_mixadd_sse(1027, 0.7071f, source.data(), simd.data());
  // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 would count as
  // different.
  EXPECT_EQ(0, std::memcmp(plain.data(), simd.data(), plain.size() * sizeof(float)));
  // Reference: the sum in double, rounded twice as the float kernel does.
  EXPECT_NEAR(plain[5], std::cos(5 * 0.11) * 12345.678 + 0.7071 * source[5], 0.01);
  SND_int16tofloat_plain(1027, words.data(), plain.data());
  SND_int16tofloat_sse(1027, words.data(), simd.data());
  EXPECT_EQ(0, std::memcmp(plain.data(), simd.data(), plain.size() * sizeof(float)));
  // Every 16-bit integer fits a float exactly, so no tolerance is needed.
  for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(plain[i], static_cast<double>(words[i]));
}

TEST(Kernels, InterleaveTakesPlanesInTheGivenOrder) {
  const int16_t planes[4] = {1, 2, 10, 20};  // plane 0 then plane 1, two frames each
  // Entry i names the plane for output slot i. Each frame therefore starts with plane 1: 10, 1,
  // then 20, 2.
  const int order[2] = {1, 0};
  int16_t out[4];
  SND_interleave(2, 2, order, planes, out);
  const int16_t expect[4] = {10, 1, 20, 2};
  EXPECT_EQ(0, std::memcmp(out, expect, sizeof(out)));
}

TEST(Chains, InsertKeepsPriorityOrderAndConnectRefusesATakenInput) {
  SndUnit a{}, b{}, c{}, d{};
  a.priority = 240;
  b.priority = 40;
  c.priority = 160;
  d.priority = 160;
  SndUnit* head = nullptr;
  for (SndUnit* u : {&a, &b, &c, &d}) SND_insertunit(&head, u);
  std::vector<SndUnit*> order;
  for (SndUnit* u = head; u; u = u->inputA) order.push_back(u);
  // Low priorities come first, and a unit goes in front of others with an equal one: d was
  // inserted after c and stands before it.
  EXPECT_EQ(order, (std::vector<SndUnit*>{&b, &d, &c, &a}));
  SND_removeunit(&head, &c);
  EXPECT_EQ(d.inputA, &a);

  SndUnit x{}, y{}, z{};
  // Joins output 2 of x to input 1 of y. Both ends record the link, and y also keeps the number of
  // the output it reads from.
  EXPECT_EQ(SND_connectunits(&x, 2, &y, 1), 0);
  EXPECT_EQ(y.inputA, &x);
  EXPECT_EQ(x.outputB, &y);
  EXPECT_EQ(y.outputSelector, 2);
  // Input 1 of y already belongs to x, so z is turned away there but accepted at input 2.
  EXPECT_EQ(SND_connectunits(&z, 1, &y, 1), -1);
  EXPECT_EQ(SND_connectunits(&z, 1, &y, 2), 0);
}

TEST(Helpers, BigEndianSignExtendsShortValues) {
  const uint8_t bytes[4] = {0xFF, 0x80, 0x01, 0x02};
  EXPECT_EQ(SND_readbigendian(bytes, 1), -1);
  // The bytes 80 01 make 32769; with the top bit set, 65536 is taken off, which leaves -32767.
  EXPECT_EQ(SND_readbigendian(bytes + 1, 2), -32767);
  EXPECT_EQ(SND_readbigendian(bytes + 1, 3), 0x800102 - 0x1000000);
  EXPECT_EQ(SND_readbigendian(bytes, 4), static_cast<int32_t>(0xFF800102u));
}

TEST(Helpers, RandomSpreadClampsItsSpread) {
  for (int draw = 0; draw < 50; ++draw) {
    // The same seed is set before each draw, so the two results can differ only through the
    // spread. 70000 must act like 65536.
    SND_seedrandom(draw);
    const int wide = SND_randomspread(70000);
    SND_seedrandom(draw);
    EXPECT_EQ(wide, SND_randomspread(65536));
    SND_seedrandom(draw);
    const uint32_t r = SND_random();
    // Reference: ((r & 0x7FFF) - 0x4000) * spread / 2^14, floored.
    SND_seedrandom(draw);
    // With a spread of 1000 the results run from -1000 to 999. Flooring matters below zero: a draw
    // of 16383 gives about -0.06 and so -1, where truncation would give 0.
    EXPECT_EQ(SND_randomspread(1000), static_cast<int>(std::floor((double(r & 0x7FFF) - 16384.0) * 1000.0 / 16384.0)));
    EXPECT_GE(wide, -65536);
    EXPECT_LT(wide, 65536);
  }
  EXPECT_EQ(SND_randomspread(-5), 0);
}

TEST(Helpers, LayoutDefaults) {
  // Fills the global layout table, so it has to run before the entries are read.
  SND_layoutdefaults();
  EXPECT_EQ(SND_layouts[0][5].weight, 32767);
  EXPECT_EQ(SND_layouts[1][5].weight, 0);
  EXPECT_EQ(SND_layouts[3][0].angle, 0xE000);
  EXPECT_EQ(SND_layouts[4][3].angle, 0x6000);
  EXPECT_EQ(SND_layouts[6][3].angle, 0xA000);
  EXPECT_EQ(SND_layouts[5][4].weight, 0);
}

}  // namespace
