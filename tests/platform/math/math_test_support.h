#pragma once
// Builders and comparisons shared by the math library's tests.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/vecmath.h"

// A rotation by radians about y (z turns toward x) followed by a translation.
inline Matrix4 RotationY(float radians, const Vector3& translation) {
  const float c = std::cos(radians), s = std::sin(radians);
  Matrix4 m;
  m.Set(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, translation.x, translation.y, translation.z, 1);
  return m;
}

inline void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(actual.m[k], expected.m[k], tolerance) << "element " << k / 4 << "," << k % 4;
}

inline void ExpectMatrix3Near(const Matrix3& actual, const Matrix3& expected, float tolerance) {
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(actual.m[k], expected.m[k], tolerance) << "element " << k / 3 << "," << k % 3;
}

inline void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// q and -q are the same rotation.
inline void ExpectSameRotation(const Vector4& actual, const Vector4& expected, float tolerance) {
  const float sign = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(actual.x * sign, expected.x, tolerance);
  EXPECT_NEAR(actual.y * sign, expected.y, tolerance);
  EXPECT_NEAR(actual.z * sign, expected.z, tolerance);
  EXPECT_NEAR(actual.w * sign, expected.w, tolerance);
}
