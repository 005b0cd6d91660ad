/*
 * Runs the stretch unit over known signals and compares the result with figures worked out
 * separately. stretch() builds a table and a source, pulls the unit to its end and counts the
 * samples, while referenceLength() replays the copy-or-splice decisions in double to predict that
 * count. The last test pulls by hand through a global stream feed, which it sets and clears
 * itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "sound/stretch/stretch.h"
#include "unit_feed.h"

namespace {

// Six header bytes, then one splice offset per segment. The header is a zero, half the segment
// length and the total in four big-endian bytes: 5000 gives 0, 0, 0x13, 0x88.
std::vector<uint8_t> table(int half, int total, int segments, uint8_t offset) {
  std::vector<uint8_t> t = {0, static_cast<uint8_t>(half), static_cast<uint8_t>(total >> 24),
                            static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 8),
                            static_cast<uint8_t>(total)};
  t.insert(t.end(), segments, offset);
  return t;
}

// Values stay between 500 and 1500, so stretch() can take the first 0.0f as the start of the zero
// fill.
std::vector<float> signal(int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(1000 + 500 * std::sin(i * 0.05));
  return v;
}

// Reference in double: the output length of the decisions over the whole input.
int referenceLength(int L, int total, double r, int offset) {
  double e = 0;
  int remaining = total, length = 0;
  while (remaining >= L) {
    // e is the output so far minus the ratio times the input so far; f is that error after a plain
    // copy, d after a splice, and the smaller magnitude wins. With L = 40, offset 4 and r = 2, m
    // is 24, f is -40 and d is -16, so the segment is repeated and gives 64 samples.
    const double f = e + L - r * L;
    const int m = L / 2 + offset;
    double d;
    int in, out;
    if (remaining < 2 * L) {
      // With less than two segments left there is no splice: the huge d loses to any f.
      d = 1e30;
      in = out = L;
    } else if (r >= 1) {
      d = e + L + m - r * L;
      in = L;
      out = L + m;
    } else {
      d = e + 2 * L - m - 2 * r * L;
      in = 2 * L;
      out = 2 * L - m;
    }
    if (std::fabs(f) < std::fabs(d)) {
      e = f;
      in = out = L;
    } else {
      e = d;
    }
    remaining -= in;
    length += out;
  }
  return length + remaining;
}

struct Stretched {
  std::vector<float> out;
  int produced = 0;  // samples before the zero fill
};

Stretched stretch(const std::vector<float>& in, int half, double ratio, int block, uint8_t offset = 4) {
  installMallocHooks();
  const int total = static_cast<int>(in.size());
  const std::vector<uint8_t> t = table(half, total, total / (2 * half) + 1, offset);
  VectorSource source(in);
  SndUnit* unit = SND_makestretch(t.data(), static_cast<uint32_t>(t.size()), -1);
  unit->inputA = &source.unit;
  // Fixed point with 4096 as 1.0; the cast truncates, so 0.7 becomes 2867.
  SND_stretchratio(unit, static_cast<int>(ratio * 4096));
  Stretched run;
  run.out = pullAll(unit, block, 1000);
  SND_freeunit(unit);
  while (run.produced < static_cast<int>(run.out.size()) && run.out[run.produced] != 0.0f) ++run.produced;
  return run;
}

TEST(Stretch, RatioOneCopiesTheInput) {
  const std::vector<float> in = signal(5000);
  const Stretched run = stretch(in, 20, 1.0, 256);
  ASSERT_EQ(run.produced, 5000);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(run.out[i], in[i]) << i;
}

TEST(Stretch, LengthsFollowTheRatio) {
  const struct {
    double ratio;
    int half, block;
  } cases[] = {{0.5, 20, 256}, {2.0, 20, 256}, {0.5, 50, 100}, {2.0, 255, 256}, {1.5, 32, 17}, {0.7, 16, 64}};
  const std::vector<float> in = signal(9000);
  for (const auto& c : cases) {
    const Stretched run = stretch(in, c.half, c.ratio, c.block);
    EXPECT_EQ(run.produced, referenceLength(2 * c.half, 9000, c.ratio, 4)) << c.ratio << " " << c.half;
    // With splice offsets of a whole segment every ratio in 0.5..2 is reachable.
    const Stretched whole = stretch(in, c.half, c.ratio, c.block, static_cast<uint8_t>(c.half));
    EXPECT_EQ(whole.produced, referenceLength(2 * c.half, 9000, c.ratio, c.half)) << c.ratio << " " << c.half;
    // An offset of half makes m equal to L, so a repeat turns L into 2L and a shortening turns 2L
    // into L.
    EXPECT_NEAR(whole.produced, 9000 * c.ratio, 4 * c.half) << c.ratio << " " << c.half;
  }
}

TEST(Stretch, RepeatCrossfadesBackIntoTheSegment) {
  // One segment of L = 8 repeated with m = 4 + 0: x0..x3, then the crossfade.
  std::vector<float> in(24);
  for (int i = 0; i < 24; ++i) in[i] = static_cast<float>(100 + i);
  const Stretched run = stretch(in, 4, 2.0, 12, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(run.out[k], in[k]);
  // The fade starts at in[4], which directly follows in[3], and moves towards in[k]. At k = 4 both
  // weights are 0.5, and 104 and 108 give 106.
  for (int k = 0; k < 8; ++k) {
    const double w = 1 - k / 8.0;
    EXPECT_NEAR(run.out[4 + k], (1 - w) * in[k] + w * in[k + 4], 1e-3) << k;
  }
}

TEST(Stretch, RefusesABadTable) {
  installMallocHooks();
  // Half the segment length is 0 here; a size of 5 also cuts the header short.
  const uint8_t zeroSegment[6] = {0, 0, 0, 0, 1, 0};
  EXPECT_EQ(SND_makestretch(zeroSegment, 6, -1), nullptr);
  EXPECT_EQ(SND_makestretch(zeroSegment, 5, -1), nullptr);
}

// A stream that holds as many samples as a test says, for voice 3 (no
// library runs: the voice is its own master, sub-channel 0).
struct HeldFeed {
  static inline int held = 0;
  static inline std::vector<std::pair<int, int>> asked;
  static constexpr SndStreamFeed feed = {[](int, int, const void**, int*, uint32_t*, bool*) { return false; }, [](int, int, int) {},
                                         [](int master, int channel) {
                                           asked.push_back({master, channel});
                                           return held;
                                         },
                                         nullptr};
};

TEST(Stretch, StreamedVoiceWaitsForItsStreamToHoldTheWholeInput) {
  installMallocHooks();
  const std::vector<float> in = signal(2000);
  const std::vector<uint8_t> t = table(20, 2000, 50, 4);
  VectorSource source(in);
  SndUnit* unit = SND_makestretch(t.data(), static_cast<uint32_t>(t.size()), 3);
  unit->inputA = &source.unit;
  std::vector<float> scratch(SND_SCRATCHFLOATS), output(SND_SCRATCHFLOATS);
  const auto pull = [&] { return unit->process(unit, 100, scratch.data(), output.data(), 0); };
  EXPECT_EQ(pull(), 0) << "no stream feed: nothing is held";
  SND_setstreamfeed(&HeldFeed::feed);
  // At ratio 1.0 a block of 100 takes three segments of 40: 120 samples.
  HeldFeed::held = 119;
  EXPECT_EQ(pull(), 0);
  EXPECT_TRUE(source.requests.empty()) << "nothing pulled";
  EXPECT_EQ(HeldFeed::asked.back(), (std::pair<int, int>{3, 0}));
  HeldFeed::held = 120;
  // One more sample completes the third segment, and all 120 are taken in one request though only
  // 100 go out.
  ASSERT_EQ(pull(), 100);
  EXPECT_EQ(source.requests, (std::vector<int>{120}));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(output[i], in[i]) << i;
  SND_setstreamfeed(nullptr);
  SND_freeunit(unit);
}

}  // namespace
