/*
 * Checks the plane geometry helpers against small tables and, for angles and circle hits, against
 * models computed in double precision. Directions count from positive z towards positive x, so a
 * quarter turn points along x, and the y of a 3D point is mostly ignored. The tables concentrate
 * on ties, edges and zero lengths, where callers depend on one fixed answer, while the random
 * tests skip values so close to a border that float rounding could decide them.
 */
#include "cmn/ai/world/ai_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(AIGeometry, OctantOfDeltaTable) {
  struct Row {
    int dx, dz, octant;
  };
  // A direction belongs to an axis only when one difference is more than twice the other, so (5,
  // 10) is still diagonal and (5, 11) is not. Equal points give 5, not an error value.
  const Row rows[] = {
      {0, 10, 0},  {10, 10, 1},  {10, 0, 2},  {10, -10, 3}, {0, -10, 4}, {-10, -10, 5}, {-10, 0, 6},
      {-10, 10, 7},
      {5, 10, 1},   // |dz| exactly 2|dx|: a diagonal
      {-5, -10, 5}, {5, -10, 3}, {-5, 10, 7},
      {5, 11, 0},   // just over twice: along z
      {10, 5, 1},   // |dx| exactly 2|dz|: a diagonal
      {11, 5, 2},
      {0, 0, 5},    // no difference
  };
  for (const Row& row : rows)
    EXPECT_EQ(AI_OctantOfDelta(100, -40, 100 + row.dx, -40 + row.dz), row.octant) << row.dx << "," << row.dz;
  // Coordinates are truncated to integers before the difference is taken, so 0.9 and 0.2 both
  // become 0.
  EXPECT_EQ(AI_OctantOfPoints(0.9f, 0.9f, 0.2f, 0.2f), 5) << "both truncate to the same point";
}

TEST(AIGeometry, QuadrantOfTiesAndZero) {
  struct Row {
    float dx, dz;
    int quadrant;
  };
  // With equal amounts the z axis wins: (5, 5) gives 0 and (5, -5) gives 2. No difference at all
  // also ends in 2.
  const Row rows[] = {{0, 5, 0}, {6, 5, 1}, {0, -5, 2}, {-6, 5, 3}, {5, 5, 0}, {5, -5, 2}, {-5, 5, 0}, {0, 0, 2}};
  for (const Row& row : rows) EXPECT_EQ(AI_QuadrantOf(0, 0, row.dx, row.dz), row.quadrant) << row.dx << "," << row.dz;
  EXPECT_EQ(AI_QuadrantOf(0.7f, 0, 1.5f, 0), 1) << "truncated: 0 to 1";
}

TEST(AIGeometry, AngleSectorsAreCentredOnTheirMultiples) {
  // Against a model in double precision away from the sector borders.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> turn(0.0, 2 * M_PI);
  for (int n = 0; n < 2000; ++n) {
    const double a = turn(random);
    // The added half centres each sector on its multiple: 350 degrees is 7.78 eighths, plus 0.5 is
    // 8.28, and the floor of 8 wraps to octant 0.
    const double eighths = a / (M_PI / 4) + 0.5;
    const double quarters = a / (M_PI / 2) + 0.5;
    if (std::fabs(eighths - std::round(eighths)) < 1e-4 || std::fabs(quarters - std::round(quarters)) < 1e-4) continue;
    EXPECT_EQ(AI_AngleToOctant(CAngle(static_cast<float>(a))), static_cast<int>(std::floor(eighths)) % 8) << a;
    EXPECT_EQ(AI_AngleToQuadrant(CAngle(static_cast<float>(a))), static_cast<int>(std::floor(quarters)) % 4) << a;
  }
  // The largest float below a full turn rounds up to the next sector, which must wrap to 0 and not
  // give 4 or 8.
  EXPECT_EQ(AI_AngleToQuadrant(CAngle(std::nextafter(kTwoPi, 0.0f))), 0);
  EXPECT_EQ(AI_AngleToOctant(CAngle(std::nextafter(kTwoPi, 0.0f))), 0);
}

TEST(AIGeometry, SegmentCircleHitsAgainstADoubleModel) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f);
  for (int n = 0; n < 2000; ++n) {
    // The end points differ in y on purpose; the circle lies around the origin in x and z, and the
    // model leaves y out.
    const CFVector3 p0{coordinate(random), 5.0f, coordinate(random)};
    const CFVector3 p1{coordinate(random), -5.0f, coordinate(random)};
    const float radius = std::fabs(coordinate(random));
    const double dx = double{p1.x} - p0.x, dz = double{p1.z} - p0.z;
    const double a = dx * dx + dz * dz;
    const double b = 2 * (p0.x * dx + p0.z * dz);
    const double c = double{p0.x} * p0.x + double{p0.z} * p0.z - double{radius} * radius;
    // Putting the segment p0 + t * d into the circle equation gives a quadratic in t. A negative
    // discriminant means that even the endless line misses.
    const double disc = b * b - 4 * a * c;
    std::vector<double> expected;
    if (disc >= 0)
      for (double t : {(-b - std::sqrt(disc)) / (2 * a), (std::sqrt(disc) - b) / (2 * a)})
        if (t >= 0 && t <= 1) expected.push_back(t);
    // Skip cases on a boundary of the float computation.
    if (std::fabs(disc) < 1e-3 * b * b) continue;
    // A root close to 0 or 1 may fall inside the segment in double and outside in float, so such
    // cases are skipped. The absolute value keeps the square root defined for misses as well.
    bool nearEnd = false;
    for (double t : {(-b - std::sqrt(std::fabs(disc))) / (2 * a), (std::sqrt(std::fabs(disc)) - b) / (2 * a)})
      nearEnd = nearEnd || std::fabs(t) < 1e-3 || std::fabs(t - 1) < 1e-3;
    if (nearEnd) continue;
    AICircleHit first, second;
    ASSERT_EQ(AI_SegmentCircleHits(p0, p1, radius, &first, &second), static_cast<int>(expected.size())) << n;
    AICircleHit* records[2] = {&first, &second};
    // Hits fill the records from the front, nearest first. With a single hit it is in the first
    // record, even if it is the far root, and the unused record must be cleared.
    for (size_t i = 0; i < 2; ++i) {
      if (i >= expected.size()) {
        EXPECT_EQ(records[i]->found, 0);
        EXPECT_EQ(records[i]->x, 0.0f);
        continue;
      }
      EXPECT_EQ(records[i]->found, 1);
      EXPECT_NEAR(records[i]->t, expected[i], 1e-3);
      EXPECT_NEAR(records[i]->x, p0.x + expected[i] * dx, 0.5);
      EXPECT_NEAR(records[i]->z, p0.z + expected[i] * dz, 0.5);
      EXPECT_EQ(records[i]->y, 0.0f);
    }
  }
  AICircleHit first, second;
  // The point lies exactly on the circle, but a segment of zero length makes the quadratic's
  // leading factor 0, so it must be turned away before dividing.
  EXPECT_EQ(AI_SegmentCircleHits({50, 0, 0}, {50, 0, 0}, 50, &first, &second), 0) << "a point is no segment";
}

TEST(AIGeometry, RectanglesAndPoints) {
  const AIRect rect{-10, 20, 10, -20};  // min x, max z, max x, min z
  struct Row {
    float x, z, gap;
    bool in, inWithMargin;
  };
  // The gap is the larger of the overshoots in x and z, not the straight distance: (-14, 30) is 4
  // and 10 outside and gives 10. Edges count as inside, and a margin of 5 takes in a gap of 3 but
  // not one of 6.
  const Row rows[] = {{0, 0, 0, true, true},     {10, 20, 0, true, true},  {13, 0, 3, false, true},
                      {-14, 30, 10, false, false}, {0, -26, 6, false, false}, {-12, -21, 2, false, true}};
  for (const Row& row : rows) {
    EXPECT_EQ(AI_RectGap(row.x, row.z, rect), row.gap) << row.x << "," << row.z;
    EXPECT_EQ(AI_PointInRect({row.x, row.z}, rect, 0), row.in) << row.x << "," << row.z;
    EXPECT_EQ(AI_PointInRect({row.x, row.z}, rect, 5), row.inWithMargin) << row.x << "," << row.z;
  }
}

TEST(AIGeometry, DistancesOffsetsAndBits) {
  EXPECT_EQ(VEC3_DistSqXZ({1, 100, 2}, {4, -7, 6}), 25.0f);
  EXPECT_EQ(VEC2_DistSq({1, 2}, {4, 6}), 25.0f);
  // The estimate is the larger difference plus half the smaller one: 8 + 3 / 2 = 9.5, where the
  // true distance is about 8.54.
  EXPECT_EQ(AI_ApproxDist(0, 0, -3, 8), 9.5f);
  const AIPointXZ along = VEC2_OffsetByAngle({10, 20}, 100, g_Angle90);
  EXPECT_NEAR(along.x, 110, 1e-3);
  EXPECT_NEAR(along.z, 20, 1e-3);
  const CFVector3 ahead = VEC3_OffsetByAngle({10, 33, 20}, g_Angle0, 100);
  // The result lies in the plane: the starting height of 33 is dropped and not carried over.
  EXPECT_EQ(ahead, (CFVector3{10, 0, 120}));
  EXPECT_EQ(VEC3_Sub({1, 2, 3}, {4, 6, 8}), (CFVector3{-3, -4, -5}));
  // Indexes below 0 or above 7 give an empty mask, so callers can pass -1 for "none" without
  // shifting by it.
  for (int n = -1; n <= 8; ++n) EXPECT_EQ(AI_BitForIndex(n), n >= 0 && n < 8 ? 1u << n : 0u) << n;
}

// The strategies' world points: side flag 1 as a with b = 0 gives (-x, along),
// side flag 0 gives (x, -along).
TEST(AIGeometry, NegateOneOfBySelector) {
  // The first value is negated when exactly one of a and b is 1, otherwise the second. A 2 counts
  // as not being 1, so (2, 0) behaves like (0, 0). The return value is the one that was negated.
  struct Row {
    int a, b;
    float first, second, result;
  } rows[] = {{1, 0, -3, 5, -3}, {0, 0, 3, -5, -5}, {1, 1, 3, -5, -5},
              {0, 1, -3, 5, -3}, {2, 0, 3, -5, -5}, {1, 2, -3, 5, -3}};
  for (const Row& row : rows) {
    float first = 3, second = 5;
    EXPECT_EQ(AI_NegateOneOf(&first, &second, row.a, row.b), row.result) << row.a << " " << row.b;
    EXPECT_EQ(first, row.first) << row.a << " " << row.b;
    EXPECT_EQ(second, row.second) << row.a << " " << row.b;
  }
}

TEST(AIGeometry, PointAlongModes) {
  float x = -1, z = -1;
  AI_PointAlong(0, 0, 100, 200, 25, AI_ALONG_PERCENT, &x, &z);
  EXPECT_EQ(x, 25);
  EXPECT_EQ(z, 50);
  // Offsets of 3/5 and 4/5 of 10.5: 6.3 and 8.4, truncated to 6 and 8.
  AI_PointAlong(0, 0, 30, 40, 10.5f, AI_ALONG_FROM_FIRST, &x, &z);
  EXPECT_EQ(x, 6);
  EXPECT_EQ(z, 8);
  // The same offset is taken back from the second point: 30 - 6 = 24 and 40 - 8 = 32.
  AI_PointAlong(0, 0, 30, 40, 10.5f, AI_ALONG_FROM_SECOND, &x, &z);
  EXPECT_EQ(x, 24);
  EXPECT_EQ(z, 32);
  // The distance is 0 here, so there is no direction to scale and the point itself has to come
  // back.
  AI_PointAlong(5, 5, 5, 5, 10, AI_ALONG_FROM_FIRST, &x, &z);
  EXPECT_EQ(x, 5) << "equal points give the point";
  // -7 is a value the call could not produce here, so finding it afterwards proves that nothing
  // was written.
  x = z = -7;
  AI_PointAlong(0, 0, 30, 40, 10, 4, &x, &z);
  EXPECT_EQ(x, -7) << "another mode writes nothing";
  EXPECT_EQ(z, -7);
}

TEST(AIGeometry, RayMeetsThePlaneOnlyAhead) {
  // The point is both input and output: its z names the plane, and x and y are filled in on a hit.
  // The factor is 100 / 4 = 25, so x is 25 and y is 10 + 2 * 25 = 60.
  CFVector3 point{0, 0, 100};
  EXPECT_EQ(AI_RayToPlaneZ({0, 10, 0}, {1, 2, 4}, &point), 1);
  EXPECT_EQ(point, (CFVector3{25, 60, 100}));
  point = {0, 0, -100};
  EXPECT_EQ(AI_RayToPlaneZ({0, 10, 0}, {1, 2, 4}, &point), 0);
  // A ray without a z part never reaches the plane and would otherwise divide by zero.
  EXPECT_EQ(AI_RayToPlaneZ({0, 10, 0}, {1, 2, 0}, &point), 0);
}

}  // namespace
