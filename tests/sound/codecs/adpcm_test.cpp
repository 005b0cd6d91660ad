// The ADPCM decoder against a reference decoder in double precision written
// here, the two block decoders against each other, sndgen's encoder, and the
// one-shot, looping and streamed sources.
#include "sound/codecs/adpcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "fuzz_seed.h"
#include "sound/encoders/adpcm_encoder.h"
#include "unit_feed.h"

namespace {

// The reference: the format decoded in double precision from its definition.
struct AdpcmReference {
  // The history outlives a decode call, so two calls on one object read as one continuous stream,
  // and a fresh AdpcmReference{} starts from silence. Some tests write these fields directly
  // before a decode.
  double newest = 0, older = 0;

  // count samples of data (zeros once the data ends).
  std::vector<double> decode(const std::vector<uint8_t>& data, size_t count, size_t from = 0) {
    // Row p holds predictor p's weights: the first for the newest sample, the second for the one
    // before it.
    static const double taps[4][2] = {{0, 0}, {0.9375, 0}, {1.796875, -0.8125}, {1.53125, -0.859375}};
    std::vector<double> out;
    size_t at = from;
    // Blocks are decoded whole, 28 samples at a time, and the surplus is cut at the end. For a
    // count of 50 two blocks are decoded, so the history then stands at sample 56, not 50.
    while (out.size() < count) {
      // A raw block is 61 bytes: the marker, two 16-bit history values and 28 16-bit samples (1 +
      // 4 + 56). One cut short fails this test and the next, and ends up as zeros.
      if (at < data.size() && data[at] == 0xEE && data.size() - at >= 61) {
        // Values are stored high byte first; the cast to int16_t restores the sign, so FB 2E gives
        // -1234.
        auto big = [&](size_t i) { return static_cast<double>(static_cast<int16_t>(data[i] << 8 | data[i + 1])); };
        // The history comes from the block's header, not from its last two samples, and the two
        // may differ.
        newest = big(at + 1);
        older = big(at + 3);
        for (int i = 0; i < 28; ++i) out.push_back(big(at + 5 + 2 * i));
        at += 61;
      } else if (at < data.size() && data[at] != 0xEE && data.size() - at >= 15) {
        // The header byte's high nibble is the predictor and its low nibble the shift. A predictor
        // above 3 has no row in taps and counts as 0.
        const int p = data[at] >> 4 < 4 ? data[at] >> 4 : 0;
        const int s = data[at] & 15;
        for (int i = 0; i < 28; ++i) {
          // The high nibble comes first: samples 0 and 1 share the byte after the header, samples
          // 26 and 27 the block's last byte.
          int r = i % 2 ? data[at + 1 + i / 2] & 15 : data[at + 1 + i / 2] >> 4;
          // Four-bit two's complement: 7 stays 7, 8 becomes -8 and 15 becomes -1.
          if (r >= 8) r -= 16;
          // The scale is 2 to the power 12 - s: a nibble of 7 gives 28672 at shift 0 and 7 at
          // shift 12.
          const double residual = s > 12 ? 0.0 : r * std::ldexp(1.0, 12 - s);
          const double sample = taps[p][0] * newest + residual + taps[p][1] * older;
          // older has to take the previous value before newest is overwritten, or both would hold
          // the same sample.
          older = newest;
          newest = sample;
          out.push_back(sample);
        }
        at += 15;
      } else {
        // No whole block is left. Moving at to the end keeps a partial tail from being taken for a
        // block on the next turn, and the history stays as it was.
        out.resize(out.size() + 28, 0.0);
        at = data.size();
      }
    }
    out.resize(count);
    return out;
  }
};

// Without raw blocks each block is 15 bytes for 28 samples, and callers work out sizes and sample
// counts from that. With them, about one block in five is 61 bytes long.
std::vector<uint8_t> randomBlocks(std::mt19937& random, int blocks, bool withRaw) {
  std::vector<uint8_t> data;
  for (int b = 0; b < blocks; ++b) {
    if (withRaw && random() % 5 == 0) {
      data.push_back(0xEE);
      for (int i = 0; i < 60; ++i) data.push_back(static_cast<uint8_t>(random()));
      continue;
    }
    // Predictors 0..3 mostly, now and then a nibble above 3; shifts 0..15.
    const int p = random() % 8 == 0 ? 4 + static_cast<int>(random() % 12) : static_cast<int>(random() % 4);
    const int s = static_cast<int>(random() % 16);
    data.push_back(static_cast<uint8_t>(p << 4 | s));
    // Predictor 14 with shift 14 would read as the raw marker and throw off the block boundaries
    // after it. 0xED decodes alike as a coded block: predictor above 3, residuals all zero.
    if (data.back() == 0xEE) data.back() = 0xED;
    for (int i = 0; i < 14; ++i) data.push_back(static_cast<uint8_t>(random()));
  }
  return data;
}

// Decodes count samples of data in reads of step.
std::vector<float> decodeAll(const std::vector<uint8_t>& data, int count, int step, uint32_t features) {
  SndAdpcmDecoder decoder;
  SND_adpcminit(&decoder, features);
  // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_EQ(SND_adpcmstart(&decoder, data.data(), static_cast<uint32_t>(data.size()), count), 0);
  std::vector<float> out(static_cast<size_t>(count));
  int done = 0;
  while (done < count) {
    // The last request may ask for more than remains: with count 100 and step 30, the fourth asks
    // for 30 with 10 left. out has room only because a read stops at the started count.
    const int read = SND_adpcmread(&decoder, out.data() + done, step);
    EXPECT_GT(read, 0);
    // A failed EXPECT does not leave the loop, so without this a decoder that returns 0 would hang
    // the test.
    if (read <= 0) break;
    done += read;
  }
  // Once the count is used up, a further read must return 0.
  EXPECT_EQ(SND_adpcmread(&decoder, out.data(), step), 0);
  return out;
}

// Within float rounding: relative to the signal's peak, since the error of
// the recurrence follows the history, not the sample at hand.
void expectNear(const std::vector<float>& got, const std::vector<double>& want, const char* what) {
  // The sizes are compared fatally first because the loop below indexes both vectors by got's
  // size.
  ASSERT_EQ(got.size(), want.size()) << what;
  // Starting at 1 keeps a tolerance of 1e-5 for silent signals; a peak of 20000 allows an error of
  // 0.2.
  double peak = 1;
  for (const double value : want) peak = std::max(peak, std::fabs(value));
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5 * peak) << what << " sample " << i;
}

TEST(Adpcm, TablesAsTheFormatDefinesThem) {
  const float taps[4][2] = {{0, 0}, {0.9375f, 0}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};
  EXPECT_EQ(std::memcmp(taps, SND_adpcmtaps, sizeof(taps)), 0);
  const struct {
    int shift, nibble;
    float value;
  } cases[] = {{0, 1, 4096}, {0, 7, 28672}, {0, 8, -32768}, {0, 15, -4096}, {12, 1, 1}, {12, 8, -8},
               {4, 3, 768},  {13, 7, 0},    {14, 8, 0},      {15, 15, 0},    {11, 9, -14}};
  // Each entry is the signed nibble times 2 to the power 12 - shift: shift 4, nibble 3 gives 3 *
  // 256 = 768, and shift 11, nibble 9 gives -7 * 2 = -14. From shift 13 on the entry is 0.
  for (const auto& c : cases) EXPECT_EQ(SND_adpcmresiduals[c.shift][c.nibble], c.value) << c.shift << " " << c.nibble;
}

// Global because the decoder calls its block function through a plain pointer, which can carry no
// state of the test's own. The test has to zero it before counting.
int blockCalls = 0;
// Counts the call and passes it on, so the samples are still decoded and can be checked as well.
void countingBlocks(SndAdpcmContext* context) {
  ++blockCalls;
  SND_adpcmblocks_memory(context);
}

TEST(Adpcm, ARequestOfOneDecodesOneBlockAndTheNext27DecodeNothing) {
  std::mt19937 random(5);
  const std::vector<uint8_t> data = randomBlocks(random, 2, false);
  SndAdpcmDecoder decoder;
  SND_adpcminit(&decoder, 0);
  // Set after SND_adpcminit, so that it replaces whatever the init left in the field.
  decoder.decodeBlocks = countingBlocks;
  ASSERT_EQ(SND_adpcmstart(&decoder, data.data(), static_cast<uint32_t>(data.size()), 56), 0);
  const std::vector<double> want = AdpcmReference{}.decode(data, 56);
  blockCalls = 0;
  for (int i = 0; i < 28; ++i) {
    float sample;
    ASSERT_EQ(SND_adpcmread(&decoder, &sample, 1), 1);
    EXPECT_NEAR(sample, want[static_cast<size_t>(i)], 1e-5 * std::max(1.0, std::fabs(want[static_cast<size_t>(i)])));
    // Checked after each sample: the first read decodes the block, and the other 27 have to be
    // served from what the decoder kept.
    EXPECT_EQ(blockCalls, 1) << "after sample " << i;
  }
  float sample;
  ASSERT_EQ(SND_adpcmread(&decoder, &sample, 1), 1);
  EXPECT_EQ(blockCalls, 2);
}

TEST(Adpcm, ARawBlockSetsTheHistoryFromItsHeader) {
  // Predictor 1, shift 6 and nonzero residuals leave a history behind that the raw block's header
  // must replace.
  std::vector<uint8_t> data = {0x16, 0x71, 0x23, 0x45, 0x67, 0x01, 0x23, 0x45, 0x67, 0x01, 0x23, 0x45, 0x67, 0x01, 0x23};
  data.push_back(0xEE);
  const int16_t header[2] = {-1234, 2000};
  for (const int16_t h : header) data.push_back(static_cast<uint8_t>(h >> 8)), data.push_back(static_cast<uint8_t>(h));
  // The samples run from 0 to 8100. The last two, 7800 and 8100, are far from the header's values,
  // so a history taken from the wrong place shows.
  for (int i = 0; i < 28; ++i) data.push_back(static_cast<uint8_t>((i * 300) >> 8)), data.push_back(static_cast<uint8_t>(i * 300));
  // Predictor 2, shift 12, residuals all 0: the block only continues the prediction.
  data.push_back(0x2C);
  data.insert(data.end(), 14, 0);
  SndAdpcmDecoder decoder;
  SND_adpcminit(&decoder, 0);
  ASSERT_EQ(SND_adpcmstart(&decoder, data.data(), static_cast<uint32_t>(data.size()), 84), 0);
  std::vector<float> out(84);
  // Reads exactly the first two blocks, so the history fetched below is the one the raw block
  // left.
  ASSERT_EQ(SND_adpcmread(&decoder, out.data(), 56), 56);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(out[static_cast<size_t>(28 + i)], i * 300);
  float newest, older;
  SND_adpcmgethistory(&decoder, &newest, &older);
  EXPECT_EQ(newest, -1234);
  EXPECT_EQ(older, 2000);
  ASSERT_EQ(SND_adpcmread(&decoder, out.data() + 56, 28), 28);
  // The header's values give -2217.34375 - 1625 = -3842.34375; the raw block's last samples would
  // give 8217.1875.
  EXPECT_EQ(out[56], 1.796875f * -1234 + 0.0f + -0.8125f * 2000) << "not from the block's last samples";
  expectNear(out, AdpcmReference{}.decode(data, 84), "raw in the middle");
}

TEST(Adpcm, ShiftsThirteenToFifteenMakeEveryResidualZero) {
  for (int shift = 13; shift <= 15; ++shift) {
    // The nibbles are 7 and 15, neither of them zero, so zero residuals can only come from the
    // shift.
    std::vector<uint8_t> data(15, 0x7F);
    data[0] = static_cast<uint8_t>(0x10 | shift);
    SndAdpcmDecoder decoder;
    SND_adpcminit(&decoder, 0);
    // Set before the start, which must keep it: the first sample is predicted from 1000.
    SND_adpcmsethistory(&decoder, 1000, 77);
    ASSERT_EQ(SND_adpcmstart(&decoder, data.data(), 15, 28), 0);
    float out[28];
    ASSERT_EQ(SND_adpcmread(&decoder, out, 28), 28);
    // With predictor 1 and no residual each sample is 0.9375 of the one before: 1000, then 937.5,
    // then 878.90625.
    float expect = 1000;
    for (int i = 0; i < 28; ++i) {
      expect = 0.9375f * expect + 0.0f + 0.0f * (i ? out[i - 1] : 1000.0f);
      EXPECT_EQ(out[i], expect) << shift << " " << i;
    }
  }
}

TEST(Adpcm, AStartWhileSamplesRemainGivesMinusOneAndChangesNothing) {
  std::mt19937 random(9);
  const std::vector<uint8_t> data = randomBlocks(random, 3, true);
  SndAdpcmDecoder decoder;
  SND_adpcminit(&decoder, 0);
  // Nothing is pending yet, so this -1 is for the null pointer alone.
  EXPECT_EQ(SND_adpcmstart(&decoder, nullptr, 15, 28), -1) << "no data";
  ASSERT_EQ(SND_adpcmstart(&decoder, data.data(), static_cast<uint32_t>(data.size()), 60), 0);
  float out[10];
  ASSERT_EQ(SND_adpcmread(&decoder, out, 10), 10);
  SndAdpcmDecoder before;
  // A bytewise copy takes the padding along, which the memcmp of the whole struct below depends
  // on.
  std::memcpy(&before, &decoder, sizeof(decoder));
  EXPECT_EQ(SND_adpcmstart(&decoder, data.data(), 15, 28), -1);
  EXPECT_EQ(std::memcmp(&before, &decoder, sizeof(decoder)), 0);
}

TEST(Adpcm, BothBlockDecodersGiveTheSameBitsAsEachOtherAndFollowTheReference) {
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    const int blocks = 1 + static_cast<int>(random() % 40);
    const std::vector<uint8_t> data = randomBlocks(random, blocks, true);
    // From 1 to 30 samples more than the blocks can hold, so some rounds also compare the zeros
    // after the data.
    const int count = static_cast<int>(random() % static_cast<unsigned>(blocks * 28 + 30)) + 1;
    const int step = 1 + static_cast<int>(random() % 100);
    // The two runs differ in read size as well as in block decoder, so equal bits also show that
    // the result does not depend on how the reads are cut.
    const std::vector<float> registers = decodeAll(data, count, step, SNDCPU_SSE);
    const std::vector<float> memory = decodeAll(data, count, 256, 0);
    // Compared as bits, with no tolerance: even 0.0 against -0.0 would fail.
    ASSERT_EQ(std::memcmp(registers.data(), memory.data(), registers.size() * sizeof(float)), 0) << round;
    expectNear(registers, AdpcmReference{}.decode(data, static_cast<size_t>(count)), "random");
  }
}

TEST(Adpcm, DataShorterThanItsSamplesEndsInZerosWithoutReadingPast) {
  std::mt19937 random(3);
  const std::vector<uint8_t> whole = randomBlocks(random, 4, false);
  // No data, one byte short of a block, exactly one block, two blocks and 10 bytes, three blocks
  // and 14 bytes.
  for (const size_t bytes : {size_t{0}, size_t{14}, size_t{15}, size_t{40}, size_t{59}}) {
    // An allocation of exactly the short size: AddressSanitizer sees any read past it.
    const std::vector<uint8_t> data(whole.begin(), whole.begin() + static_cast<long>(bytes));
    SndAdpcmDecoder decoder;
    SND_adpcminit(&decoder, SNDCPU_SSE);
    // An empty vector's data() may be null, and a start with null data is refused, so the empty
    // case needs a real address.
    static const uint8_t none = 0;
    ASSERT_EQ(SND_adpcmstart(&decoder, bytes ? data.data() : &none, static_cast<uint32_t>(bytes), 112), 0);
    // Filled with 5 so that the zeros checked below must have been written by the read.
    std::vector<float> out(112, 5.0f);
    ASSERT_EQ(SND_adpcmread(&decoder, out.data(), 112), 112);
    // The integer division drops the partial block: 40 bytes give 2 blocks, so 56 samples.
    const size_t decoded = bytes / 15 * 28;
    for (size_t i = decoded; i < 112; ++i) ASSERT_EQ(out[i], 0.0f) << bytes << " " << i;
    expectNear(out, AdpcmReference{}.decode(data, 112), "short");
  }
}

TEST(Adpcm, TheEncodersRoundTripKeepsItsFloorOnASine) {
  std::vector<int16_t> sine(22050);
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 22050)));
  sndgen::AdpcmHistory history;
  const std::vector<uint8_t> coded = sndgen::EncodeAdpcm(sine, &history);
  ASSERT_EQ(coded.size(), sndgen::AdpcmBytes(static_cast<uint32_t>(sine.size())));
  const std::vector<float> decoded = decodeAll(coded, static_cast<int>(sine.size()), 256, 0);
  double signal = 0, noise = 0;
  for (size_t i = 0; i < sine.size(); ++i) {
    signal += double(sine[i]) * sine[i];
    noise += (decoded[i] - double(sine[i])) * (decoded[i] - double(sine[i]));
  }
  const double snr = 10 * std::log10(signal / noise);
  // Measured 43.3 dB; the floor keeps a margin.
  EXPECT_GE(snr, 38.0);
  // 22050 samples need 788 blocks, which hold 22064. The encoder's history is the one after the
  // padding, so the decoder has to run to the end of the last block to compare.
  const std::vector<float> padded = decodeAll(coded, static_cast<int>(coded.size() / 15 * 28), 256, 0);
  EXPECT_EQ(history.newest, padded.back()) << "the encoder's history is the decoder's";
  EXPECT_EQ(history.older, padded[padded.size() - 2]);
  std::printf("ADPCM round trip of a 1 kHz sine: %.1f dB\n", snr);
  sndgen::AdpcmHistory rawHistory;
  // Here the encoder is told to write raw blocks only, 788 * 61 bytes. They hold the 16-bit
  // samples themselves, which a float represents exactly, so the check below needs no tolerance.
  const std::vector<uint8_t> raw = sndgen::EncodeAdpcm(sine, &rawHistory, true);
  ASSERT_EQ(raw.size(), (sine.size() + 27) / 28 * 61);
  const std::vector<float> exact = decodeAll(raw, static_cast<int>(sine.size()), 100, SNDCPU_SSE);
  for (size_t i = 0; i < sine.size(); ++i) ASSERT_EQ(exact[i], sine[i]) << i;
}

// The fuzz target's seeds: a tone coded by the encoder, looping inside its
// data (revision 1) and with a separately coded loop (revision 2).
TEST(Adpcm, FuzzSeedsComeFromTheEncoder) {
  std::vector<int16_t> tone(280);
  // A sawtooth from -16000 to 15200 with a period of 40 samples. The arithmetic is unsigned and
  // wraps below 16000; the cast to int16_t brings back the negative values.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 40) * 800 - 16000);
  sndgen::AdpcmHistory history;
  const std::vector<uint8_t> coded = sndgen::EncodeAdpcm(tone, &history);
  const std::vector<uint8_t> raw = sndgen::EncodeAdpcm(std::vector<int16_t>(56, 1234), &history, true);
  // Lays out a seed as the control byte, then count, loop start and loop end as 16 bits each, low
  // byte first, then the coded data. A count of 336 becomes 50 01.
  auto seed = [](uint8_t control, int count, int loopStart, int loopEnd, std::vector<uint8_t> data) {
    std::vector<uint8_t> input{control};
    for (const int value : {count, loopStart, loopEnd}) {
      input.push_back(static_cast<uint8_t>(value));
      input.push_back(static_cast<uint8_t>(value >> 8));
    }
    input.insert(input.end(), data.begin(), data.end());
    return input;
  };
  std::vector<uint8_t> both = coded;
  both.insert(both.end(), raw.begin(), raw.end());
  ExpectFuzzSeed("adpcm", "sndgen-tone-loop-inside.bin", seed(0x3E, 280, 30, 250, coded));
  // The 280 coded samples and the 56 raw ones make up the count of 336; the loop end is inclusive,
  // hence 335.
  ExpectFuzzSeed("adpcm", "sndgen-tone-loop-apart.bin", seed(0x01, 336, 140, 335, both));
}

class AdpcmSources : public ::testing::Test {
 protected:
  void SetUp() override {
    installMallocHooks();
    // Cleared before registering, so a test finds only the ADPCM sources whatever ran before it.
    SND_clearsourcetable();
    SND_registeradpcm();
  }
  void TearDown() override {
    // unit is null here when a test has freed its last source itself; such tests reset the pointer
    // so that nothing is freed twice.
    SND_freeunit(unit);
    SND_setstreamfeed(nullptr);
  }
  // Overwrites unit without freeing the one before, so a test that makes several sources has to
  // free each first.
  SndUnit* make(bool inMemory, const SndSourceDescription& d) {
    SndPositionFn position = nullptr;
    unit = SND_makesource(inMemory, 10, d, &position);
    EXPECT_NE(unit, nullptr);
    EXPECT_NE(position, nullptr);
    return unit;
  }
  std::vector<float> pull(int n, int* result = nullptr) {
    // Filled with 99 so that places the source failed to write stand out from its zeros.
    std::vector<float> out(static_cast<size_t>(n), 99.0f);
    const int r = unit->process(unit, n, scratch.data(), out.data(), 0);
    if (result) *result = r;
    return out;
  }
  SndUnit* unit = nullptr;
  std::vector<float> scratch = std::vector<float>(SND_SCRATCHFLOATS);
};

TEST_F(AdpcmSources, OneShotZeroFillsItsTailThenEnds) {
  std::mt19937 random(11);
  const std::vector<uint8_t> data = randomBlocks(random, 2, false);
  SndSourceDescription d{};
  d.data = data.data();
  d.dataBytes = static_cast<uint32_t>(data.size());
  d.sampleCount = 50;
  make(true, d);
  int result;
  const std::vector<float> out = pull(64, &result);
  // The block in which the sample ends still counts as full: 50 samples and 14 zeros return 64.
  // Only the next pull reports the end with -1.
  EXPECT_EQ(result, 64);
  expectNear(std::vector<float>(out.begin(), out.begin() + 50), AdpcmReference{}.decode(data, 50), "one-shot");
  for (size_t i = 50; i < 64; ++i) EXPECT_EQ(out[i], 0.0f);
  pull(16, &result);
  EXPECT_EQ(result, -1);
}

TEST_F(AdpcmSources, LoopingInsideTheDataSkipsToTheLoopStartOnEveryRepeat) {
  std::mt19937 random(21);
  const std::vector<uint8_t> data = randomBlocks(random, 6, false);
  // One pass of the whole sample, decoded as the decoder does it.
  const std::vector<float> pass = decodeAll(data, 168, 168, 0);
  // Loop starts on a block boundary, two samples into a block, at the very beginning, and on the
  // last sample of a block.
  for (const int loopStart : {28, 30, 0, 55}) {
    for (const int revision : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "loop start " << loopStart << ", revision " << revision);
      SndSourceDescription d{};
      d.data = data.data();
      d.dataBytes = static_cast<uint32_t>(data.size());
      d.sampleCount = 168;
      d.loopStart = loopStart;
      // The loop end is inclusive: a pass plays samples 0 to 150, which is why the expected data
      // is cut at 151.
      d.loopEnd = 150;
      d.codecRevision = revision;
      make(true, d);
      std::vector<float> got;
      // Six pulls of 97 make 582 samples, enough for several repeats, with the loop point falling
      // at different places within a pull.
      for (int b = 0; b < 6; ++b) {
        const std::vector<float> block = pull(97);
        got.insert(got.end(), block.begin(), block.end());
      }
      // The first pass to the loop end, then the loop body again and again,
      // bit for bit: the saved history resumes exactly at the loop start.
      std::vector<float> want(pass.begin(), pass.begin() + 151);
      while (want.size() < got.size()) want.insert(want.end(), pass.begin() + loopStart, pass.begin() + 151);
      want.resize(got.size());
      ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0);
      SND_freeunit(unit);
      unit = nullptr;
    }
  }
}

TEST_F(AdpcmSources, LoopingWithASeparatelyCodedLoopCarriesTheHistoryOn) {
  std::mt19937 random(31);
  const std::vector<uint8_t> before = randomBlocks(random, 2, false);
  const std::vector<uint8_t> loop = randomBlocks(random, 2, true);
  SndSourceDescription d{};
  d.data = before.data();
  d.dataBytes = static_cast<uint32_t>(before.size());
  d.loopData = loop.data();
  d.loopBytes = static_cast<uint32_t>(loop.size());
  d.sampleCount = 112;
  d.loopStart = 56;
  d.loopEnd = 111;
  d.codecRevision = 2;
  make(true, d);
  std::vector<float> got = pull(56 + 56 * 3);
  // One reference decodes everything, so each repeat starts from the history the previous one
  // left. The repeats can therefore differ, and one decoded body could not simply be copied.
  AdpcmReference reference;
  std::vector<double> want = reference.decode(before, 56);
  for (int repeat = 0; repeat < 3; ++repeat) {
    const std::vector<double> body = reference.decode(loop, 56);
    want.insert(want.end(), body.begin(), body.end());
  }
  expectNear(got, want, "separate loop");
}

TEST_F(AdpcmSources, StreamedBlocksTakeTheirHistoryPrefixUpToRevisionOneAndCarryItAfter) {
  std::mt19937 random(41);
  for (const int revision : {1, 2}) {
    SCOPED_TRACE(revision);
    QueuedFeed::reset();
    AdpcmReference reference;
    std::vector<double> want;
    for (int b = 0; b < 3; ++b) {
      std::vector<uint8_t> coded = randomBlocks(random, 2, false);
      // The last block holds 40 of its 56 samples, so the stream is 56 + 56 + 40 = 152 samples
      // long.
      const int samples = b == 2 ? 40 : 56;
      if (revision == 1) {
        // Different for each block and unrelated to what the previous one left, so a decoder that
        // carried its history on instead would miss the reference.
        const int16_t history[2] = {static_cast<int16_t>(1000 * (b + 1)), static_cast<int16_t>(-700 * b)};
        reference.newest = history[0];
        reference.older = history[1];
        std::vector<uint8_t> prefixed(4);
        // The prefix is copied in the machine's own byte order, newest value first, unlike a raw
        // block's header, which is high byte first.
        std::memcpy(prefixed.data(), history, 4);
        prefixed.insert(prefixed.end(), coded.begin(), coded.end());
        QueuedFeed::blocks.push_back({prefixed, samples, false});
      } else {
        QueuedFeed::blocks.push_back({coded, samples, false});
      }
      const std::vector<double> part = reference.decode(coded, static_cast<size_t>(samples));
      want.insert(want.end(), part.begin(), part.end());
      // The decoder's history after a partial block is its last decoded block's.
      if (samples < 56) reference.decode(coded, 56);
    }
    SND_setstreamfeed(&QueuedFeed::feed);
    SndSourceDescription d{};
    d.codecRevision = revision;
    d.voice = 0;
    make(false, d);
    int result;
    std::vector<float> got = pull(100, &result);
    EXPECT_EQ(result, 100);
    const std::vector<float> rest = pull(100, &result);
    EXPECT_EQ(result, 52) << "what the stream held";
    // The feed is told of played samples one pull late: the 52 just delivered are reported only by
    // the next pull, which brings the total to 152.
    EXPECT_EQ(QueuedFeed::reported, 100);
    got.insert(got.end(), rest.begin(), rest.begin() + 52);
    expectNear(got, want, "streamed");
    for (size_t i = 52; i < 100; ++i) EXPECT_EQ(rest[i], 0.0f);
    pull(10, &result);
    // A stream that has run dry returns 0, where a finished one-shot returns -1.
    EXPECT_EQ(result, 0) << "nothing queued";
    EXPECT_EQ(QueuedFeed::reported, 152);
    SND_freeunit(unit);
    unit = nullptr;
  }
}

}  // namespace
