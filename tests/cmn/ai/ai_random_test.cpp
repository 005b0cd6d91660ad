#include "cmn/ai/ai_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The generator computed another way: the state's product by halves in
// 64-bit arithmetic, the draw as a floored quotient in double precision.
struct Model {
  uint32_t state;
  int32_t Next(int32_t n) {
    const int64_t low = state & 0xFFFF;
    const int64_t high = static_cast<int16_t>(state >> 16);
    state = static_cast<uint32_t>((low * 0xBB40E62DLL - high * 0x19D30000LL + 1) & 0xFFFFFFFFLL);
    const double r = static_cast<double>((state >> 8) & 0xFFFF);
    return static_cast<int32_t>(std::floor(r * static_cast<int16_t>(n) / 65536.0));
  }
};

class AIRandom : public ::testing::Test {
 protected:
  void SetUp() override { saved = g_AIRandomState; }
  void TearDown() override { g_AIRandomState = saved; }
  uint32_t saved = 0;
};

TEST_F(AIRandom, SequencesMatchTheModelForThreeSeeds) {
  const int32_t ns[] = {1, 0, -5, 40000, 2, 7, 100, 32767, -32768, 65536 + 10};
  for (uint32_t seed : {0u, 12345u, 0xFFFFFFFFu}) {
    g_AIRandomState = seed;
    Model model{seed};
    for (int draw = 0; draw < 400; ++draw) {
      const int32_t n = ns[draw % std::size(ns)];
      const int32_t expected = model.Next(n);
      ASSERT_EQ(AI_Random(n, __FILE__, __LINE__), expected) << "seed " << seed << " draw " << draw << " n " << n;
      ASSERT_EQ(g_AIRandomState, model.state);
    }
  }
}

TEST_F(AIRandom, RangeEdges) {
  g_AIRandomState = 99;
  for (int draw = 0; draw < 1000; ++draw) {
    EXPECT_EQ(AI_Random(1), 0);
    EXPECT_EQ(AI_Random(0), 0);
    const int32_t ten = AI_Random(10);
    EXPECT_TRUE(ten >= 0 && ten < 10) << ten;
    // 40000 is a negative 16-bit value: never a positive draw, which the
    // net's dislodging test relies on.
    EXPECT_LE(AI_Random(40000), 0);
    EXPECT_LE(AI_Random(-3), 0);
  }
}

}  // namespace
