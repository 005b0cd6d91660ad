/*
 * Checks the matrix helpers against plain reference code under the row-vector convention, where
 * translation sits in the last row. Numbered supplies distinct elements, Product is the reference
 * multiplication, and ExpectMatrix compares all sixteen results. The quaternion, decomposition and
 * vector tests use simple matrices whose answers can be worked out by hand.
 */
#include "qxgl/math/matrix_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Matrix4 Numbered() {
  Matrix4 m;
  for (int k = 0; k < 16; ++k) m.m[k] = static_cast<float>(k + 1);
  return m;
}

// Computes a·b by the definition. The result starts at zero because the innermost loop adds to it.
Matrix4 Product(const Matrix4& a, const Matrix4& b) {
  Matrix4 out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) out(r, c) += a(r, k) * b(k, c);
  return out;
}

void ExpectMatrix(const Matrix4& actual, const Matrix4& expected) {
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(actual.m[k], expected.m[k]) << "element " << k;
}

Matrix4 Diagonal(float x, float y, float z, float w) {
  Matrix4 m{};
  m(0, 0) = x;
  m(1, 1) = y;
  m(2, 2) = z;
  m(3, 3) = w;
  return m;
}

struct QuaternionCase {
  const char* name;
  Matrix4 rotation;
  float x, y, z, w;
};

// Row-vector rotations; each half-turn reaches a different branch.
TEST(MatrixToQuaternion, CoversEveryBranch) {
  // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both the square root
  // of 0.5. They become z and w of the expected quaternion.
  const float h = std::sqrt(0.5f);
  Matrix4 quarterZ = Diagonal(0, 0, 1, 1);
  quarterZ(0, 1) = 1;
  quarterZ(1, 0) = -1;
  const QuaternionCase cases[] = {
      {"identity", Diagonal(1, 1, 1, 1), 0, 0, 0, 1},
      {"quarter turn about z", quarterZ, 0, 0, h, h},
      {"half turn about x", Diagonal(1, -1, -1, 1), 1, 0, 0, 0},
      {"half turn about y", Diagonal(-1, 1, -1, 1), 0, 1, 0, 0},
      {"half turn about z", Diagonal(-1, -1, 1, 1), 0, 0, 1, 0},
  };
  for (const QuaternionCase& c : cases) {
    Vector4 q;
    QXGL::MatrixToQuaternion(c.rotation, q);
    // q and -q describe the same rotation, but the comparison is by component, so the sign listed
    // in the table is required too.
    EXPECT_NEAR(q.x, c.x, 1e-6f) << c.name;
    EXPECT_NEAR(q.y, c.y, 1e-6f) << c.name;
    EXPECT_NEAR(q.z, c.z, 1e-6f) << c.name;
    EXPECT_NEAR(q.w, c.w, 1e-6f) << c.name;
  }
}

TEST(DecomposeMatrix, TakesTheLastRowAsTranslation) {
  Matrix4 m = Diagonal(1, 1, 1, 1);
  m(3, 0) = 5;
  m(3, 1) = 6;
  m(3, 2) = 7;
  Vector4 q, t;
  QXGL::DecomposeMatrix(m, q, t);
  EXPECT_EQ(q.w, 1.0f);
  EXPECT_EQ(t.x, 5.0f);
  EXPECT_EQ(t.y, 6.0f);
  EXPECT_EQ(t.z, 7.0f);
  EXPECT_EQ(t.w, 1.0f);
}

TEST(MatrixHelpers, MakersFillTheDiagonalOrTheLastElement) {
  Matrix4 m = Numbered();
  QXGL::MakeScaleMatrix(m, 2, 3, 4, 5);
  ExpectMatrix(m, Diagonal(2, 3, 4, 5));
  // Called on the matrix that still holds the scale, so the helper must clear the 2, 3 and 4 and
  // not merely set the last element.
  QXGL::MakeUnitW(m);
  ExpectMatrix(m, Diagonal(0, 0, 0, 1));
  Matrix4 copy;
  QXGL::CopyMatrix(copy, Numbered());
  ExpectMatrix(copy, Numbered());
}

TEST(MatrixHelpers, TransposeSwapsRowsAndColumns) {
  Matrix4 m = Numbered();
  QXGL::TransposeMatrix(m);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m(r, c), Numbered()(c, r));
}

TEST(MatrixHelpers, PreAndPostMultiplyKeepTheirOrder) {
  Matrix4 other = Numbered();
  QXGL::TransposeMatrix(other);
  // A matrix times its own transpose is symmetric, so a transposed result would pass unnoticed.
  // Changing one element removes that symmetry.
  other(0, 3) += 3.0f;
  Matrix4 post = Numbered();
  QXGL::PostMultiply(post, other);
  ExpectMatrix(post, Product(Numbered(), other));
  Matrix4 pre = Numbered();
  QXGL::PreMultiply(pre, other);
  ExpectMatrix(pre, Product(other, Numbered()));
}

TEST(MatrixHelpers, PreScaleAndPreTranslateMultiplyFromTheLeft) {
  Matrix4 scaled = Numbered();
  QXGL::PreScale(scaled, 2, 3, 4, 5);
  ExpectMatrix(scaled, Product(Diagonal(2, 3, 4, 5), Numbered()));
  // Row vectors take their translation from row 3, and multiplying from the left applies the move
  // ahead of the existing matrix.
  Matrix4 translation = Diagonal(1, 1, 1, 1);
  translation(3, 0) = 7;
  translation(3, 1) = -2;
  translation(3, 2) = 0.5f;
  Matrix4 translated = Numbered();
  QXGL::PreTranslate(translated, 7, -2, 0.5f);
  ExpectMatrix(translated, Product(translation, Numbered()));
}

TEST(MatrixHelpers, TransformVectorsIgnoresTheTranslationRow) {
  Matrix4 m = Diagonal(2, 3, 4, 1);
  m(3, 0) = 100;
  m(3, 1) = 100;
  m(3, 2) = 100;
  Vector4 vectors[2] = {{1, 1, 1, 1}, {0, -1, 2, 1}};
  // Source and destination are the same array, so the call must also work in place. The first
  // vector gives 1 * 2 = 2 for x and not 102, even though its w is 1.
  QXGL::TransformVectors(m, 2, vectors, vectors);
  EXPECT_EQ(vectors[0].x, 2.0f);
  EXPECT_EQ(vectors[0].y, 3.0f);
  EXPECT_EQ(vectors[0].z, 4.0f);
  EXPECT_EQ(vectors[1].y, -3.0f);
  EXPECT_EQ(vectors[1].z, 8.0f);
}

}  // namespace
