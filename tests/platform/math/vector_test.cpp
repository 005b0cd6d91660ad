/*
 * Checks vector, scalar wrapper and plane routines with inputs small enough to work out by hand.
 * The transform tests share one matrix, a quarter turn about y plus a translation, and write over
 * their own input as well as into a separate output. The plane tests share a floor at height 1 and
 * compare ray, segment and line intersection on the same rows, which shows where the three differ.
 */
#include <gtest/gtest.h>

#include "platform/math/math_constants.h"
#include "platform/math/mathf.h"
#include "platform/math/vecmath.h"
#include "platform/math/math_test_support.h"

namespace {

TEST(Vector3, NormaliseAndSetLengthRows) {
  struct Case {
    Vector3 v;
    float length;
    Vector3 unit;
  };
  // Both methods return the length from before the change. The zero vector reports 0 and stays
  // zero, with no division by its length.
  const Case cases[] = {
      {{0, 0, 0}, 0, {0, 0, 0}},
      {{3, 4, 0}, 5, {0.6f, 0.8f, 0}},
      {{0, 0, -2}, 2, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Vector3 v = c.v;
    EXPECT_FLOAT_EQ(v.Normalise(), c.length);
    ExpectVectorNear(v, c.unit, 1e-7f);
    v = c.v;
    EXPECT_FLOAT_EQ(v.SetLength(10.0f), c.length);
    ExpectVectorNear(v, c.unit * 10.0f, 1e-5f);
  }
}

TEST(Vector3, TransformsMayWriteOverTheInput) {
  // The turn carries z onto x and the translation is then added: {1, 0, 0} + {1, 2, 3} = {2, 2,
  // 3}.
  const Matrix4 m = RotationY(kHalfPi, {1, 2, 3});
  Vector3 v = {0, 0, 1};
  v.SetTransformed(v, m);
  ExpectVectorNear(v, {2, 2, 3}, 1e-6f);
  Vector3 out;
  Vector3{0, 0, 1}.TransformBy(out, m);
  ExpectVectorNear(out, {2, 2, 3}, 1e-6f);

  // The 3x3 matrix drops the translation, so the same input now ends at {1, 0, 0}.
  Matrix3 r;
  r.FromMatrix4(m);
  v = {0, 0, 1};
  v.SetTransformed3(v, r);
  ExpectVectorNear(v, {1, 0, 0}, 1e-6f);
  Vector3{0, 0, 1}.TransformByMatrix3(out, r);
  ExpectVectorNear(out, {1, 0, 0}, 1e-6f);
}

TEST(Vector4, LerpEvalCubicAndTransform) {
  Vector4 v;
  v.Lerp({0, 2, 4, 8}, {4, 2, 0, -8}, 0.25f);
  EXPECT_FLOAT_EQ(v.x, 1);
  EXPECT_FLOAT_EQ(v.y, 2);
  EXPECT_FLOAT_EQ(v.z, 3);
  EXPECT_FLOAT_EQ(v.w, 4);
  // Coefficients run from the constant upward: 1 + 2*2 + 3*4 + 4*8 = 49.
  EXPECT_FLOAT_EQ((Vector4{1, 2, 3, 4}.EvalCubic(2.0f)), 1 + 4 + 12 + 32);
  EXPECT_FLOAT_EQ((Vector4{1, 2, 3, 4}.EvalCubic(0.0f)), 1);

  // The w of 1 is what brings the translation into the result.
  v = {0, 0, 1, 1};
  v.SetTransformed(v, RotationY(kHalfPi, {1, 2, 3}));
  ExpectVectorNear({v.x, v.y, v.z}, {2, 2, 3}, 1e-6f);
}

TEST(Wrappers, SingleBitsOfTheLibraryRoutines) {
  float s, c;
  SinCosF(kHalfPi, s, c);
  // Compared exactly, so code may switch between SinCosF and the single calls without changing a
  // bit.
  EXPECT_EQ(s, SinF(kHalfPi));
  EXPECT_EQ(c, CosF(kHalfPi));
  EXPECT_EQ(HypotF(3, 4), 5.0f);
  EXPECT_EQ(LengthF({2, 3, 6}), 7.0f);
  EXPECT_FLOAT_EQ(Atan2F(1, 0), kHalfPi);
}

// A floor plane at height 1, facing up.
Vector4 Floor() {
  Vector4 plane;
  // w is minus the dot product of normal and point: -(0*5 + 1*1 + 0*-3) = -1.
  plane.PlaneFromPointNormal({5, 1, -3}, {0, 1, 0});
  return plane;
}

TEST(Plane, Construction) {
  const Vector4 floor = Floor();
  EXPECT_EQ(floor.w, -1.0f);
  Vector4 same;
  same.PlaneFromNormalPoint({5, 1, -3}, {0, 1, 0});
  EXPECT_EQ(same.w, -1.0f);

  Plane set;
  // The first three numbers are the point and the last three the normal, which need not be unit
  // length: 10 is scaled to 1, and w becomes -(1*1).
  set.Set(0, 1, 0, 0, 10, 0);
  EXPECT_EQ(set.y, 1.0f);
  EXPECT_EQ(set.w, -1.0f);

  Vector4 triangle;
  triangle.PlaneFromTriangle({0, 1, 1}, {1, 1, 0}, {0, 1, 0});  // (c - b) × (a - b) points up
  ExpectVectorNear({triangle.x, triangle.y, triangle.z}, {0, 1, 0}, 1e-7f);
  EXPECT_FLOAT_EQ(triangle.w, -1.0f);
}

TEST(Plane, RayAndLineIntersections) {
  const Vector4 floor = Floor();
  struct Case {
    const char* what;
    Vector3 origin, direction;
    bool rayHits, lineHits;
    float t;
  };
  // t counts multiples of the direction as given, not distance: from height 5 with step -2, (1 -
  // 5) / -2 = 2. A ray refuses negative t, a line accepts it, and t = 0 counts as a hit for both.
  const Case cases[] = {
      {"down from above", {2, 5, 2}, {0, -2, 0}, true, true, 2.0f},
      {"parallel", {2, 5, 2}, {1, 0, 0}, false, false, 0.0f},
      {"along the normal from above", {2, 5, 2}, {0, 1, 0}, false, true, -4.0f},
      {"down from below", {2, -1, 2}, {0, -1, 0}, false, true, -2.0f},
      {"starting on the plane", {2, 1, 2}, {0, -1, 0}, true, true, 0.0f},
  };
  for (const Case& c : cases) {
    Vector3 point;
    float t = 99;
    EXPECT_EQ(floor.IntersectRay(c.origin, c.direction, point, t), c.rayHits) << c.what;
    if (c.rayHits) {
      EXPECT_FLOAT_EQ(t, c.t) << c.what;
      EXPECT_FLOAT_EQ(point.y, 1.0f) << c.what;
    }
    Plane plane;
    static_cast<Vector4&>(plane) = floor;
    float segmentT = 99;
    // Follows the ray's rules and gives the same t. The first row hits at t = 2, so the test is
    // not cut off at t = 1.
    EXPECT_EQ(plane.IntersectSegment(c.origin, c.direction, segmentT), c.rayHits) << c.what;
    if (c.rayHits) {
      EXPECT_EQ(segmentT, t) << c.what;
    }

    t = 99;
    EXPECT_EQ(floor.IntersectLine(c.origin, c.direction, point, t), c.lineHits) << c.what;
    if (c.lineHits) {
      EXPECT_FLOAT_EQ(t, c.t) << c.what;
      EXPECT_FLOAT_EQ(point.y, 1.0f) << c.what;
    }
  }
}

}  // namespace
