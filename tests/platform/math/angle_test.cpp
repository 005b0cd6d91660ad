/*
 * Checks CAngle, which holds radians wrapped into the range from 0 up to but not including kTwoPi.
 * Raw floats go in through the constructor and come back through Value() for comparison with
 * expected radians. Sums, differences and products are wrapped again, and the operations that go
 * the shorter way round read an angle above half a turn as a negative turn, so 350 degrees acts as
 * -10. The tests share only constants, so their order does not matter.
 */
#include "platform/math/angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kDegree = kPi / 180.0f;

TEST(CAngle, WrapRows) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  struct Case {
    float raw;
    float wrapped;
  };
  // The wrap adds or removes as many whole turns as needed: -3π plus two turns is π, and 20 less
  // three turns is about 1.15. Whole multiples of a turn give 0, and so do NaN and both
  // infinities.
  const Case cases[] = {
      {7.0f, 7.0f - kTwoPi},   {-1.0f, kTwoPi - 1.0f},       {20.0f, 20.0f - 3 * kTwoPi},
      {kTwoPi, 0.0f},          {-3 * kPi, kPi},              {13.0f, 13.0f - 2 * kTwoPi},
      {-20.0f, -20.0f + 4 * kTwoPi}, {-2 * kTwoPi, 0.0f},    {-kTwoPi, 0.0f},
      {3.0f, 3.0f},            {1000.0f, static_cast<float>(std::fmod(1000.0, 2 * M_PI))}, {nan, 0.0f},
      {infinity, 0.0f},        {-infinity, 0.0f},
  };
  for (const Case& c : cases) {
    const float value = CAngle(c.raw).Value();
    // Far from zero the float turns keep fewer digits of the fraction.
    EXPECT_NEAR(value, c.wrapped, std::fabs(c.raw) > 100.0f ? 2e-4f : 4e-6f) << c.raw;
    // The tolerance alone would let a tiny negative result pass where 0 is expected, so both ends
    // of the range are checked exactly.
    EXPECT_GE(value, 0.0f) << c.raw;
    EXPECT_LT(value, kTwoPi) << c.raw;
  }
}

TEST(CAngle, NegativeZeroStaysAndTinyNegativesStayInRange) {
  const CAngle negativeZero(-0.0f);
  EXPECT_TRUE(std::signbit(negativeZero.Value()));
  // Adding a turn to a negative this small rounds to kTwoPi itself in float, which is already
  // outside the range, so the wrap needs more than one plain addition.
  for (float tiny : {-1e-9f, -1e-30f, -std::numeric_limits<float>::denorm_min()}) {
    const float value = CAngle(tiny).Value();
    EXPECT_GE(value, 0.0f) << tiny;
    EXPECT_LT(value, kTwoPi) << tiny;
  }
}

TEST(CAngle, OperatorsWrapTheirResults) {
  const CAngle a(kPi * 1.5f);
  EXPECT_FLOAT_EQ((a + CAngle(kPi)).Value(), kHalfPi);
  EXPECT_FLOAT_EQ((a + 1.0f).Value(), kPi * 1.5f + 1.0f);
  // The raw sum is about -0.29, so one turn is added and the result is about 6.0.
  EXPECT_FLOAT_EQ((a + -5.0f).Value(), kPi * 1.5f - 5.0f + kTwoPi);
  EXPECT_FLOAT_EQ((CAngle(kHalfPi) - a).Value(), kPi);
  EXPECT_FLOAT_EQ((a * 2.0f).Value(), kPi);
  EXPECT_FLOAT_EQ((a * -1.0f).Value(), kHalfPi);
}

TEST(CAngle, MagnitudeAndNegated) {
  struct Case {
    float angle, magnitude, negated;
  };
  // Magnitude is the shorter distance from 0, so it never exceeds π here. Negated gives the rest
  // of the turn, except that 0 stays 0 rather than becoming a whole turn; π is its own negative.
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f},
      {kHalfPi, kHalfPi, kPi * 1.5f},
      {kPi, kPi, kPi},
      {kPi * 1.5f, kHalfPi, kHalfPi},
      {350 * kDegree, 10 * kDegree, 10 * kDegree},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CAngle::Magnitude(CAngle(c.angle)).Value(), c.magnitude, 2e-6f) << c.angle;
    EXPECT_NEAR(CAngle::Negated(CAngle(c.angle)).Value(), c.negated, 2e-6f) << c.angle;
  }
}

// Lerp and ScaleShortest move the shorter way round; a result of a whole turn is 0.
TEST(CAngle, LerpAndScaleShortestRows) {
  struct Case {
    float a, b, t, lerp;
  };
  // The step is the shorter difference times t, and t is not limited to 1: from 10 to 40 degrees
  // by 2 gives 10 + 2 * 30 = 70.
  const Case cases[] = {
      {350 * kDegree, 10 * kDegree, 0.5f, 0.0f},
      {10 * kDegree, 350 * kDegree, 0.5f, 0.0f},
      {0.0f, 90 * kDegree, 0.5f, 45 * kDegree},
      {-0.0f, 90 * kDegree, 0.5f, 45 * kDegree},
      {90 * kDegree, 0.0f, 0.25f, 67.5f * kDegree},
      {kTwoPi, 300 * kDegree, 0.5f, 330 * kDegree},
      {-3 * kPi, 0.0f, 0.5f, 270 * kDegree},  // a half turn either way goes forward
      {13.0f, 13.0f - 2 * kTwoPi, 0.5f, 13.0f - 2 * kTwoPi},
      {10 * kDegree, 40 * kDegree, 2.0f, 70 * kDegree},
  };
  for (const Case& c : cases) {
    const float value = CAngle::Lerp(CAngle(c.a), CAngle(c.b), c.t).Value();
    // Comparing raw values would fail where 0 is expected and rounding gives just under a whole
    // turn. Wrapping the difference and taking its magnitude measures the true gap.
    const float turnFromExpected = CAngle::Magnitude(CAngle(value - c.lerp)).Value();
    EXPECT_LT(turnFromExpected, 4e-6f) << c.a << " to " << c.b << " by " << c.t << " gave " << value;
  }
  // 300 degrees counts as -60, so half of it is -30, which wraps to 330.
  EXPECT_NEAR(CAngle::ScaleShortest(CAngle(300 * kDegree), 0.5f).Value(), 330 * kDegree, 2e-6f);
  EXPECT_NEAR(CAngle::ScaleShortest(CAngle(60 * kDegree), 0.5f).Value(), 30 * kDegree, 2e-6f);
}

TEST(CAngle, ClampTurnRows) {
  struct Case {
    float angle, limit, clamped;
  };
  // The limit applies to the turn in either direction: 350 degrees is -10, held to -5, which is
  // 355. The limit's own direction is ignored, so 355 limits like 5.
  const Case cases[] = {
      {10 * kDegree, 5 * kDegree, 5 * kDegree},
      {3 * kDegree, 5 * kDegree, 3 * kDegree},
      {350 * kDegree, 5 * kDegree, 355 * kDegree},
      {357 * kDegree, 5 * kDegree, 357 * kDegree},
      {10 * kDegree, 355 * kDegree, 5 * kDegree},
      {350 * kDegree, 0.0f, 0.0f},
      {kPi, kPi, kPi},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CAngle::ClampTurn(CAngle(c.angle), CAngle(c.limit)).Value(), c.clamped, 2e-6f)
        << c.angle << " limit " << c.limit;
}

TEST(CAngle, ConstantAnglesHoldTheirRadians) {
  struct Case {
    CAngle angle;
    float radians;
  };
  const Case cases[] = {
      {g_Angle0, 0.0f},           {g_Angle5, 0.08726647f},   {g_Angle10, 0.17453294f},
      {g_Angle15, 0.2617994f},    {g_Angle20, 0.34906587f},  {g_Angle22_5, 0.3926991f},
      {g_Angle30, 0.5235988f},    {g_Angle45, 0.7853982f},   {g_Angle60, 1.0471976f},
      {g_Angle90, 1.5707964f},    {g_Angle135, 2.3561945f},  {g_Angle180, 3.1415927f},
      {g_Angle225, 3.926991f},    {g_Angle270, 4.712389f},   {g_Angle315, 5.4977875f},
      {g_BenchAngle270, 4.712389f}, {g_BenchAngle90, 1.5707964f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.angle.Value(), c.radians);
  EXPECT_FLOAT_EQ(g_AngleDegreeFactor, 0.017453292f);
  EXPECT_EQ(kTwoPi, 6.2831855f);
}

}  // namespace
