/*
 * Builds, combines and takes apart 4x4 matrices that act on row vectors: a vector multiplies from
 * the left, and row 3 holds the translation. The Pre functions therefore apply their step before
 * the matrix's existing transform. Most functions change the matrix in place.
 */
#include "qxgl/math/matrix_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/math/math.h"

namespace QXGL {

void CopyMatrix(Matrix4& destination, const Matrix4& source) { std::memcpy(destination.m, source.m, sizeof source.m); }

void MakeScaleMatrix(Matrix4& matrix, float x, float y, float z, float w) {
  std::memset(matrix.m, 0, sizeof matrix.m);
  matrix(0, 0) = x;
  matrix(1, 1) = y;
  matrix(2, 2) = z;
  matrix(3, 3) = w;
}

// This is not the identity: the first three rows stay zero.
void MakeUnitW(Matrix4& matrix) {
  std::memset(matrix.m, 0, sizeof matrix.m);
  matrix(3, 3) = 1.0f;
}

// The upper 3x3 must be a pure rotation, since scale is neither removed nor normalised away.
void MatrixToQuaternion(const Matrix4& m, Vector4& q) {
  const float trace = m(0, 0) + m(1, 1) + m(2, 2);
  if (trace > 0.0f) {
    // For a rotation, trace + 1 is 4w², so s is 2w. The identity has trace 3, giving s = 2 and w =
    // 1.
    const float s = std::sqrt(trace + 1.0f);
    q.w = s / 2.0f;
    q.x = (m(1, 2) - m(2, 1)) * 0.5f / s;
    q.y = (m(2, 0) - m(0, 2)) * 0.5f / s;
    q.z = (m(0, 1) - m(1, 0)) * 0.5f / s;
    return;
  }
  auto half = [](float s) { return s == 0.0f ? 0.0f : 0.5f / s; };
  // Starting from the largest diagonal element keeps the root's argument at 1 or more. A half turn
  // about z has diagonal (-1, -1, 1), so s = 2 and q.z = 1.
  if (m(2, 2) > std::max(m(0, 0), m(1, 1))) {
    const float s = std::sqrt(m(2, 2) - (m(1, 1) + m(0, 0)) + 1.0f);
    const float t = half(s);
    q.z = s / 2.0f;
    q.w = (m(0, 1) - m(1, 0)) * t;
    q.x = (m(2, 0) + m(0, 2)) * t;
    q.y = (m(2, 1) + m(1, 2)) * t;
  } else if (m(1, 1) > m(0, 0)) {
    const float s = std::sqrt(m(1, 1) - (m(2, 2) + m(0, 0)) + 1.0f);
    const float t = half(s);
    q.y = s / 2.0f;
    q.w = (m(2, 0) - m(0, 2)) * t;
    q.z = (m(2, 1) + m(1, 2)) * t;
    q.x = (m(1, 0) + m(0, 1)) * t;
  } else {
    const float s = std::sqrt(m(0, 0) - (m(1, 1) + m(2, 2)) + 1.0f);
    const float t = half(s);
    q.x = s / 2.0f;
    q.w = (m(1, 2) - m(2, 1)) * t;
    q.y = (m(1, 0) + m(0, 1)) * t;
    q.z = (m(2, 0) + m(0, 2)) * t;
  }
}

void DecomposeMatrix(const Matrix4& matrix, Vector4& quaternion, Vector4& translation) {
  MatrixToQuaternion(matrix, quaternion);
  translation = {matrix(3, 0), matrix(3, 1), matrix(3, 2), matrix(3, 3)};
}

void TransformVectors(const Matrix4& matrix, int32_t count, const Vector4* source, Vector4* destination) {
  for (int32_t k = 0; k < count; ++k) {
    // Without the translation row: the vector's own w takes no part.
    const float vector[4] = {source[k].x, source[k].y, source[k].z, 0.0f};
    MATH_transformvector(vector, matrix.m, &destination[k].x);
  }
}

void TransposeMatrix(Matrix4& matrix) {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(matrix(r, c), matrix(c, r));
}

// The result overwrites an operand here and in PreMultiply, so both rely on MATH_matmul accepting
// that.
void PostMultiply(Matrix4& matrix, const Matrix4& other) { MATH_matmul(matrix.m, other.m, matrix.m); }

void PreMultiply(Matrix4& matrix, const Matrix4& other) { MATH_matmul(other.m, matrix.m, matrix.m); }

void PreScale(Matrix4& matrix, float x, float y, float z, float w) {
  const float scale[4] = {x, y, z, w};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) matrix(r, c) *= scale[r];
}

void PreTranslate(Matrix4& matrix, float tx, float ty, float tz) {
  // Row 3 of translation × matrix is (tx, ty, tz, 1) × matrix; rows 0-2 stay.
  const float row[4] = {tx, ty, tz, 1.0f};
  // With a uniform scale of 2 and translation (1, 0, 0), tx = 3 gives a new x translation of 3 × 2
  // + 1 = 7. The output is a row of the matrix being read.
  MATH_transformvector(row, matrix.m, &matrix(3, 0));
}

}  // namespace QXGL
