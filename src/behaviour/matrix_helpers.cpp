/*
 * Builds and rearranges 4x4 matrices that act on row vectors, keeping no state between calls; the
 * single-axis rotations all go through the Euler builder with the other two angles at zero.
 */
#include "behaviour/matrix_helpers.h"

#include <cmath>
#include <utility>

void MATRIX4_Transpose(Matrix4& m) {
  // Starting at r + 1 visits each off-diagonal pair once; a full sweep would swap every pair back.
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(m(r, c), m(c, r));
}

void MATRIX4_LookAt(Matrix4& out, const Vector3& eye, const Vector3& target, const Vector3& up) {
  Vector3 z = eye - target;
  z.Normalise();
  Vector3 x = Cross(up, z);
  x.Normalise();
  // z and x are perpendicular unit vectors, so y needs no normalising.
  const Vector3 y = Cross(z, x);
  out.Set(x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, -Dot(eye, x), -Dot(eye, y), -Dot(eye, z),
          1.0f);
}

// The translation negated as the element describes it: (-t) itself, not
// taken through the transposed part.
void MATRIX4_RigidInverse(Matrix4& out, const Matrix4& m) {
  out.Set(m(0, 0), m(1, 0), m(2, 0), 0.0f, m(0, 1), m(1, 1), m(2, 1), 0.0f, m(0, 2), m(1, 2), m(2, 2), 0.0f,
          -m(3, 0), -m(3, 1), -m(3, 2), 1.0f);
}

// Turns about X, then Y, then Z: with only az set, to 90 degrees, row 0 is (0, 1, 0), so +x goes
// to +y.
void MATRIX4_FromEuler(Matrix4& out, float ax, float ay, float az) {
  const float c1 = std::cos(ax), s1 = std::sin(ax);
  const float c2 = std::cos(ay), s2 = std::sin(ay);
  const float c3 = std::cos(az), s3 = std::sin(az);
  out.Set(c3 * c2, c2 * s3, -s2, 0.0f,                                     //
          c3 * s1 * s2 - c1 * s3, s3 * s1 * s2 + c1 * c3, s1 * c2, 0.0f,  //
          c3 * c1 * s2 + s1 * s3, s3 * c1 * s2 - s1 * c3, c1 * c2, 0.0f,  //
          0.0f, 0.0f, 0.0f, 1.0f);
}

void MATRIX4_RotationX(Matrix4& out, float a) { MATRIX4_FromEuler(out, a, 0.0f, 0.0f); }
void MATRIX4_RotationY(Matrix4& out, float a) { MATRIX4_FromEuler(out, 0.0f, a, 0.0f); }
void MATRIX4_RotationZ(Matrix4& out, float a) { MATRIX4_FromEuler(out, 0.0f, 0.0f, a); }
