/*
 * Checks the motion filter that smooths each camera channel, along with the easing, line and
 * Hermite helpers. A channel is either a spring pulled towards a goal or a cubic move of fixed
 * length, which ignores the goal until it ends and then hands its final value and speed back to
 * the spring. Updates are cut into sub-steps of 0.1 unit, so the results depend on the step count
 * as well as the frame length. Fixed cases cover the edges, and random ones are compared with
 * models in double precision.
 */
#include "camera/camera_filter.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace {

constexpr double kPiExact = 3.14159265358979323846;

// A channel that coasts: no spring force, no damping, so each sub-step moves
// it by exactly velocity x 0.1 and the distance counts the sub-steps.
MotionFilter Coasting() {
  MotionFilter filter;
  FLT_Init(filter);
  FLT_SetChannelParams(filter, 0, 0.0f, 0.0f, 1000.0f);
  filter.velocity[0] = 1.0f;
  return filter;
}

TEST(CamFilter, SubStepsFollowTheFrameLengthFromOneTo120) {
  // Ten sub-steps per unit, rounded down: 0.35 gives 3. Zero and negative lengths still take one
  // step, and lengths above 12 stop at 120, so one long frame cannot cost unbounded work.
  const struct {
    float dt;
    int steps;
  } cases[] = {{0.0f, 1}, {-5.0f, 1}, {0.1f, 1}, {0.25f, 2}, {0.35f, 3}, {4.0f, 40}, {12.0f, 120}, {20.0f, 120}};
  for (const auto& c : cases) {
    MotionFilter filter = Coasting();
    FLT_UpdateChannel(filter, c.dt, 0, 0.0f, FLT_MODE_FOLLOW);
    EXPECT_NEAR(filter.value[0], c.steps * 0.1f, 1e-4f) << "dt " << c.dt;
  }
}

TEST(CamFilter, StartsAsSpringsAtRestWithTheFieldOfViewAtThirtyDegrees) {
  MotionFilter filter;
  FLT_Init(filter);
  for (int channel = 0; channel < FLT_CHANNELS; ++channel) {
    EXPECT_EQ(filter.state[channel], FLT_SPRING);
    EXPECT_EQ(filter.velocity[channel], 0.0f);
  }
  EXPECT_FLOAT_EQ(filter.value[FLT_FOV], kPiExact / 6);
  EXPECT_FLOAT_EQ(filter.spring[0].speedLimit, 100.0f);
  // Angles are in radians, so these limits are 4.5 degrees per unit for channel 4 and 1.8 for the
  // field of view.
  EXPECT_FLOAT_EQ(filter.spring[4].speedLimit, kPiExact * 0.025);
  EXPECT_FLOAT_EQ(filter.spring[FLT_FOV].speedLimit, kPiExact * 0.01);
}

TEST(CamFilter, YawTurnsThroughPiNotThroughZero) {
  MotionFilter filter;
  FLT_Init(filter);
  // The direct way from 3.1 to -3.1 is 6.2, more than π. Taking 2π from the value gives about
  // -3.183, which leaves only 0.083 to climb, hence the positive velocity.
  filter.value[4] = 3.1f;
  FLT_UpdateChannel(filter, 4.0f, 4, -3.1f, FLT_MODE_FOLLOW);
  EXPECT_LT(filter.value[4], -3.1f) << "unwrapped below -π, heading up toward -3.1";
  EXPECT_GT(filter.value[4], -3.19f);
  EXPECT_GT(filter.velocity[4], 0.0f);
  // Position channels are not angles: no unwrapping.
  filter.value[0] = 3.1f;
  // The same numbers on channel 0 must not be shifted by 2π: an unwrapped value would be near
  // -3.18 instead of just about 3.1.
  FLT_UpdateChannel(filter, 0.1f, 0, -3.1f, FLT_MODE_FOLLOW);
  EXPECT_GT(filter.value[0], 3.0f);
}

TEST(CamFilter, VelocityStaysWithinTheSpeedLimitAtAnyDistance) {
  // The spring force grows with distance, so without the limit the far goals would drive the
  // velocity up without bound. The negative goal covers the lower side.
  for (float distance : {1.0f, 150.0f, 1e4f, 1e6f, -1e7f}) {
    MotionFilter filter;
    FLT_Init(filter);
    for (int frame = 0; frame < 50; ++frame) {
      FLT_UpdateChannel(filter, 3.96f, 1, distance, FLT_MODE_FOLLOW);
      FLT_UpdateChannel(filter, 3.96f, 6, distance, FLT_MODE_FOLLOW);
      ASSERT_LE(std::fabs(filter.velocity[1]), filter.spring[1].speedLimit) << distance;
      ASSERT_LE(std::fabs(filter.velocity[6]), filter.spring[6].speedLimit) << distance;
    }
  }
}

TEST(CamFilter, SnapSetsValueAndTargetAtRestAndEndsAMove) {
  MotionFilter filter;
  FLT_Init(filter);
  // Starting a cubic move first shows that a snap also cancels it, rather than letting it
  // overwrite the snapped value on the next update.
  FLT_StartMove(filter, 2, 50, 300.0f, 1.0f);
  FLT_UpdateChannel(filter, 1.0f, 2, 77.0f, FLT_MODE_SNAP);
  EXPECT_EQ(filter.value[2], 77.0f);
  EXPECT_EQ(filter.target[2], 77.0f);
  EXPECT_EQ(filter.velocity[2], 0.0f);
  EXPECT_EQ(filter.state[2], FLT_SPRING);
  FLT_UpdateChannel(filter, 1.0f, 2, 5.0f, 3);
  EXPECT_EQ(filter.value[2], 77.0f) << "other modes do nothing";
}

TEST(CamFilter, CubicMoveLandsOnItsEndValueThenKeepsItsEndSpeed) {
  MotionFilter filter;
  FLT_Init(filter);
  filter.velocity[0] = 0.5f;
  // The fraction is dropped, so 100.9 becomes 100 and the frames of 10 units below meet the end
  // exactly.
  FLT_StartMove(filter, 0, 100.9f, 100.0f, 2.0f);
  EXPECT_EQ(filter.cubic[0].duration, 100.0f) << "whole camera units";
  // Nine frames reach unit 90 of 100. The goal of -999 would drag a spring far away, so a value
  // above 80 proves that it is ignored during the move.
  for (int frame = 0; frame < 9; ++frame) FLT_UpdateChannel(filter, 10.0f, 0, -999.0f, FLT_MODE_FOLLOW);
  EXPECT_EQ(filter.state[0], FLT_CUBIC);
  EXPECT_GT(filter.value[0], 80.0f);
  // Copies the filter at unit 90, so that landing exactly on the end and running past it are both
  // tried from the same state.
  MotionFilter late = filter;
  FLT_UpdateChannel(filter, 10.0f, 0, -999.0f, FLT_MODE_FOLLOW);
  EXPECT_EQ(filter.state[0], FLT_SPRING);
  EXPECT_FLOAT_EQ(filter.value[0], 100.0f);
  EXPECT_FLOAT_EQ(filter.velocity[0], 2.0f);
  EXPECT_EQ(filter.target[0], filter.value[0]);
  // 90 + 15 is 105. The five units left over continue at the end speed of 2, which adds 10 to the
  // end value of 100.
  FLT_UpdateChannel(late, 15.0f, 0, -999.0f, FLT_MODE_FOLLOW);
  EXPECT_FLOAT_EQ(late.value[0], 110.0f) << "five units past the end at speed 2";
}

TEST(CamFilter, CancelledMovesStayWhereTheyAre) {
  MotionFilter filter;
  FLT_Init(filter);
  FLT_StartFovMove(filter, 40, 0.1f);
  // Ten of the forty units, so the cancel below catches the move part way and must neither jump to
  // the end nor go back.
  FLT_UpdateFov(filter, 10.0f, 0.0f, FLT_MODE_FOLLOW);
  const float reached = filter.value[FLT_FOV];
  FLT_CancelMoves(filter);
  EXPECT_EQ(filter.state[FLT_FOV], FLT_SPRING);
  EXPECT_EQ(filter.value[FLT_FOV], reached);
  // Half a unit becomes zero whole units, leaving no interval to interpolate over, so the end
  // value and speed are set directly.
  FLT_StartMove(filter, 3, 0.5f, 1.0f, 0.25f);
  EXPECT_EQ(filter.state[3], FLT_SPRING) << "under one unit the move ends at once";
  EXPECT_EQ(filter.value[3], 1.0f);
  EXPECT_EQ(filter.velocity[3], 0.25f);
}

TEST(CamFilter, LineInterpolation) {
  const struct {
    float x0, y0, x1, y1, x, y;
  } cases[] = {{0, 0, 10, 20, 5, 10}, {2, 2, 2, 9, 7, 2}, {1, 4, 3, 4, 100, 4}, {0, 1, 1, 3, -1, -1}, {4, 0, 2, 1, 3, 0.5f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(LINE_Interpolate(c.x0, c.y0, c.x1, c.y1, c.x), c.y);
}

// The curves and the spring in double precision, written from their definitions.
double SmoothModel(double x) { return 3 * x * x - 2 * x * x * x; }
// Slope 0 at the start and 1 at the end; the model after it has the reverse. Both run from 0 to 1,
// so they join a straight line of slope 1 smoothly.
double InModel(double x) { return 2 * x * x - x * x * x; }
double OutModel(double x) { return x + x * x - x * x * x; }

TEST(CamFilter, CurvesAgreeWithADoublePrecisionModel) {
  // A fixed seed repeats the same inputs on each run. The range from -0.25 to 1.25 also covers
  // arguments outside 0 to 1, where the curves must follow the polynomial and not clamp.
  std::mt19937 random(128);
  std::uniform_real_distribution<float> unit(-0.25f, 1.25f), any(-1000.0f, 1000.0f), t01(0.0f, 1.0f);
  for (int i = 0; i < 2000; ++i) {
    const float x = unit(random);
    EXPECT_NEAR(EASE_Smooth(x), SmoothModel(x), 1e-5);
    EXPECT_NEAR(EASE_In(x), InModel(x), 1e-5);
    EXPECT_NEAR(EASE_Out(x), OutModel(x), 1e-5);
    const double p0 = any(random), m0 = any(random), p1 = any(random), m1 = any(random), t = t01(random);
    HermiteSegment segment;
    HERMITE_Init(segment, float(p0), float(m0), float(p1), float(m1));
    const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t, h01 = -2 * t * t * t + 3 * t * t,
                 h11 = t * t * t - t * t;
    const double value = h00 * p0 + h10 * m0 + h01 * p1 + h11 * m1;
    const double slope = (6 * t * t - 6 * t) * p0 + (3 * t * t - 4 * t + 1) * m0 + (-6 * t * t + 6 * t) * p1 +
                         (3 * t * t - 2 * t) * m1;
    // End values and slopes reach 1000 in magnitude, so float rounding calls for a wider tolerance
    // than for the easing curves.
    EXPECT_NEAR(HERMITE_Value(segment, float(t)), value, 2e-3) << i;
    EXPECT_NEAR(HERMITE_Slope(segment, float(t)), slope, 5e-3) << i;
  }
  HermiteSegment ends;
  HERMITE_Init(ends, 3.0f, -2.0f, 11.0f, 5.0f);
  // The ends are compared exactly, because a move that hands over to the spring must not leave a
  // small step there.
  EXPECT_EQ(HERMITE_Value(ends, 0.0f), 3.0f);
  EXPECT_EQ(HERMITE_Value(ends, 1.0f), 11.0f);
  EXPECT_EQ(HERMITE_Slope(ends, 0.0f), -2.0f);
  EXPECT_EQ(HERMITE_Slope(ends, 1.0f), 5.0f);
}

TEST(CamFilter, SpringAgreesWithADoublePrecisionModel) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(-3000.0f, 3000.0f), dts(0.0f, 15.0f), damping(0.5f, 20.0f),
      stiffness(0.05f, 1.0f), limit(1.0f, 200.0f);
  for (int i = 0; i < 500; ++i) {
    MotionFilter filter;
    FLT_Init(filter);
    const float d = damping(random), k = stiffness(random), s = limit(random);
    FLT_SetChannelParams(filter, 1, d, k, s);
    filter.value[1] = any(random);
    filter.velocity[1] = std::min(s, std::fabs(any(random)) / 30.0f);
    const float goal = any(random), dt = dts(random);
    // The model works with the offset from the goal, so the spring pulls towards zero and the goal
    // is added back only for the comparison.
    double x = double(filter.value[1]) - goal, v = filter.velocity[1];
    // Clamps to 0.1 and 12, then rounds down while keeping whole counts whole: 3.5 - 0.499999
    // rounds to 3, and 120 - 0.499999 rounds to 120.
    const int steps = int(std::lround(std::min(std::max(double(dt), 0.1), 12.0) * 10 - 0.499999));
    for (int n = 0; n < steps; ++n) {
      // The position moves with the old velocity before that is updated. Updating the velocity
      // first would give a different path and break the agreement.
      const double nx = x + v * 0.1;
      v = std::clamp(v - (d * v + k * x) * 0.1, -double(s), double(s));
      x = nx;
    }
    FLT_UpdateChannel(filter, dt, 1, goal, FLT_MODE_FOLLOW);
    EXPECT_NEAR(filter.value[1], goal + x, 0.05) << i;
    EXPECT_NEAR(filter.velocity[1], v, 1e-3) << i;
  }
}

}  // namespace
