/*
 * Fills, multiplies and transposes 3x3 matrices, and takes the upper-left block of a Matrix4 as
 * one. Multiply, Transform and Transpose finish computing before they store, so their output may
 * also be an input.
 */
#include "platform/math/vecmath.h"

void Matrix3::Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                  float m22) {
  *this = {{m00, m01, m02, m10, m11, m12, m20, m21, m22}};
}

void Matrix3::Copy(const Matrix3& source) { *this = source; }

void Matrix3::SetIdentity() { *this = g_IdentityMatrix3; }

void Matrix3::FromMatrix4(const Matrix4& source) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) (*this)(r, c) = source(r, c);
}

void Matrix3::Multiply(Matrix3& out, const Matrix3& other) const {
  Matrix3 product;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      product(r, c) = (*this)(r, 0) * other(0, c) + (*this)(r, 1) * other(1, c) + (*this)(r, 2) * other(2, c);
  out = product;
}

// Row 3 and column 3 of source are dropped. a may be this matrix, because Multiply writes only
// once its product is complete.
void Matrix3::FromProduct(const Matrix3& a, const Matrix4& source) {
  Matrix3 rotation;
  rotation.FromMatrix4(source);
  a.Multiply(*this, rotation);
}

// Takes v as a column, dotting it with each row; Matrix4::TransformPoint takes a row vector, so
// the same rotation turns the opposite way here.
void Matrix3::Transform(Vector3& out, const Vector3& v) const {
  const Matrix3& t = *this;
  out = {t(0, 0) * v.x + t(0, 1) * v.y + t(0, 2) * v.z, t(1, 0) * v.x + t(1, 1) * v.y + t(1, 2) * v.z,
         t(2, 0) * v.x + t(2, 1) * v.y + t(2, 2) * v.z};
}

void Matrix3::Transpose(Matrix3& out) const {
  const Matrix3 s = *this;
  out.Set(s(0, 0), s(1, 0), s(2, 0), s(0, 1), s(1, 1), s(2, 1), s(0, 2), s(1, 2), s(2, 2));
}

void Matrix3::TransposeInPlace() { Transpose(*this); }
