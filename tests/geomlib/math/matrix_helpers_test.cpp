/*
 * Checks the matrix helpers against independent arithmetic: quaternion conversion is compared with
 * a double-precision rotation worked out here, the other helpers with points computed by hand. The
 * expected values rest on the row-vector convention, in which a point stands to the left of the
 * matrix, so row i is the image of axis i and row 3 of a 4x4 matrix is the translation. Points
 * pass through expectNear, which allows 1e-5 per component, while entries that must carry no
 * rounding are compared exactly.
 */
#include "geomlib/math/matrix_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Quat {
  double x, y, z, w;
};

// The order matters: as a rotation, product(a, b) turns by b first and then by a.
Quat product(const Quat& a, const Quat& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The rotation of p by q, as q·p·q* in double precision.
Vector3 rotated(const Quat& q, const Vector3& p) {
  // The conjugate is the inverse only at length 1, so q must be a unit quaternion; the w of the
  // result is zero up to rounding and is dropped.
  Quat r = product(product(q, {p.x, p.y, p.z, 0.0}), {-q.x, -q.y, -q.z, q.w});
  return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)};
}

// Dividing by the axis length lets callers pass axes such as (1, -2, 0.5), of length about 2.29,
// and still get a unit quaternion. The axis must not be zero.
Quat axisAngle(double ax, double ay, double az, double angle) {
  double length = std::sqrt(ax * ax + ay * ay + az * az);
  double s = std::sin(angle / 2) / length;
  return {ax * s, ay * s, az * s, std::cos(angle / 2)};
}

void expectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(MatrixFromQuaternion, RotatesRowVectorsAsTheQuaternionDoes) {
  const Quat cases[] = {
      {0, 0, 0, 1},
      axisAngle(0, 0, 1, M_PI / 2),
      axisAngle(1, 0, 0, 0.3),
      axisAngle(0, 1, 0, -2.0),
      axisAngle(1, -2, 0.5, 1.1),
      axisAngle(0.2, 0.3, -1, M_PI),
  };
  // The unit axes test one row each; the last point mixes all three rows.
  const Vector3 points[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.5f, -2.0f, 0.25f}};
  for (const Quat& q : cases) {
    SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
    Matrix4 m;
    MATRIX4_FromQuaternion({float(q.x), float(q.y), float(q.z), float(q.w)}, m);
    for (const Vector3& p : points) {
      Vector3 out;
      MATRIX4_TransformPoint(out, m, p);
      expectNear(out, rotated(q, p));
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(m(i, 3), 0.0f);
      EXPECT_EQ(m(3, i), 0.0f);
    }
    EXPECT_EQ(m(3, 3), 1.0f);
  }
}

TEST(MatrixFromQuaternion, QuarterTurnAboutZHasRowZeroAlongY) {
  Matrix4 m;
  // sin and cos of 45° are both about 0.7071, so m(0, 1) = 2·z·w = 1 and m(0, 0) = 1 - 2·z² = 0. A
  // transposed matrix would give -1 at (0, 1).
  float s = std::sin(float(M_PI) / 4);
  MATRIX4_FromQuaternion({0, 0, s, std::cos(float(M_PI) / 4)}, m);
  EXPECT_NEAR(m(0, 0), 0.0f, 1e-6f);
  EXPECT_NEAR(m(0, 1), 1.0f, 1e-6f);
  EXPECT_NEAR(m(0, 2), 0.0f, 1e-6f);
  EXPECT_EQ(m(0, 3), 0.0f);
  Matrix4 identity;
  MATRIX4_FromQuaternion({0, 0, 0, 1}, identity);
  // Multiples of 5 are the diagonal of the 4x4 array: 0, 5, 10 and 15.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(identity.m[i], i % 5 == 0 ? 1.0f : 0.0f);
}

TEST(MatrixTransformPoint, IdentityKeepsAndRowThreeTranslates) {
  Matrix4 m;
  MATRIX4_SetIdentity(m);
  Vector3 out;
  MATRIX4_TransformPoint(out, m, {3, -4, 5});
  expectNear(out, {3, -4, 5});
  m(3, 0) = 10;
  m(3, 1) = 20;
  m(3, 2) = 30;
  MATRIX4_TransformPoint(out, m, {3, -4, 5});
  expectNear(out, {13, 16, 35});
}

TEST(MatrixMultiply, AppliesTheSecondFactorFirstAndMayOverwriteEither) {
  Matrix4 rotation, translation;
  float s = std::sin(float(M_PI) / 4);
  MATRIX4_FromQuaternion({0, 0, s, std::cos(float(M_PI) / 4)}, rotation);  // x -> y
  MATRIX4_SetIdentity(translation);
  translation(3, 0) = 5;
  const Vector3 p{1, 2, 3};
  // b = translation first, then a = rotation: (1+5, 2, 3) turned to (-2, 6, 3).
  Matrix4 out;
  MATRIX4_Multiply(out, rotation, translation);
  Vector3 q;
  MATRIX4_TransformPoint(q, out, p);
  expectNear(q, {-2, 6, 3});

  // The output is also an input here and below, so a product that stored elements while still
  // reading them would give a different point.
  Matrix4 a = rotation;
  MATRIX4_Multiply(a, a, translation);
  MATRIX4_TransformPoint(q, a, p);
  expectNear(q, {-2, 6, 3});
  Matrix4 b = translation;
  MATRIX4_Multiply(b, rotation, b);
  MATRIX4_TransformPoint(q, b, p);
  expectNear(q, {-2, 6, 3});
}

TEST(MatrixRotationY, QuarterTurnAndZero) {
  Matrix3 m;
  EXPECT_EQ(&MATRIX3_SetRotationY(m, float(M_PI) / 2), &m);
  // Row vector times m.
  auto apply = [&m](const Vector3& v) {
    return Vector3{v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0), v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
                   v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2)};
  };
  expectNear(apply({1, 0, 0}), {0, 0, -1});
  expectNear(apply({0, 0, 1}), {1, 0, 0});
  expectNear(apply({0, 7, 0}), {0, 7, 0});
  MATRIX3_SetRotationY(m, 0.0f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], i % 4 == 0 ? 1.0f : 0.0f);
}

}  // namespace
