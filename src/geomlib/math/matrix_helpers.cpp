/*
 * Stateless float routines that write their result through a reference argument. The product and
 * the point transform read their inputs before the output can overwrite them.
 */
#include "geomlib/math/matrix_helpers.h"

#include <cmath>

void MATRIX4_FromQuaternion(const Vector4& q, Matrix4& out) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  // With q = (0, 0, 0.7071, 0.7071), a quarter turn about z, row 0 comes out as (0, 1, 0), so the
  // x axis turns onto y.
  out.Set(1.0f - 2.0f * (y * y + z * z), 2.0f * x * y + 2.0f * z * w, 2.0f * x * z - 2.0f * y * w, 0.0f,
          2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * (x * x + z * z), 2.0f * y * z + 2.0f * x * w, 0.0f,
          2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w, 1.0f - 2.0f * (x * x + y * y), 0.0f,
          0.0f, 0.0f, 0.0f, 1.0f);
}

void MATRIX4_SetIdentity(Matrix4& m) {
  m.Set(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void MATRIX4_Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
  // Built aside because a and b are still read until the last element is done.
  Matrix4 product;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += b(i, k) * a(k, j);
      product(i, j) = sum;
    }
  }
  out = product;
}

void MATRIX4_TransformPoint(Vector3& out, const Matrix4& m, const Vector3& p) {
  // Local copies let out and p be the same vector.
  const float x = p.x, y = p.y, z = p.z;
  out.x = m(0, 0) * x + m(1, 0) * y + m(2, 0) * z + m(3, 0);
  out.y = m(0, 1) * x + m(1, 1) * y + m(2, 1) * z + m(3, 1);
  out.z = m(0, 2) * x + m(1, 2) * y + m(2, 2) * z + m(3, 2);
}

Matrix3& MATRIX3_SetRotationY(Matrix3& m, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  m.Set(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
  return m;
}
