#include <algorithm>

#include "platform/math/mathf.h"
#include "platform/math/vecmath.h"

namespace {

constexpr float kShortestQuaternion = 0.00001f;

// The rotation of a unit quaternion in the row-vector convention, row by row.
void rotationOf(const Vector4& q, float (&r)[9]) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  r[0] = 1.0f - 2.0f * (y * y + z * z);
  r[1] = 2.0f * (x * y + z * w);
  r[2] = 2.0f * (x * z - y * w);
  r[3] = 2.0f * (x * y - z * w);
  r[4] = 1.0f - 2.0f * (x * x + z * z);
  r[5] = 2.0f * (y * z + x * w);
  r[6] = 2.0f * (x * z + y * w);
  r[7] = 2.0f * (y * z - x * w);
  r[8] = 1.0f - 2.0f * (x * x + y * y);
}

// A half turn about an axis at right angles to a: the turn from a to -a.
Vector4 halfTurnFrom(const Vector3& a) {
  Vector3 axis = Cross(a, {1.0f, 0.0f, 0.0f});
  if (Dot(axis, axis) < 0.000001f) axis = Cross(a, {0.0f, 1.0f, 0.0f});
  axis.Normalise();
  return {axis.x, axis.y, axis.z, 0.0f};
}

}  // namespace

void QUAT_Normalise(Vector4& q) {
  const float length = SqrtF(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(length > kShortestQuaternion)) return;
  q = {q.x / length, q.y / length, q.z / length, q.w / length};
}

void QUAT_Multiply(const float* a, const float* b, float* out) {
  const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

void Vector4::ToMatrix3(Matrix3& out) const {
  float r[9];
  rotationOf(*this, r);
  out.Set(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
}

void Vector4::ToMatrix4Rotation(Matrix4& out) const {
  float r[9];
  rotationOf(*this, r);
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) out(row, c) = r[3 * row + c];
}

void Vector4::ToMatrix4(Matrix4& out) const {
  out = g_IdentityMatrix4;
  ToMatrix4Rotation(out);
}

void Vector4::AxisY(Vector3& out) const {
  float r[9];
  rotationOf(*this, r);
  out = {r[3], r[4], r[5]};
}

// The trace method: from the trace when it is not negative, otherwise from the
// largest diagonal element (x on a tie of m00 and m11, z only when m22 is
// strictly the largest).
void Vector4::FromMatrix3(const Matrix3& m) {
  const float trace = m(0, 0) + m(1, 1) + m(2, 2);
  float r;
  auto part = [&r](float v) { return v * 0.5f / r; };
  if (trace >= 0.0f) {
    r = SqrtF(trace + 1.0f);
    *this = {part(m(1, 2) - m(2, 1)), part(m(2, 0) - m(0, 2)), part(m(0, 1) - m(1, 0)), r / 2.0f};
  } else if (m(2, 2) > m(0, 0) && m(2, 2) > m(1, 1)) {
    r = SqrtF(m(2, 2) - m(0, 0) - m(1, 1) + 1.0f);
    *this = {part(m(2, 0) + m(0, 2)), part(m(2, 1) + m(1, 2)), r / 2.0f, part(m(0, 1) - m(1, 0))};
  } else if (m(1, 1) > m(0, 0)) {
    r = SqrtF(m(1, 1) - m(0, 0) - m(2, 2) + 1.0f);
    *this = {part(m(1, 0) + m(0, 1)), r / 2.0f, part(m(2, 1) + m(1, 2)), part(m(2, 0) - m(0, 2))};
  } else {
    r = SqrtF(m(0, 0) - m(1, 1) - m(2, 2) + 1.0f);
    *this = {r / 2.0f, part(m(1, 0) + m(0, 1)), part(m(2, 0) + m(0, 2)), part(m(1, 2) - m(2, 1))};
  }
}

void Vector4::FromMatrix4(const Matrix4& m) {
  Matrix3 rotation;
  rotation.FromMatrix4(m);
  FromMatrix3(rotation);
}

void Vector4::Slerp(const Vector4& a, const Vector4& b, float t) {
  float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  Vector4 target = b;
  if (cosine < 0.0f) {
    cosine = -std::max(cosine, -1.0f);
    target = {-b.x, -b.y, -b.z, -b.w};
  } else {
    cosine = std::min(cosine, 1.0f);
  }
  const float theta = AcosF(cosine);
  if (theta == 0.0f) {
    *this = a;
    return;
  }
  const float sine = SinF(theta);
  const float fromA = SinF(theta - t * theta) / sine;
  const float fromB = SinF(t * theta) / sine;
  *this = {a.x * fromA + target.x * fromB, a.y * fromA + target.y * fromB, a.z * fromA + target.z * fromB,
           a.w * fromA + target.w * fromB};
}

// With no limit, opposite vectors have no cross product to turn about; they get
// a half turn about a perpendicular axis.
void Vector4::FromTwoVectors(const Vector3& a, const Vector3& b, float limitAngle) {
  const float d = std::max(Dot(a, b), CosF(limitAngle));
  const float s = SqrtF((d + 1.0f) * 2.0f);
  if (!(s > 0.0f)) {
    *this = halfTurnFrom(a);
    return;
  }
  const Vector3 axis = Cross(a, b);
  *this = {axis.x / s, axis.y / s, axis.z / s, s / 2.0f};
  QUAT_Normalise(*this);
}
