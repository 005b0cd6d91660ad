/*
 * Tests Matrix4 and Matrix3 by comparing their results with hand-worked matrices, with identities
 * such as a matrix times its inverse, and with single-element versions of the array calls. Vectors
 * are rows multiplied from the left and the translation sits in row 3, so in a product the left
 * matrix acts first. Several methods treat the upper 3x3 part separately from the last row and
 * column, and the expected values show which ones do. Results are usually written to an output
 * argument, which in the product tests may be an operand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/math/math.h"
#include "platform/math/math_constants.h"
#include "platform/math/vecmath.h"
#include "platform/math/math_test_support.h"

namespace {

// A matrix with no special structure: it is not a rotation and its last column is not 0, 0, 0, 1,
// so a routine that assumes either gives a wrong answer. Its determinant is -103, far from
// singular.
Matrix4 General() {
  Matrix4 m;
  m.Set(2, -1, 0, 3, 1, 4, -2, 0, 0, 5, 1, -1, 3, 0, 2, 1);
  return m;
}

TEST(Matrix4, InvertRefusesANearlySingularMatrixAndLeavesIt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Matrix4 cases[3];
  cases[0].Set(0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.01f, 0, 7, 8, 9, 1);  // determinant 0.000001
  cases[1].Set(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5);                  // two rows in proportion
  cases[2] = g_IdentityMatrix4;
  // Comparisons with NaN are false, so a check that only asks whether the determinant is too small
  // would let this matrix through.
  cases[2](1, 2) = nan;
  for (Matrix4& m : cases) {
    const Matrix4 before = m;
    EXPECT_FALSE(m.Invert());
    // A byte comparison is needed because the NaN element would not compare equal to itself.
    EXPECT_EQ(0, std::memcmp(&m, &before, sizeof m));
  }
}

TEST(Matrix4, InvertOfIdentityAndOfAGeneralMatrix) {
  Matrix4 identity = g_IdentityMatrix4;
  EXPECT_TRUE(identity.Invert());
  ExpectMatrixNear(identity, g_IdentityMatrix4, 0.0f);

  Matrix4 inverse = General();
  ASSERT_TRUE(inverse.Invert());
  Matrix4 product;
  General().Multiply(product, inverse);
  ExpectMatrixNear(product, g_IdentityMatrix4, 1e-5f);
  // The inverse is checked from both sides, since the operand order matters in a product.
  inverse.Multiply(product, General());
  ExpectMatrixNear(product, g_IdentityMatrix4, 1e-5f);
}

TEST(Matrix4, DeterminantRows) {
  Matrix4 diagonal;
  diagonal.Set(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5);
  EXPECT_FLOAT_EQ(diagonal.Determinant(), 120.0f);
  Matrix4 swapped;  // rows 0 and 1 of the diagonal exchanged
  // Exchanging two rows flips the sign and keeps the size, so this catches a wrong sign in the
  // expansion.
  swapped.Set(0, 3, 0, 0, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5);
  EXPECT_FLOAT_EQ(swapped.Determinant(), -120.0f);
  EXPECT_FLOAT_EQ(General().Determinant(), -103.0f);
  EXPECT_FLOAT_EQ(RotationY(0.7f, {4, 5, 6}).Determinant(), 1.0f);
}

TEST(Matrix4, TransposedRotationTimesTheMatrixIsTheIdentity) {
  const Matrix4 m = RotationY(kHalfPi, {1, 2, 3});
  Matrix4 inverse, product;
  // Despite its name this gives the full inverse of a rotation with translation: the 3x3 part is
  // transposed and the translation is carried back through it. Here (1, 2, 3) becomes (3, -2, -1).
  // It relies on the 3x3 part being a pure rotation.
  m.TransposedRotation(inverse);
  inverse.Multiply(product, m);
  ExpectMatrixNear(product, g_IdentityMatrix4, 1e-6f);
  m.Multiply(product, inverse);
  ExpectMatrixNear(product, g_IdentityMatrix4, 1e-6f);
}

TEST(Matrix4, Transposes) {
  const Matrix4 m = General();
  Matrix4 t;
  t.Transpose(m);
  Matrix4 expected;
  // Only the 3x3 part is carried over, transposed; the last row and column become those of the
  // identity, so the translation is dropped.
  expected.Set(2, 1, 0, 0, -1, 4, 5, 0, 0, -2, 1, 0, 0, 0, 0, 1);
  ExpectMatrixNear(t, expected, 0.0f);

  Matrix4 inPlace = m;
  inPlace.TransposeInPlace();
  // The in-place form also transposes just the 3x3 part but keeps the last row and column where
  // they were: the -1 at (2, 3) and the 2 at (3, 2) do not change places.
  expected.Set(2, 1, 0, 3, -1, 4, 5, 0, 0, -2, 1, -1, 3, 0, 2, 1);
  ExpectMatrixNear(inPlace, expected, 0.0f);
}

TEST(Matrix4, OrthonormaliseKeepsARotationAndRepairsASkewedOne) {
  Matrix4 rotation = RotationY(0.4f, {1, 2, 3});
  const Matrix4 before = rotation;
  rotation.Orthonormalise();
  ExpectMatrixNear(rotation, before, 1e-6f);

  Matrix4 skewed;
  skewed.Set(2, 0, 0, 0, 0.3f, 1.5f, 0.1f, 0, 0.2f, -0.1f, 0.9f, 0, 7, 8, 9, 1);
  skewed.Orthonormalise();
  const Vector3 rows[3] = {{skewed(0, 0), skewed(0, 1), skewed(0, 2)},
                           {skewed(1, 0), skewed(1, 1), skewed(1, 2)},
                           {skewed(2, 0), skewed(2, 1), skewed(2, 2)}};
  // Row 0 keeps its direction and only loses its length; the other rows are adjusted to fit it.
  ExpectVectorNear(rows[0], {1, 0, 0}, 1e-6f);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) EXPECT_NEAR(Dot(rows[a], rows[b]), a == b ? 1.0f : 0.0f, 1e-6f) << a << b;
  EXPECT_GT(rows[1].y, 0.0f);
  // Perpendicular unit rows could also form a mirror image, with determinant -1; this requires a
  // proper rotation.
  EXPECT_NEAR(skewed.Determinant(), 1.0f, 1e-5f);
  EXPECT_EQ(skewed(3, 0), 7.0f);
  EXPECT_EQ(skewed(3, 2), 9.0f);
}

TEST(Matrix4, MultiplyMayWriteOverEitherOperand) {
  const Matrix4 a = General();
  const Matrix4 b = RotationY(0.3f, {1, -2, 0.5f});
  Matrix4 expected;
  a.Multiply(expected, b);

  Matrix4 overA = a;
  overA.Multiply(overA, b);
  EXPECT_EQ(0, std::memcmp(&overA, &expected, sizeof expected));
  Matrix4 overB = b;
  // Here the output is the right operand, so no element of it may be stored while it is still
  // needed as input.
  a.Multiply(overB, overB);
  EXPECT_EQ(0, std::memcmp(&overB, &expected, sizeof expected));
  Matrix4 inPlace = a;
  inPlace.MultiplyInPlace(b);
  EXPECT_EQ(0, std::memcmp(&inPlace, &expected, sizeof expected));

  // A product applies the left matrix first: translate, then turn.
  Matrix4 translate = g_IdentityMatrix4;
  // The origin moves to (1, 0, 0) and the quarter turn then takes x to -z, giving (0, 0, -1). In
  // the other order the origin would end at (1, 0, 0).
  translate(3, 0) = 1;
  Matrix4 turn;
  translate.Multiply(turn, RotationY(kHalfPi, {0, 0, 0}));
  Vector3 p;
  turn.TransformPoint(p, {0, 0, 0});
  ExpectVectorNear(p, {0, 0, -1}, 1e-6f);
}

TEST(Matrix4, ScaleAndScaledCopy) {
  Matrix4 m = General();
  Matrix4 copy;
  // The copy has to be taken before Scale changes m, or it would be scaled twice.
  m.ScaledCopy(copy, -2.0f);
  m.Scale(-2.0f);
  ExpectMatrixNear(m, copy, 0.0f);
  // All four columns are scaled, not just the 3x3 part: 3 * -2.
  EXPECT_EQ(m(0, 3), -6.0f);
}

TEST(Matrix4, PointAndVectorTransforms) {
  const Matrix4 m = RotationY(kHalfPi, {1, 2, 3});
  Vector3 p;
  m.TransformPoint(p, {0, 0, 1});
  ExpectVectorNear(p, {2, 2, 3}, 1e-6f);

  Vector4 v;
  // The translation is left out and w is set to 1, whatever the matrix holds.
  m.RotateVector(v, {0, 0, 1});
  ExpectVectorNear({v.x, v.y, v.z}, {1, 0, 0}, 1e-6f);
  EXPECT_EQ(v.w, 1.0f);
  // This applies the transposed rotation, so x goes to +z, where m itself would take it to -z.
  m.RotateVectorAlt(v, {1, 0, 0});
  ExpectVectorNear({v.x, v.y, v.z}, {0, 0, 1}, 1e-6f);
  // The input's fourth component, 5, has no effect: the translation is not added and w comes back
  // as 1.
  m.RotateVector4(v, {0, 0, 1, 5});
  ExpectVectorNear({v.x, v.y, v.z}, {1, 0, 0}, 1e-6f);
  EXPECT_EQ(v.w, 1.0f);

  // Here w does count: 0 leaves the translation out and 1 adds it, moving x from 1 to 2.
  m.TransformVector4(v, {0, 0, 1, 0});
  EXPECT_NEAR(v.x, 1.0f, 1e-6f);
  EXPECT_EQ(v.w, 0.0f);
  m.TransformVector4(v, {0, 0, 1, 1});
  EXPECT_NEAR(v.x, 2.0f, 1e-6f);
  EXPECT_EQ(v.w, 1.0f);
}

TEST(Matrix4, ArrayTransformsMatchSingleTransformsAndReturnTheEnd) {
  const Matrix4 m = RotationY(0.8f, {1, 2, 3});
  Vector3 points[7];
  Vector4 vectors[7];
  for (int i = 0; i < 7; ++i) {
    points[i] = {0.5f * i, -1.0f * i, 2.0f + i};
    // w runs from 1 down to -0.5 and is 0 at i = 4, so the translation is weighted differently for
    // each vector.
    vectors[i] = {points[i].x, points[i].y, points[i].z, 1.0f - 0.25f * i};
  }
  Vector3 out[7];
  Vector4 out4[7];
  EXPECT_EQ(m.TransformPoints(points, out, 7), points + 7);
  EXPECT_EQ(m.TransformVectors4(vectors, out4, 7), vectors + 7);
  for (int i = 0; i < 7; ++i) {
    Vector3 single;
    m.TransformPoint(single, points[i]);
    // The array form has to match the single form bit for bit, not just closely.
    EXPECT_EQ(0, std::memcmp(&out[i], &single, sizeof single)) << i;
    Vector4 single4;
    m.TransformVector4(single4, vectors[i]);
    EXPECT_EQ(0, std::memcmp(&out4[i], &single4, sizeof single4)) << i;
  }
  EXPECT_EQ(m.TransformPoints(points, out, 0), points);
  // A zero or negative count returns the start of the input unchanged, so the returned pointer
  // never moves backwards.
  EXPECT_EQ(m.TransformPoints(points, out, -3), points);
  EXPECT_EQ(m.TransformVectors4(vectors, out4, -1), vectors);
}

TEST(Matrix3, ProductsTransformsAndTransposes) {
  Matrix3 r;
  // Only the 3x3 part is taken; the 9s of the translation do not reach the results below.
  r.FromMatrix4(RotationY(kHalfPi, {9, 9, 9}));
  Vector3 v;
  MATH_mat3xvec3({0, 0, 1}, r, v);
  ExpectVectorNear(v, {1, 0, 0}, 1e-6f);
  r.Transform(v, {0, 0, 1});  // the transposed rotation
  ExpectVectorNear(v, {-1, 0, 0}, 1e-6f);

  Matrix3 product, transposed;
  r.Transpose(transposed);
  r.Multiply(product, transposed);
  ExpectMatrix3Near(product, g_IdentityMatrix3, 1e-6f);
  Matrix3 inPlace = r;
  inPlace.TransposeInPlace();
  ExpectMatrix3Near(inPlace, transposed, 0.0f);

  Matrix3 fromProduct = transposed;
  // The left operand is also the destination, so it must be read in full before it is overwritten.
  // The transposed rotation times the rotation gives the identity.
  fromProduct.FromProduct(fromProduct, RotationY(kHalfPi, {0, 0, 0}));
  ExpectMatrix3Near(fromProduct, g_IdentityMatrix3, 1e-6f);

  Matrix3 identity;
  identity.SetIdentity();
  ExpectMatrix3Near(identity, g_IdentityMatrix3, 0.0f);
}

}  // namespace
