#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/math_constants.h"
#include "platform/math/vecmath.h"
#include "platform/math/math_test_support.h"

namespace {

TEST(EulerAngles, DecodeOrderRows) {
  struct Case {
    int32_t code;
    int first, second, third, h, parity, repetition, frame;
  };
  const Case cases[] = {
      {0, 0, 1, 2, 0, 0, 0, 0},   // x y z, static
      {20, 2, 1, 0, 2, 1, 0, 0},  // z y x, odd
      {2, 0, 1, 2, 2, 0, 1, 0},   // x y x: h is the third
      {1, 0, 1, 2, 0, 0, 0, 1},   // rotating axes
      {12, 1, 0, 2, 1, 1, 0, 0},  // y x z
      {31, 0, 2, 1, 1, 1, 1, 1},  // index 3 counts as x
  };
  for (const Case& c : cases) {
    int first, second, third, h, parity, repetition, frame;
    EulerAngles::DecodeOrder(c.code, first, second, third, h, parity, repetition, frame);
    EXPECT_EQ(first, c.first) << c.code;
    EXPECT_EQ(second, c.second) << c.code;
    EXPECT_EQ(third, c.third) << c.code;
    EXPECT_EQ(h, c.h) << c.code;
    EXPECT_EQ(parity, c.parity) << c.code;
    EXPECT_EQ(repetition, c.repetition) << c.code;
    EXPECT_EQ(frame, c.frame) << c.code;
  }
}

TEST(EulerAngles, FirstAngleOfOrderZeroTurnsAboutX) {
  const EulerAngles e = {0.7f, 0, 0, 0};
  Matrix3 m;
  e.ToMatrix3(m);
  Vector3 y;
  MATH_mat3xvec3({0, 1, 0}, m, y);
  ExpectVectorNear(y, {0, std::cos(0.7f), std::sin(0.7f)}, 1e-6f);
}

// Angles in the principal ranges come back as they went: the middle angle in
// (-π/2, π/2) for orders without repetition, and for those with it in (0, π),
// or (-π, 0) with odd parity.
TEST(EulerAngles, MatrixRoundTripOverAll24Orders) {
  for (int32_t code = 0; code < 24; ++code) {
    const bool repeated = (code >> 1) & 1;
    const bool odd = (code >> 2) & 1;
    const EulerAngles e = {0.3f, repeated && !odd ? 0.7f : -0.7f, 1.1f, code};
    Matrix4 m;
    e.ToMatrix(m);
    EXPECT_EQ(m(3, 3), 1.0f);
    EXPECT_EQ(m(0, 3), 0.0f);
    EulerAngles back;
    back.FromMatrix(m, code);
    EXPECT_EQ(back.order, code);
    EXPECT_NEAR(back.x, e.x, 1e-5f) << code;
    EXPECT_NEAR(back.y, e.y, 1e-5f) << code;
    EXPECT_NEAR(back.z, e.z, 1e-5f) << code;

    Vector4 q;
    e.ToQuaternion(q);
    Matrix3 fromQuaternion, fromAngles;
    q.ToMatrix3(fromQuaternion);
    e.ToMatrix3(fromAngles);
    ExpectMatrix3Near(fromQuaternion, fromAngles, 1e-6f);
    back.FromQuaternion(q, code);
    EXPECT_NEAR(back.y, e.y, 1e-5f) << code;
  }
}

// At the singular middle angle the angles are not unique; the matrix they
// give back must still be the same rotation.
TEST(EulerAngles, SingularMiddleAngleStillRebuildsTheRotation) {
  for (int32_t code = 0; code < 24; ++code) {
    const bool repeated = (code >> 1) & 1;
    const EulerAngles e = {0.3f, repeated ? 0.0f : kHalfPi, 1.1f, code};
    Matrix3 m, rebuilt;
    e.ToMatrix3(m);
    EulerAngles back;
    back.FromMatrix3(m, code);
    back.ToMatrix3(rebuilt);
    ExpectMatrix3Near(rebuilt, m, 1e-5f);
  }
}

}  // namespace
