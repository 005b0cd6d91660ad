/*
 * Interpolates rotations and vectors, converts Euler angles to quaternions and builds matrices
 * from scale, rotation and translation. The two quaternion blends collect their result in a local
 * array and normalise it before writing out. The matrix product goes through a replaceable
 * function pointer that starts at the plain default.
 */
#include "anim/pose/pose_math.h"

#include <cmath>

#include "platform/math/math_constants.h"
#include "platform/math/math_kernels.h"

namespace QXGLAnim {

// The operands swap on the way: out is b × a, so a child's local matrix goes in b and its parent's
// in a.
void DefaultMatrixMultiply(float* out, const float* a, const float* b) { mathkernel::MatmulPlain(b, a, out); }

MatrixMultiplyHook MatrixMultiply = DefaultMatrixMultiply;

}  // namespace QXGLAnim

namespace {

// Divides by the length untested, so the four floats must not all be zero.
void Normalise4(float* q) {
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (int i = 0; i < 4; ++i) q[i] /= length;
}

}  // namespace

void QUAT_Nlerp(float t, const float* a, const float* b, float* out) {
  const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  float q[4];
  if (dot > 0.0f) {
    for (int i = 0; i < 4; ++i) q[i] = a[i] + t * (b[i] - a[i]);
  } else {
    // Blends towards -b, which is the same rotation as b: with a = (0, 0, 0, 1) and b = (0, 0, 0,
    // -1) the sum is 0 and the result stays a.
    for (int i = 0; i < 4; ++i) q[i] = a[i] - t * (a[i] + b[i]);
  }
  Normalise4(q);
  for (int i = 0; i < 4; ++i) out[i] = q[i];
}

void QUAT_NlerpPlain(float t, const float* a, const float* b, float* out) {
  float q[4];
  for (int i = 0; i < 4; ++i) q[i] = a[i] + (b[i] - a[i]) * t;
  Normalise4(q);
  for (int i = 0; i < 4; ++i) out[i] = q[i];
}

void EULER_ToQuatRadians(float x, float y, float z, float* out) {
  // Quaternions take half angles: x = π alone gives sa = 1, ca = 0 and the result (1, 0, 0, 0).
  const float a = x * 0.5f, b = y * 0.5f, c = z * 0.5f;
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  out[0] = sa * cb * cc - ca * sb * sc;
  out[1] = ca * sb * cc + sa * cb * sc;
  out[2] = ca * cb * sc - sa * sb * cc;
  out[3] = ca * cb * cc + sa * sb * sc;
}

void EULER_ToQuat(const float* degrees, float* out) {
  const float toRadians = kDegreesToRadians;
  EULER_ToQuatRadians(degrees[0] * toRadians, degrees[1] * toRadians, degrees[2] * toRadians, out);
}

const float* VEC3_Lerp(float t, const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + t * (b[i] - a[i]);
  return a;
}

void SQT_ToMatrix(const float* s, const float* q, const float* t, float* m) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  // Each scale multiplies a whole row, so it acts along the bone's own axes before the rotation.
  // The formula expects a unit quaternion.
  m[0] = s[0] * (1 - 2 * y * y - 2 * z * z);
  m[1] = s[0] * (2 * x * y + 2 * z * w);
  m[2] = s[0] * (2 * x * z - 2 * y * w);
  m[3] = 0;
  m[4] = s[1] * (2 * x * y - 2 * z * w);
  m[5] = s[1] * (1 - 2 * z * z - 2 * x * x);
  m[6] = s[1] * (2 * y * z + 2 * x * w);
  m[7] = 0;
  m[8] = s[2] * (2 * x * z + 2 * y * w);
  m[9] = s[2] * (2 * y * z - 2 * x * w);
  m[10] = s[2] * (1 - 2 * x * x - 2 * y * y);
  m[11] = 0;
  m[12] = t[0];
  m[13] = t[1];
  m[14] = t[2];
  m[15] = 1;
}
