/*
 * Checks quaternion conversions, interpolation and construction against rotations whose result is
 * known by hand. The tests build unit quaternions from an axis and an angle, turn them into
 * matrices, and then look at a transformed point or at the quaternion recovered from the matrix.
 * Rotations are compared through ExpectSameRotation, because q and -q describe the same turn.
 * Bitwise comparison is kept for results that must equal an input exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/math/math_constants.h"
#include "platform/math/mathf.h"
#include "platform/math/vecmath.h"
#include "platform/math/math_test_support.h"

namespace {

// A unit quaternion holds the sine and cosine of half the turn, so kHalfPi about z gives z = w =
// about 0.7071. The axis is a copy, so normalising it leaves the caller's vector alone and lets
// callers pass axes such as {1, 2, 3}.
Vector4 AxisAngle(Vector3 axis, float radians) {
  axis.Normalise();
  const float s = std::sin(radians / 2);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians / 2)};
}

TEST(Quaternion, RotatesRowVectorsTheRightWay) {
  Matrix4 m;
  AxisAngle({0, 0, 1}, kHalfPi).ToMatrix4(m);
  Vector3 p;
  m.TransformPoint(p, {1, 0, 0});
  ExpectVectorNear(p, {0, 1, 0}, 1e-6f);
  EXPECT_EQ(m(3, 3), 1.0f);
  EXPECT_EQ(m(0, 3), 0.0f);

  Vector3 axisY;
  AxisAngle({1, 0, 0}, kHalfPi).AxisY(axisY);
  ExpectVectorNear(axisY, {0, 0, 1}, 1e-6f);

  Matrix4 onlyRotation = g_ZeroMatrix4;
  // The 7 is a marker: ToMatrix4Rotation must leave this corner as it found it, while ToMatrix4
  // above sets it to 1.
  onlyRotation(3, 3) = 7;
  AxisAngle({0, 1, 0}, 0.5f).ToMatrix4Rotation(onlyRotation);
  EXPECT_EQ(onlyRotation(3, 3), 7.0f);
  EXPECT_EQ(onlyRotation(3, 0), 0.0f);
  Matrix3 m3;
  AxisAngle({0, 1, 0}, 0.5f).ToMatrix3(m3);
  EXPECT_EQ(m3(2, 0), onlyRotation(2, 0));
}

// Each rotation reaches one branch of the trace method: a small turn the
// trace, half turns (nearly) about x, y and z the largest diagonal element.
TEST(Quaternion, MatrixRoundTripOverEveryTraceBranch) {
  // At 3.0 radians the trace is 1 + 2 cos(3.0), about -0.98, so the trace itself cannot be used.
  // The half turn about {1, 1, 0} makes the x and y diagonal elements tie.
  const Vector4 cases[] = {
      AxisAngle({1, 2, 3}, 0.6f),       AxisAngle({1, 0.1f, 0.2f}, 3.0f),
      AxisAngle({0.1f, 1, -0.2f}, 3.0f), AxisAngle({0.2f, -0.1f, 1}, 3.0f),
      AxisAngle({1, 1, 0}, kPi),         {0, 0, 0, 1},
  };
  for (const Vector4& q : cases) {
    Matrix3 m;
    q.ToMatrix3(m);
    Vector4 back;
    back.FromMatrix3(m);
    ExpectSameRotation(back, q, 1e-6f);
    Matrix4 m4;
    q.ToMatrix4(m4);
    back.FromMatrix4(m4);
    ExpectSameRotation(back, q, 1e-6f);
  }
}

TEST(Quaternion, SlerpRows) {
  const Vector4 q = AxisAngle({1, 2, 3}, 1.0f);
  const Vector4 minusQ = {-q.x, -q.y, -q.z, -q.w};
  Vector4 r;
  // Both ends are the same rotation, so the shorter arc has no length and the result must be q
  // itself, bit for bit.
  r.Slerp(q, minusQ, 0.5f);
  EXPECT_EQ(0, std::memcmp(&r, &q, sizeof q));

  const Vector4 a = AxisAngle({0, 0, 1}, 0.0f);
  const Vector4 b = AxisAngle({0, 0, 1}, kHalfPi);
  r.Slerp(a, b, 0.5f);
  ExpectSameRotation(r, AxisAngle({0, 0, 1}, kHalfPi / 2), 1e-6f);
  r.Slerp(a, b, 1.0f);
  ExpectSameRotation(r, b, 1e-6f);
  r.Slerp(a, b, 1.5f);  // extrapolated
  ExpectSameRotation(r, AxisAngle({0, 0, 1}, kHalfPi * 1.5f), 1e-6f);

  // The shorter arc: b given with the other sign still ends at b's rotation.
  r.Slerp(a, {-b.x, -b.y, -b.z, -b.w}, 0.5f);
  ExpectSameRotation(r, AxisAngle({0, 0, 1}, kHalfPi / 2), 1e-6f);

  // The output is also the first input here, so Slerp must not overwrite a component it still has
  // to read.
  r = a;
  r.Slerp(r, b, 0.5f);
  ExpectSameRotation(r, AxisAngle({0, 0, 1}, kHalfPi / 2), 1e-6f);
}

TEST(Quaternion, FromTwoVectors) {
  struct Case {
    const char* what;
    Vector3 a, b;
  };
  const Case cases[] = {
      {"x to y", {1, 0, 0}, {0, 1, 0}},
      {"y to z", {0, 1, 0}, {0, 0, 1}},
      {"tilted", {0.6f, 0.8f, 0}, {0, 0.6f, -0.8f}},
      {"opposite", {0, 0, 1}, {0, 0, -1}},
      {"same", {0, 1, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    Vector4 q;
    // A limit of kPi restricts nothing. The opposite pair still needs care: its cross product is
    // zero and gives no axis.
    q.FromTwoVectors(c.a, c.b, kPi);
    Matrix4 m;
    q.ToMatrix4(m);
    Vector3 turned;
    m.TransformPoint(turned, c.a);
    ExpectVectorNear(turned, c.b, 1e-6f);
  }

  // Only the dot product is limited, not the cross product, so a 30 degree
  // limit turns x by about 56 degrees toward y instead of 90.
  Vector4 limited;
  limited.FromTwoVectors({1, 0, 0}, {0, 1, 0}, kPi / 6);
  Matrix4 m;
  limited.ToMatrix4(m);
  Vector3 turned;
  m.TransformPoint(turned, {1, 0, 0});
  // The cross product has length 1 and the limited sum is 1 + cos(30°) = 1.866, so half the turn
  // is atan(1 / 1.866), about 28.2 degrees. The full 56.4 degrees has cosine 0.5538 and sine
  // 0.8327.
  ExpectVectorNear(turned, {0.5538f, 0.8327f, 0}, 1e-4f);
}

TEST(Quaternion, NormaliseLeavesTooShortQuaternions) {
  Vector4 q = {0, 0, 3, 4};
  QUAT_Normalise(q);
  EXPECT_FLOAT_EQ(q.z, 0.6f);
  EXPECT_FLOAT_EQ(q.w, 0.8f);
  // The length is about 0.000007, too short to divide by, so the bits must stay as they were.
  Vector4 shortQ = {0.000005f, 0, 0, 0.000005f};
  const Vector4 before = shortQ;
  QUAT_Normalise(shortQ);
  EXPECT_EQ(0, std::memcmp(&shortQ, &before, sizeof before));
}

}  // namespace
