/*
 * Exercises the C-style MATH_ routines on raw float arrays, the start-up that sets the
 * floating-point mode and installs the matrix product hook, and the shared constants. Angles
 * passed to or returned from these routines are in revolutions, so 0.25 is a quarter turn.
 * Matrices are sixteen floats with the translation in the last row, and points multiply them from
 * the left. Start-up changes state for the whole process, so the first test must run before
 * anything else calls MATH_start.
 */
#include "platform/math/math.h"

#include "platform/runtime/cpu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/math/math_constants.h"
#include "platform/math/vecmath.h"
#include "platform/math/math_test_support.h"

namespace {

TEST(MathStart, SetsTheFloatingPointModeAndTheProductHook) {
  EXPECT_EQ(MATH_matrixproducthook(), nullptr);
  CPU_detect();  // the platform start detects the processor before the math start
  MATH_start();
  // These low six bits are sticky: earlier arithmetic may have set them, so they are masked out
  // before the modes are compared.
  constexpr uint32_t kExceptionFlags = 0x3F;
  EXPECT_EQ(FPU_getmode() & ~kExceptionFlags, FPU_hasdaz() ? FPU_MXCSR_FLUSH_DAZ : FPU_MXCSR_FLUSH);
  // volatile keeps the compiler from folding the product, so it is computed under the mode just
  // set. The exact result, 1e-40, lies below the smallest normal float.
  volatile float tiny = 1e-30f;
  EXPECT_EQ(tiny * 1e-10f, 0.0f);  // flushed to zero, not a denormal

  const Matrix4 y = RotationY(0.5f, {1, 2, 3});
  const Matrix4 z = RotationY(-1.2f, {0, -4, 1});
  Matrix4 expected, x;
  z.Multiply(expected, y);
  // The hook takes its operands in the opposite order to Multiply: its third argument is the left
  // matrix, so this call matches z times y.
  MATH_matrixproducthook()(x.m, y.m, z.m);
  EXPECT_EQ(0, std::memcmp(&x, &expected, sizeof x));
  x = y;
  // The output may also lie over the second argument.
  MATH_matrixproducthook()(x.m, x.m, z.m);
  EXPECT_EQ(0, std::memcmp(&x, &expected, sizeof x));
}

TEST(MathStart, PrecisionWordIsRecorded) {
  EXPECT_EQ(FPU_setprecision(), g_FpuControlWord);
  EXPECT_NE(g_FpuControlWord, 0u);
}

TEST(Math, MatmulMayWriteOverEitherOperand) {
  const Matrix4 a = RotationY(0.25f, {1, 2, 3});
  const Matrix4 b = RotationY(1.5f, {-3, 0.5f, 2});
  float separate[16];
  MATH_matmul(a.m, b.m, separate);
  Matrix4 overB = b;
  MATH_matmul(a.m, overB.m, overB.m);
  EXPECT_EQ(0, std::memcmp(overB.m, separate, sizeof separate));
  Matrix4 overA = a;
  MATH_matmul(overA.m, b.m, overA.m);
  EXPECT_EQ(0, std::memcmp(overA.m, separate, sizeof separate));
}

TEST(Math, RevolutionRows) {
  EXPECT_EQ(MATH_sin(0.25f), 1.0f);
  // The arguments are y, then x, so this is the direction straight up the y axis.
  EXPECT_EQ(MATH_atan2(1, 0), 0.25f);
  EXPECT_FLOAT_EQ(MATH_cos(0.5f), -1.0f);
  EXPECT_NEAR(MATH_tan(0.125f), 1.0f, 1e-6f);
  float t = 0.75f, s, c;
  MATH_sincos(&t, &s, &c);
  EXPECT_FLOAT_EQ(s, -1.0f);
  // Three quarters of a turn has no exact float in radians, so the cosine is only close to 0. An
  // absolute tolerance is needed because FLOAT_EQ allows just a few representable steps around 0.
  EXPECT_NEAR(c, 0.0f, 1e-6f);
  EXPECT_EQ(MATH_sqrt(16.0f), 4.0f);
}

TEST(Math, VectorRoutines) {
  const float a[3] = {1, 2, 3}, b[3] = {4, -5, 6};
  float out[3];
  // The return value points just past the first operand, so a caller can step through packed
  // vectors.
  EXPECT_EQ(MATH_add(a, b, out), a + 3);
  EXPECT_EQ(out[1], -3.0f);
  EXPECT_EQ(MATH_sub(a, b, out), a + 3);
  EXPECT_EQ(out[0], -3.0f);
  EXPECT_EQ(MATH_cross(a, b, out), a + 3);
  EXPECT_EQ(out[0], 27.0f);
  EXPECT_EQ(out[1], 6.0f);
  EXPECT_EQ(out[2], -13.0f);
  float overA[3] = {1, 2, 3};
  // Writing over an operand needs all three components worked out before the first is stored,
  // since each one reads two components of both inputs.
  MATH_cross(overA, b, overA);
  EXPECT_EQ(0, std::memcmp(overA, out, sizeof out));
  EXPECT_EQ(MATH_dot(a, b), 12.0f);

  const float v[3] = {0, 3, 4};
  EXPECT_EQ(MATH_length(v), 5.0f);
  EXPECT_EQ(MATH_distance(a, b), MATH_length(std::array<float, 3>{3, -7, 3}.data()));
  MATH_normalise(v, out);
  EXPECT_FLOAT_EQ(out[2], 0.8f);
  MATH_setlength(v, 10, out);
  EXPECT_FLOAT_EQ(out[1], 6.0f);
  const float x[3] = {2, 0, 0}, y[3] = {0, 3, 0};
  // The raw cross product is (0, 0, 6); the result is scaled to unit length.
  MATH_normalcross(x, y, out);
  EXPECT_EQ(out[2], 1.0f);
}

TEST(Math, AngleBetweenRows) {
  struct Case {
    float a[3], b[3], revolutions;
  };
  // For parallel and opposite vectors a rounded cosine can fall just outside -1 to 1, where an
  // arccosine gives NaN. These rows require 0 and half a revolution there.
  const Case cases[] = {
      {{1, 0, 0}, {0, 5, 0}, 0.25f},
      {{0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f}, 0.0f},
      {{0.3f, 0.3f, 0.3f}, {-2, -2, -2}, 0.5f},
      {{1, 1, 0}, {1, 0, 0}, 0.125f},
  };
  for (const Case& c : cases) EXPECT_NEAR(MATH_anglebetween(c.a, c.b), c.revolutions, 1e-6f);
}

TEST(Math, ArrayRoutines) {
  const float vectors[6] = {1, 2, 3, -1, 0, 4};
  const float v[3] = {1, 1, 2};
  float out[6];
  MATH_addarray(2, vectors, v, out);
  EXPECT_EQ(out[5], 6.0f);
  MATH_subarray(2, vectors, v, out);
  EXPECT_EQ(out[3], -2.0f);
  MATH_scalearray(2, vectors, -2, out);
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_EQ(out[2], -6.0f);
  // Writes one float per vector, its dot product with v: 1 + 2 + 6 = 9, then -1 + 0 + 8 = 7.
  MATH_maparray(2, vectors, v, out);
  EXPECT_EQ(out[0], 9.0f);
  EXPECT_EQ(out[1], 7.0f);
}

TEST(Math, PointTransforms) {
  const Matrix4 m = RotationY(0.0f, {1, 2, 3});
  const float p[3] = {1, 1, 1};
  float out[4];
  MATH_transformpoint(p, m.m, out);
  EXPECT_EQ(out[2], 4.0f);
  MATH_transformpointh(p, m.m, out);
  EXPECT_EQ(out[3], 1.0f);
  // A fourth component of 0 keeps the translation out, so x stays 1 instead of becoming 2.
  const float direction[4] = {1, 1, 1, 0};
  MATH_transformvector(direction, m.m, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[3], 0.0f);
  // A marker that shows the three-component form leaves the fourth float alone.
  out[3] = 9;
  MATH_transformvector3(direction, m.m, out);
  EXPECT_EQ(out[3], 9.0f);
}

// A quarter turn about each axis takes one axis to the next, translation row
// included: x to y about z, y to z about x, z to x about y.
TEST(Math, RotationsApplyAfterTheMatrix) {
  struct Case {
    void (*rotate)(const float*, float, float*);
    int from, to;
  };
  const Case cases[] = {{MATH_rotatez, 0, 1}, {MATH_rotatex, 1, 2}, {MATH_rotatey, 2, 0}};
  for (const Case& c : cases) {
    Matrix4 m = g_IdentityMatrix4;
    // The translation shows the order: if the turn were applied before the matrix, this 5 would
    // stay in its own column.
    m(3, c.from) = 5;
    c.rotate(m.m, 0.25f, m.m);
    EXPECT_NEAR(m(c.from, c.to), 1.0f, 1e-6f) << c.from;
    EXPECT_NEAR(m(c.from, c.from), 0.0f, 1e-6f) << c.from;
    EXPECT_NEAR(m(3, c.to), 5.0f, 1e-5f) << c.from;
    EXPECT_EQ(m(3, 3), 1.0f);
  }
}

TEST(Math, MatrixColumnRoutines) {
  Matrix4 m = g_IdentityMatrix4;
  const float v[4] = {1, 2, 3, 0.5f};
  MATH_translatemat(m.m, v, m.m);
  EXPECT_EQ(m(3, 0), 1.0f);
  EXPECT_EQ(m(3, 2), 3.0f);
  // The fourth component of v is used too, so the corner becomes 0.5 rather than staying 1.
  EXPECT_EQ(m(3, 3), 0.5f);
  EXPECT_EQ(m(0, 0), 1.0f);

  MATH_scalecolumns(m.m, v, m.m);
  // Each column is multiplied by its own component, translation row included: the 3 already stored
  // here becomes 3 * 3.
  EXPECT_EQ(m(3, 2), 9.0f);
  EXPECT_EQ(m(1, 1), 2.0f);

  Matrix4 p;
  // With these values a point gets z' = 2z + 3 and w' = z, so the later divide by w is a divide by
  // depth.
  MATH_projectmat(g_IdentityMatrix4.m, 2, 3, p.m);
  EXPECT_EQ(p(2, 2), 2.0f);
  EXPECT_EQ(p(2, 3), 1.0f);
  EXPECT_EQ(p(3, 2), 3.0f);
  EXPECT_EQ(p(3, 3), 0.0f);
  EXPECT_EQ(p(0, 0), 1.0f);

  Matrix4 copy;
  MATH_copymatrix(p.m, copy.m);
  EXPECT_EQ(0, std::memcmp(&copy, &p, sizeof p));
}

}  // namespace

namespace {

TEST(MathConstants, HoldTheirValues) {
  struct Case {
    const char* name;
    float value, expected;
  };
  const Case cases[] = {
      {"2π", kTwoPi, 6.2831855f},           {"π", kPi, 3.1415927f},
      {"π/2", kHalfPi, 1.5707964f},         {"180/π", kRadiansToDegrees, 57.29578f},
      {"π/180", kDegreesToRadians, 0.017453292f}, {"4/π", kFourOverPi, 1.2732395f},
      {"2/π", kTwoOverPi, 0.63661975f},     {"1/30", kOneThirtieth, 0.033333335f},
      {"176/75", kMphToUnitsPerStep, 2.3466666f}, {"0.00001²", kEpsilon5Squared, 1e-10f},
      {"0.0001²", kEpsilon4Squared, 1e-8f},
  };
  // FLOAT_EQ scales with the value, so it still tells 1e-10 from 0, which a fixed tolerance such
  // as 1e-6 would not.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.value, c.expected) << c.name;
  EXPECT_DOUBLE_EQ(kTwoPiDouble, 6.283185307179586);
  EXPECT_DOUBLE_EQ(kHalfPiDouble, 1.5707963267948966);
}

}  // namespace
