// The frame record: chunk layouts word by word, the quantisation against a
// double-precision model on random states, the worst-case size, and hostile
// records refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "cmn/ai/choreo/frame_record.h"

namespace {

constexpr double kTurnPrecise = 6.283185307179586;

std::vector<uint32_t> Words(const uint8_t* data, int size) {
  std::vector<uint32_t> words(static_cast<size_t>(size) / 4);
  std::memcpy(words.data(), data, words.size() * 4);
  return words;
}

// Nearly every field gets a distinct value other than zero, so that a field written to the wrong
// bits shows up in the expected words.
ChoreoFigure SampleFigure() {
  ChoreoFigure f;
  f.handle = 5;
  f.mirrored = true;
  f.primary.looping = true;
  f.primary.id = 300;
  f.attach = 2;
  f.helmetOn = true;
  f.primary.rate = 1.5f;
  f.facing = static_cast<float>(kTurnPrecise / 4);
  f.primary.length = 40;
  f.primary.time = 12.5f;
  f.x = -100.0f;
  f.z = 2000.0f;
  return f;
}

std::vector<uint8_t> Record(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace

TEST(FrameRecord, ChunksAreLaidOutWordByWord) {
  uint8_t buffer[CHOREO_RECORD_BYTES];
  ChoreoWriter writer(buffer, sizeof buffer);
  ASSERT_TRUE(writer.Figure(SampleFigure()));
  ChoreoNet net;
  net.handle = 45;
  net.facing = static_cast<float>(kTurnPrecise / 2);
  net.x = -8.0f;
  net.z = 4100.0f;
  ASSERT_TRUE(writer.Net(net));
  ChoreoPuck puck;
  puck.held = true;
  puck.y = 30.0f;
  puck.x = 10.0f;
  puck.z = -20.0f;
  puck.contactValue = 0.5f;
  puck.contactVector = {1000.0f, 5.0f, 4000.0f};
  ASSERT_TRUE(writer.Puck(puck));
  ASSERT_TRUE(writer.End());
  // The figure's id starts at bit 10 of its second word: 300 << 10 is 0x4b000. Its rate is 1.5 x
  // 65536 = 0x18000, its time 12.5 x 256 = 0xc80, and the fourth word holds 255 angle units below
  // the length, 40 << 14. Positions are signed 16-bit halves with x low, so 0x7d0ff9c is x -100
  // and z 2000. The net has 511 angle units from bit 6, and the contact value 0.5 is kept as 63.
  const std::vector<uint32_t> expected = {
      3, 0x284b185, 0x18000, 0xa00ff, 0xc80, 0x7d0ff9c,                 // figure
      7, 0x7fed, 0x1004fff8,                                            // net 45
      5, 0x1e01ae, 0x7f000000, 0xffec000a, 6, 0x3e8003f, 0xfa00005,     // puck and contact
      1, 63};                                                           // end
  EXPECT_EQ(Words(buffer, writer.Size()), expected);
}

TEST(FrameRecord, BenchLayerAndHelmetChunks) {
  uint8_t buffer[256];
  ChoreoWriter writer(buffer, sizeof buffer);
  ChoreoFigure bench;
  bench.kind = CHOREO_CHUNK_BENCH;
  bench.handle = 30;
  bench.mirrored = true;
  bench.z = -1200.0f;
  bench.attach = 3;
  bench.benchNegative = true;
  ASSERT_TRUE(writer.Figure(bench));
  ChoreoFigure skater;
  skater.handle = 31;
  skater.helmetOn = false;
  skater.layerCount = 1;
  skater.layers[0] = {77, 20, 3.0f, 0.5f, true, false, 6.0f, 1.0f};
  skater.hasHelmet = true;
  skater.helmetRotation = {0.0f, 0.6f, 0.0f, 0.8f};
  skater.helmetPosition = {1.0f, 2.0f, 3.0f};
  ASSERT_TRUE(writer.Figure(skater));
  const std::vector<uint32_t> words = Words(buffer, writer.Size());
  // Two words of bench, six of figure, three of layer and nine of helmet, so the chunks start at
  // words 0, 2, 8 and 11. The indices below rest on this, which is why it is an ASSERT.
  ASSERT_EQ(words.size(), 2u + 6u + 3u + 9u);
  EXPECT_EQ(words[0], 2u);
  // The bench figure's z is a signed 16-bit field from bit 8: -1200 is 0xFB50.
  EXPECT_EQ(words[1], 30u | 1u << 6 | 1u << 7 | 0xFB50u << 8 | 3u << 24 | 1u << 27);
  EXPECT_EQ(words[3], 31u) << "helmet-on bit clear";
  EXPECT_EQ(words[5] >> 10 & 15u, 1u) << "one layer";
  EXPECT_EQ(words[8], 4u | 77u << 8 | 20u << 20 | 1u << 30);
  // Time 3.0 x 256 = 768 fills the low 18 bits, the blend-in of 6 frames follows, and the weight
  // 1.0 becomes 255 in the top byte. The next word is the rate, 0.5 x 65536.
  EXPECT_EQ(words[9], 768u | 6u << 18 | 255u << 24);
  EXPECT_EQ(words[10], 32768u);
  EXPECT_EQ(words[11], 8u);
  EXPECT_EQ(words[12], 31u);
  // Four floats of rotation, then three of position, so index 1 is the rotation's y and index 6
  // the position's z. They are stored unscaled and can be compared exactly.
  float helmet[7];
  std::memcpy(helmet, &words[13], sizeof helmet);
  EXPECT_EQ(helmet[1], 0.6f);
  EXPECT_EQ(helmet[6], 3.0f);
}

TEST(FrameRecord, RandomStatesComeBackWithinTheQuantisation) {
  // A fixed seed, so each run draws the same states and a failure can be repeated.
  std::mt19937 rng(115);
  // The ranges stay inside the record's fields. A time below 1000 frames gives less than 256000
  // after scaling by 256, which fits the 18 bits a layer has for it (262144); a longer time would
  // run into the blend-in.
  std::uniform_real_distribution<float> pos(-4800.0f, 4800.0f), angle(0.0f, 6.2831f), frames(0.0f, 1000.0f),
      rate(0.05f, 3.0f), unit(0.0f, 1.0f);
  for (int round = 0; round < 500; ++round) {
    ChoreoFigure f;
    f.handle = static_cast<int>(rng() % 44);
    f.x = pos(rng);
    f.z = pos(rng);
    f.facing = angle(rng);
    f.primary.id = static_cast<int>(rng() % 4096);
    f.primary.time = frames(rng);
    f.primary.length = static_cast<int>(rng() % 1024);
    f.primary.rate = rate(rng);
    f.layerCount = static_cast<int>(rng() % 5);
    for (int i = 0; i < f.layerCount; ++i) {
      f.layers[i].id = static_cast<int>(rng() % 4096);
      f.layers[i].time = frames(rng);
      f.layers[i].rate = rate(rng);
      f.layers[i].weight = unit(rng);
      // Whole frames below 60, because a layer has only the six bits from 18 to 23 for them. That
      // is also why the value has to come back exactly.
      f.layers[i].blendIn = static_cast<float>(rng() % 60);
    }
    uint8_t buffer[CHOREO_RECORD_BYTES];
    ChoreoWriter writer(buffer, sizeof buffer);
    ASSERT_TRUE(writer.Figure(f));
    ASSERT_TRUE(writer.End());
    ChoreoRecordIndex index;
    ASSERT_TRUE(CHOREO_IndexRecord(buffer, writer.Size(), index));
    // The figure is the first chunk, so its offset is 0 and the buffer itself can be passed to
    // CHOREO_ReadFigure below.
    ASSERT_EQ(index.offset[f.handle], 0);
    ChoreoFigure back;
    CHOREO_ReadFigure(buffer, index.bytes[f.handle], back);
    // Positions truncate toward zero: within one unit, never further from zero.
    EXPECT_LT(std::fabs(double(back.x) - f.x), 1.0);
    EXPECT_LE(std::fabs(back.x), std::fabs(f.x));
    EXPECT_LT(std::fabs(double(back.z) - f.z), 1.0);
    // The signed difference brought into half a turn either way, so an angle just under a full
    // turn that comes back near zero does not count as a whole turn of error.
    double turn = std::fmod(double(back.facing) - f.facing + kTurnPrecise * 1.5, kTurnPrecise) - kTurnPrecise / 2;
    // Truncated, through 162.97 units a radian: within a unit and the constant's error.
    EXPECT_LE(std::fabs(turn), kTurnPrecise / 1024 * 1.05) << f.facing;
    EXPECT_EQ(back.primary.id, f.primary.id);
    EXPECT_EQ(back.primary.length, f.primary.length);
    EXPECT_LE(std::fabs(double(back.primary.time) - f.primary.time), 1.0 / 256);
    EXPECT_LE(std::fabs(double(back.primary.rate) - f.primary.rate), 1.0 / 65536);
    ASSERT_EQ(back.layerCount, f.layerCount);
    for (int i = 0; i < f.layerCount; ++i) {
      EXPECT_EQ(back.layers[i].id, f.layers[i].id);
      // Half a step of 1/255, where time and rate are allowed a whole step: the weight has to be
      // rounded to the nearest value, not cut off.
      EXPECT_LE(std::fabs(double(back.layers[i].weight) - f.layers[i].weight), 0.5 / 255 + 1e-6);
      EXPECT_EQ(back.layers[i].blendIn, f.layers[i].blendIn);
    }
  }
}

TEST(FrameRecord, AngleUnitsFollowTheRecordsConstants) {
  EXPECT_EQ(CHOREO_AngleUnits(0.0f), 0u);
  // x 162.97 truncated: a quarter turn is 255.99 units, half a turn 511.98.
  EXPECT_EQ(CHOREO_AngleUnits(static_cast<float>(kTurnPrecise / 4)), 255u);
  EXPECT_EQ(CHOREO_AngleUnits(static_cast<float>(kTurnPrecise / 2)), 511u);
  EXPECT_EQ(CHOREO_AngleUnits(static_cast<float>(kTurnPrecise / 4) + 0.01f), 257u);
  // 6.2822 x 162.97 is 1023.8, so angles just short of a full turn still fit in ten bits.
  EXPECT_EQ(CHOREO_AngleUnits(static_cast<float>(kTurnPrecise) - 0.001f), 1023u);
  // The way back has its own constant: 512 units give an angle about 0.00001 short of half a turn.
  EXPECT_NEAR(CHOREO_UnitsAngle(512), 3.1415808f, 1e-6f);
}

TEST(FrameRecord, MoreThanFourLayersRecordsTheFirstFour) {
  ChoreoFigure f;
  // The count exceeds the array, which has room for CHOREO_MAX_LAYERS entries. The writer has to
  // limit it before it reads the layers, and the size and the count read back both have to show
  // four.
  f.layerCount = 6;
  for (int i = 0; i < CHOREO_MAX_LAYERS; ++i) f.layers[i].id = 10 + i;
  uint8_t buffer[256];
  ChoreoWriter writer(buffer, sizeof buffer);
  ASSERT_TRUE(writer.Figure(f));
  ASSERT_TRUE(writer.End());
  EXPECT_EQ(writer.Size(), CHOREO_FIGURE_BYTES + 4 * CHOREO_LAYER_BYTES + CHOREO_END_BYTES);
  ChoreoRecordIndex index;
  ASSERT_TRUE(CHOREO_IndexRecord(buffer, writer.Size(), index));
  ChoreoFigure back;
  CHOREO_ReadFigure(buffer, index.bytes[0], back);
  EXPECT_EQ(back.layerCount, 4);
  EXPECT_EQ(back.layers[3].id, 13);
}

TEST(FrameRecord, TheWorstCaseFitsAndNothingIsWrittenPastTheBuffer) {
  // The 16 bytes past the stated capacity hold a pattern, so that the last loop can detect a write
  // beyond the end.
  std::vector<uint8_t> buffer(CHOREO_RECORD_BYTES + 16, 0xA5);
  ChoreoWriter writer(buffer.data(), CHOREO_RECORD_BYTES);
  int helmets = 0;
  for (int handle = 0; handle < 44; ++handle) {
    ChoreoFigure f;
    f.handle = handle;
    f.layerCount = 4;
    // Only these handles are given a loose helmet; a helmet chunk for handle 40 is among the
    // records refused further down. The helmet count is capped as well, so the total comes to
    // exactly CHOREO_RECORD_BYTES.
    const bool skater = handle <= 17 || (handle >= 20 && handle <= 37);
    f.hasHelmet = skater && helmets < CHOREO_LOOSE_HELMETS;
    helmets += f.hasHelmet ? 1 : 0;
    ASSERT_TRUE(writer.Figure(f)) << handle;
  }
  for (int handle : {44, 45}) {
    ChoreoNet net;
    net.handle = handle;
    ASSERT_TRUE(writer.Net(net));
  }
  ASSERT_TRUE(writer.Puck(ChoreoPuck{}));
  ASSERT_TRUE(writer.End());
  EXPECT_EQ(writer.Size(), CHOREO_RECORD_BYTES);
  ChoreoRecordIndex index;
  EXPECT_TRUE(CHOREO_IndexRecord(buffer.data(), writer.Size(), index));
  // The buffer is exactly full, so even the smallest chunk has to be refused, and the refusal
  // stays readable through Failed.
  EXPECT_FALSE(writer.End()) << "no room left";
  EXPECT_TRUE(writer.Failed());
  for (size_t i = CHOREO_RECORD_BYTES; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xA5) << i;
}

TEST(FrameRecord, HostileRecordsAreRefusedWhole) {
  const uint32_t figure3[] = {3, 3, 0, 0, 0, 0};
  auto with = [](std::initializer_list<uint32_t> words) { return std::vector<uint32_t>(words); };
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
  };
  // Each record breaks the one rule it is named for and is otherwise well formed. The five layers,
  // for instance, are all present with the end chunk after them, so only the count can cause the
  // refusal.
  const Case cases[] = {
      {"kind 9", with({9, 2, 1, 63})},
      {"kind 0", with({0, 2, 1, 63})},
      {"a figure of handle 47", with({3, 47, 0, 0, 0, 0, 1, 63})},
      {"a figure of handle 63", with({3, 63, 0, 0, 0, 0, 1, 63})},
      {"an end chunk of handle 46", with({1, 46})},
      {"five layers", with({3, 3, 0, 5u << 10, 0, 0, 4, 0, 0, 4, 0, 0, 4, 0, 0, 4, 0, 0, 4, 0, 0, 1, 63})},
      {"a layer of another kind", with({3, 3, 0, 1u << 10, 0, 0, 5, 0, 0, 1, 63})},
      {"a lone layer", with({4, 0, 0, 1, 63})},
      {"a chunk past the end", with({3, 3, 0, 0})},
      {"handles going back", with({3, 5, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 1, 63})},
      {"a handle twice", with({2, 5, 2, 5, 1, 63})},
      {"no end chunk", with({3, 3, 0, 0, 0, 0})},
      {"bytes after the end", with({1, 63, 0})},
      {"a net of handle 40", with({7, 40, 0, 1, 63})},
      {"a puck without its contact", with({5, 46u | 1u << 8, 0, 0, 1, 63})},
      {"a helmet of the referee", with({3, 40, 0, 0, 0, 0, 8, 40, 0, 0, 0, 0, 0, 0, 0, 1, 63})},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Record(c.words);
    ChoreoRecordIndex index;
    EXPECT_FALSE(CHOREO_IndexRecord(bytes.data(), static_cast<int>(bytes.size()), index)) << c.what;
    // Several cases start with a good chunk, such as handle 5 before handle 4. Its offset must be
    // cleared too, or a caller could read figures from a refused record.
    for (int h = 0; h < CHOREO_HANDLES; ++h) EXPECT_EQ(index.offset[h], -1) << c.what;
  }
  std::vector<uint32_t> good(std::begin(figure3), std::end(figure3));
  good.push_back(1);
  good.push_back(63);
  std::vector<uint8_t> bytes = Record(good);
  ChoreoRecordIndex index;
  // The control for the cases above: the same figure layout with a proper end chunk is accepted.
  EXPECT_TRUE(CHOREO_IndexRecord(bytes.data(), static_cast<int>(bytes.size()), index));
  EXPECT_EQ(index.offset[3], 0);
  // Tries each shorter length of the 32 bytes, including those that are not whole words and 24,
  // which stops cleanly after the figure but has no end chunk.
  for (int cut = 0; cut < static_cast<int>(bytes.size()); ++cut)
    EXPECT_FALSE(CHOREO_IndexRecord(bytes.data(), cut, index)) << "cut at " << cut;
  EXPECT_FALSE(CHOREO_IndexRecord(nullptr, 8, index));
}
