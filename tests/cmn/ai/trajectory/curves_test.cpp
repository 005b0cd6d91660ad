/*
 * Checks CCurve, a piecewise linear curve filled by AddPoint in rising x and read by
 * CURVE_Evaluate, and the shared set of shot curves built on it. Outside its points a curve holds
 * the first or last y. The set exists from SHOTCURVES_Create to SHOTCURVES_Destroy.
 */
#include "cmn/ai/trajectory/curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// 178 lies halfway between 100 and 256, so y is 35 + 0.5 x 40 = 55.
TEST(Curve, TwoPointsClampOutsideAndInterpolateBetween) {
  CCurve curve(2);
  curve.AddPoint(100, 35);
  curve.AddPoint(256, 75);
  EXPECT_FLOAT_EQ(CURVE_Evaluate(&curve, 50), 35.0f);
  EXPECT_FLOAT_EQ(CURVE_Evaluate(&curve, 178), 55.0f);
  EXPECT_FLOAT_EQ(CURVE_Evaluate(&curve, 300), 75.0f);
  EXPECT_EQ(curve.minX, 100.0f);
  EXPECT_EQ(curve.maxX, 256.0f);
}

// The step at x = 50 has no width, so its inverseSpan is 0 instead of a division by zero. At 50
// the earlier y of 20 holds; at 75 the curve is halfway from 90 to 30.
TEST(Curve, EqualXInConsecutivePointsGiveTheFirstY) {
  CCurve curve(4);
  curve.AddPoint(0, 10);
  curve.AddPoint(50, 20);
  curve.AddPoint(50, 90);
  curve.AddPoint(100, 30);
  EXPECT_EQ(curve.rows[1].inverseSpan, 0.0f);
  EXPECT_FLOAT_EQ(CURVE_Evaluate(&curve, 50), 20.0f);
  EXPECT_FLOAT_EQ(CURVE_Evaluate(&curve, 75), 60.0f);
}

TEST(Curve, AFullCurveRefusesAFurtherPoint) {
  CCurve curve(1);
  curve.AddPoint(1, 2);
  curve.AddPoint(3, 4);
  EXPECT_EQ(curve.added, 1);
  EXPECT_FLOAT_EQ(CURVE_Evaluate(&curve, 9), 2.0f);
}

TEST(Curve, EvaluationMatchesADoubleModelOnRandomCurves) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(-500.0, 500.0);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 2 + trial % 9;
    std::vector<double> xs(n), ys(n);
    // Whole-number x values let equal neighbours turn up, and sorting gives AddPoint its rising
    // order. The probes reach 1.2 times as far, to test both ends.
    for (int i = 0; i < n; ++i) xs[i] = std::round(value(random)), ys[i] = value(random);
    std::sort(xs.begin(), xs.end());
    CCurve curve(n);
    for (int i = 0; i < n; ++i) curve.AddPoint(float(xs[i]), float(ys[i]));
    for (int probe = 0; probe < 20; ++probe) {
      const double x = value(random) * 1.2;
      double expected = x <= xs[0] ? ys[0] : ys[n - 1];
      for (int i = 0; i + 1 < n && x > xs[0] && x < xs[n - 1]; ++i)
        if (xs[i] <= x && x <= xs[i + 1]) {
          expected = xs[i + 1] == xs[i] ? ys[i] : ys[i] + (x - xs[i]) / (xs[i + 1] - xs[i]) * (ys[i + 1] - ys[i]);
          break;
        }
      EXPECT_NEAR(CURVE_Evaluate(&curve, float(x)), expected, 0.05) << trial << " " << x;
    }
  }
}

TEST(ShotCurves, TheSetIsBuiltOnceWithItsTablesAndItsRatingCleared) {
  ASSERT_TRUE(SHOTCURVES_Create());
  // A second create reports false and leaves the set in place. The last call below shows that
  // clearing the rating is allowed after the set is destroyed.
  EXPECT_FALSE(SHOTCURVES_Create());
  ShotCurveSet* set = SHOTCURVES_Get();
  const struct {
    const CCurve* curve;
    float x, y;
  } rows[] = {{set->placeCurve, 0, 100},        {set->placeCurve, 2400, 20},     {set->placeCurve, 720, 75},
              {set->speedCurve, 40, 40},        {set->speedCurve, 66, 80},       {set->speedCurve, 102, 91},
              {set->distanceCurve, 720, 90},    {set->distanceCurve, 4800, 60},  {set->distanceCurve, 3360, 80},
              {set->angleCurve, 0, 92},         {set->angleCurve, 1.55f, 55},    {set->angleCurve, 0.6f, 88.5f}};
  for (const auto& row : rows) EXPECT_NEAR(CURVE_Evaluate(row.curve, row.x), row.y, 1e-4f) << row.x;
  EXPECT_EQ(set->deflectSpeedCurve->rowCount, 2);
  EXPECT_EQ(set->deflectSkillCurve->rowCount, 2);
  set->rating = 70;
  set->partialScores[3] = 12;
  SHOTCURVES_ClearRating();
  EXPECT_EQ(set->rating, 0.0f);
  EXPECT_EQ(set->partialScores[3], 0.0f);
  SHOTCURVES_Destroy();
  EXPECT_EQ(SHOTCURVES_Get(), nullptr);
  SHOTCURVES_ClearRating();
}

}  // namespace
