/*
 * Measures the work of decoding a key in a stream of blocks and deltas, and checks the bookkeeping
 * around it. A counting codec is driven through a small layout while the fixture keeps the current
 * key between calls. Other tests cover when a cursor drops its keys and how a time leads to a key.
 */
#include "anim/channels/stream_engine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using QXGLAnim::StreamLayout;

// Counts the absolute keys loaded and the delta rows stepped each way.
struct CountingCodec {
  static constexpr int kWidth = 1;
  mutable int loads = 0, forward = 0, backward = 0;

  bool Selected(int32_t, const QXGLAnim::BoneMask*) const { return true; }
  void Load(int32_t, const uint8_t*, float* v) const {
    ++loads;
    v[0] = 0;
  }
  void Step(int32_t, const uint8_t*, float*, float sign) const { ++(sign > 0 ? forward : backward); }
  void Finish(int32_t, int32_t, const StreamLayout&, float*) const {}
};

class StreamEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    layout.base = bytes.data();
    layout.shift = 3;  // blocks of 8 keys
    layout.tracks = 1;
    // One absolute key of 2 bytes and seven delta rows of 1 byte take 9 bytes; blocks start 10
    // apart.
    layout.absBytes = 2;
    layout.rowBytes = 1;
    layout.blockBytes = 10;
  }
  // The switch is global and a test here sets it to 0, so it is put back for the next one.
  void TearDown() override { QXGLAnim::BackwardDeltaStepping = 1; }
  // Decodes key and returns (loads, forward rows, backward rows) it took.
  std::vector<int> Decode(int32_t key) {
    // A new codec per call limits the counts to this call, while the current key carries over.
    CountingCodec codec;
    QXGLAnim::DecodeKey(codec, layout, key, &current, &value, nullptr);
    EXPECT_EQ(current, key);
    return {codec.loads, codec.forward, codec.backward};
  }

  std::vector<uint8_t> bytes = std::vector<uint8_t>(64);
  StreamLayout layout;
  int32_t current = -1;
  float value = 0;
};

TEST_F(StreamEngineTest, SequentialKeysCostOneRowEachAndJumpsBackStepOrReload) {
  EXPECT_EQ(Decode(3), (std::vector<int>{1, 3, 0}));
  EXPECT_EQ(Decode(4), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(Decode(5), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(Decode(5), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Decode(2), (std::vector<int>{0, 0, 3}));  // rows 4, 3, 2 subtracted
  Decode(5);
  QXGLAnim::BackwardDeltaStepping = 0;
  EXPECT_EQ(Decode(2), (std::vector<int>{1, 2, 0}));  // the block key again, rows 0 and 1
  EXPECT_EQ(Decode(8), (std::vector<int>{1, 0, 0}));  // a block's first key is absolute
  EXPECT_EQ(Decode(10), (std::vector<int>{0, 2, 0}));
  // Key 10 is in block 1 (10 >> 3) and key 6 in block 0, so the decode restarts from block 0's
  // absolute key.
  EXPECT_EQ(Decode(6), (std::vector<int>{1, 6, 0}));  // another block
}

TEST(StreamCursorTest, MaskChangesForgetTheDecodedKeys) {
  QXGLAnim::StreamCursor cursor;
  QXGLAnim::BoneMask a, b;
  BoneMask_SetAll(&a, false);
  BoneMask_SetAll(&b, true);
  // Pretends keys 4 and 5 have been decoded; -1 marks a forgotten key.
  auto decoded = [&cursor] {
    cursor.current = 4;
    cursor.next = 5;
  };
  decoded();
  cursor.NoteMask(nullptr);  // unmasked after unmasked: kept
  EXPECT_EQ(cursor.current, 4);
  cursor.NoteMask(&a);
  EXPECT_EQ(cursor.current, -1);
  decoded();
  cursor.NoteMask(&a);  // the same mask again: kept
  EXPECT_EQ(cursor.next, 5);
  cursor.NoteMask(&b);
  EXPECT_EQ(cursor.next, -1);
  decoded();
  cursor.NoteMask(nullptr);  // unmasked after masked: forgotten
  EXPECT_EQ(cursor.current, -1);
}

TEST(StreamKeysTest, KeysAreFoundFromTheCurrentOneInEitherDirection) {
  const uint16_t frames[] = {10, 20, 25, 40};  // keys 1..4
  QXGLAnim::StreamKeys keys{5, reinterpret_cast<const uint8_t*>(frames)};
  struct Case {
    float time;
    int32_t current;
    int32_t key;
    float fraction;
  };
  // Key 0 is at frame 0 without an entry. Time 30 lies 5 into the 15 frames between keys 3 and 4,
  // hence 1/3. Before the start the fraction is negative, -4 / 10; past the last key it is 0.
  for (const Case& c : {Case{5, -1, 0, 0.5f}, Case{15, 0, 1, 0.5f}, Case{15, 4, 1, 0.5f}, Case{20, 1, 2, 0},
                        Case{30, 0, 3, 1 / 3.0f}, Case{45, 2, 4, 0}, Case{-4, 3, 0, -0.4f}}) {
    float fraction = -9;
    EXPECT_EQ(keys.Find(c.time, c.current, &fraction), c.key) << c.time;
    EXPECT_FLOAT_EQ(fraction, c.fraction) << c.time;
  }
  EXPECT_EQ(keys.Duration(), 41.0f);
}

}  // namespace
