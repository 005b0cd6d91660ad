/*
 * Checks integer trigonometry in which a full circle is 1024 units and 65536 stands for 1.0.
 * Hand-picked rows cover wrapping, signs and extreme inputs, and loops compare the results with
 * the floating-point library over whole tables. The sine expectations are floored while the
 * arctangent ones are rounded, so the two table tests are not interchangeable.
 */
#include "platform/math/trigint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(TrigInt, SineRows) {
  struct Case {
    int32_t angle;
    int32_t sine;
  };
  // Angles wrap at 1024, and INT_MIN is a multiple of it, hence sine 0. Negative angles mirror the
  // positive value: 8 gives 3215.7 floored to 3215, and -8 gives -3215, not the floor -3216.
  const Case cases[] = {{0, 0},          {8, 3215},    {1024 + 8, 3215}, {256, 65536}, {512, 0},
                        {768, -65536},   {-256, -65536}, {128, 46340},   {-8, -3215},  {INT_MIN, 0}};
  for (const Case& c : cases) EXPECT_EQ(MATH_sinint(c.angle), c.sine) << c.angle;
  EXPECT_EQ(MATH_cosint(0), 65536);
  EXPECT_EQ(MATH_cosint(512), -65536);
}

// Entry 256 is 1.0 exactly (the SineRows above); the others are irrational.
TEST(TrigInt, SineTableIsTheFlooredQuarterWave) {
  for (int i = 0; i < 256; ++i) {
    const long double exact = 65536.0L * std::sin(2.0L * 3.14159265358979323846L * i / 1024.0L);
    EXPECT_EQ(MATH_sinint(i), static_cast<int32_t>(std::floor(exact))) << i;
  }
}

TEST(TrigInt, SineAndCosineTogetherMatchTheSingleCalls) {
  for (int32_t angle = -2100; angle <= 2100; ++angle) {
    int32_t sine = 0, cosine = 0;
    MATH_sincosint(angle, &sine, &cosine);
    EXPECT_EQ(sine, MATH_sinint(angle)) << angle;
    EXPECT_EQ(cosine, MATH_cosint(angle)) << angle;
  }
}

TEST(TrigInt, Atan2Rows) {
  struct Case {
    int32_t y, x, angle;
  };
  // For 2, -1 the ratio 1/2 is table index 128, whose angle rounds to 76, and 256 + 76 = 332.
  // Scaling 3 << 23 by 256 exceeds 32 bits, yet it must give the same 105 as 3, 4. The origin
  // yields 128, like equal coordinates.
  const Case cases[] = {
      {0, 1, 0},           {1, 0, 256},          {0, -1, 512},      {-1, 0, -256},
      {-1, -1, -384},      {5, 5, 128},          {0, 0, 128},       {1023, 1024, 128},
      {2, -1, 332},        {3 << 23, 4 << 23, 105}, {3, 4, 105},    {INT_MIN, 0, -256},
      {0, INT_MIN, 512},   {INT_MAX, INT_MAX, 128}, {INT_MIN, INT_MIN, -384},
  };
  for (const Case& c : cases) EXPECT_EQ(MATH_atan2int(c.y, c.x), c.angle) << c.y << ", " << c.x;
}

TEST(TrigInt, AtanTableIsTheRoundedArctangent) {
  // With x = 256 the table index is y itself.
  for (int r = 0; r < 256; ++r) {
    const long double exact = std::atan(r / 256.0L) * 1024.0L / (2.0L * 3.14159265358979323846L);
    EXPECT_EQ(MATH_atan2int(r, 256), static_cast<int32_t>(std::lround(exact))) << r;
  }
}

TEST(TrigInt, Atan2FollowsTheCircleInEveryOctant) {
  for (int step = 0; step < 1024; step += 3) {
    const double radians = 2.0 * M_PI * step / 1024.0;
    const int32_t x = static_cast<int32_t>(std::lround(10000.0 * std::cos(radians)));
    const int32_t y = static_cast<int32_t>(std::lround(10000.0 * std::sin(radians)));
    // Results past half a turn are negative, but 512 itself stays positive: step 513 becomes -511.
    const int32_t expected = step > 512 ? step - 1024 : step;
    EXPECT_NEAR(MATH_atan2int(y, x), expected, 1) << step;
  }
}

TEST(TrigInt, LengthRows) {
  struct Case {
    int32_t x, y, length;
  };
  // The length is an approximation, 5002 for a true 5000, though exact along an axis. The INT_MIN
  // pair would exceed the range and is held at INT_MAX.
  const Case cases[] = {
      {3000, 4000, 5002}, {-3000, -4000, 5002}, {5000, 0, 5000},    {0, 5000, 5000},
      {0, -5000, 5000},   {0, 0, 0},            {100000, 0, 100000}, {INT_MIN, INT_MIN, INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(MATH_lengthint(c.x, c.y), c.length) << c.x << ", " << c.y;
}

}  // namespace
