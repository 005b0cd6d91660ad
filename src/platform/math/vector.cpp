/*
 * Implements the vector operations, with the matrix transforms forwarded to Matrix4 or to
 * MATH_mat3xvec3. Member functions that set the vector write to this, while the TransformBy forms
 * write to out.
 */
#include "platform/math/math.h"
#include "platform/math/mathf.h"
#include "platform/math/vecmath.h"

float Vector3::Normalise() {
  const float length = LengthF(*this);
  // Only an exact zero length is caught, which avoids dividing by zero.
  if (length == 0.0f) return 0.0f;
  x /= length;
  y /= length;
  z /= length;
  return length;
}

float Vector3::SetLength(float length) {
  const float former = LengthF(*this);
  if (former == 0.0f) return 0.0f;
  // A negative length reverses the direction, and 0 collapses the vector; the former length is
  // returned either way.
  const float scale = length / former;
  x *= scale;
  y *= scale;
  z *= scale;
  return former;
}

void Vector3::SetTransformed(const Vector3& v, const Matrix4& m) { m.TransformPoint(*this, v); }

void Vector3::TransformBy(Vector3& out, const Matrix4& m) const { m.TransformPoint(out, *this); }

void Vector3::SetTransformed3(const Vector3& v, const Matrix3& m) { MATH_mat3xvec3(v, m, *this); }

void Vector3::TransformByMatrix3(Vector3& out, const Matrix3& m) const { MATH_mat3xvec3(*this, m, out); }

void MATH_mat3xvec3(const Vector3& v, const Matrix3& m, Vector3& out) {
  // The copy lets out be the same object as v, since out.x is written before the other rows read
  // the input.
  const Vector3 p = v;
  out.x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0);
  out.y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1);
  out.z = p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2);
}

void Vector4::SetTransformed(const Vector4& v, const Matrix4& m) { m.TransformVector4(*this, v); }

void Vector4::TransformBy(Vector4& out, const Matrix4& m) const { m.TransformVector4(out, *this); }

void Vector4::Lerp(const Vector4& a, const Vector4& b, float t) {
  const float keep = 1.0f - t;
  *this = {keep * a.x + t * b.x, keep * a.y + t * b.y, keep * a.z + t * b.z, keep * a.w + t * b.w};
}

// Nested evaluation avoids computing powers of t: coefficients 1, 1, 1, 1 at t = 2 give 1 + 2·(1 +
// 2·3) = 15.
float Vector4::EvalCubic(float t) const { return x + t * (y + t * (z + t * w)); }
