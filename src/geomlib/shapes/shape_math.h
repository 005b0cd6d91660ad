#pragma once
// Small vector and box helpers of the shapes and their tests. Points and
// vectors are row vectors on the left of a Matrix4 (translation in row 3).

#include <cmath>

#include "geomlib/core/shape.h"
#include "geomlib/math/matrix_helpers.h"
#include "platform/math/vecmath.h"

namespace GEOMLIB {

inline Vector3 XYZ(const Vector4& v) { return {v.x, v.y, v.z}; }
inline Vector4 AsPoint(const Vector3& v) { return {v.x, v.y, v.z, 1.0f}; }
inline Vector4 AsVector(const Vector3& v) { return {v.x, v.y, v.z, 0.0f}; }
inline float Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }

inline Vector3 TransformPoint(const Matrix4& m, const Vector3& p) {
  Vector3 out;
  MATRIX4_TransformPoint(out, m, p);
  return out;
}
inline Vector3 TransformVector(const Matrix4& m, const Vector3& v) {
  return {m(0, 0) * v.x + m(1, 0) * v.y + m(2, 0) * v.z, m(0, 1) * v.x + m(1, 1) * v.y + m(2, 1) * v.z,
          m(0, 2) * v.x + m(1, 2) * v.y + m(2, 2) * v.z};
}
inline Vector3 Translation(const Matrix4& m) { return {m(3, 0), m(3, 1), m(3, 2)}; }
inline Vector3 Row(const Matrix4& m, int r) { return {m(r, 0), m(r, 1), m(r, 2)}; }

// The plane with unit normal n through p: n·x + d = 0.
inline Vector4 PlaneThrough(const Vector3& p, const Vector3& n) { return {n.x, n.y, n.z, -Dot(n, p)}; }
inline float PlaneValue(const Vector4& plane, const Vector3& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The box that holds nothing: any box grows it to itself.
inline Box EmptyBox() { return {{1000000.0f, 1000000.0f, 1000000.0f}, {-1000000.0f, -1000000.0f, -1000000.0f}}; }
inline void Grow(Box& box, const Box& other) {
  for (int i = 0; i < 3; ++i) {
    box.min[i] = std::fmin(box.min[i], other.min[i]);
    box.max[i] = std::fmax(box.max[i], other.max[i]);
  }
}
inline Box SphereBox(const Vector3& c, float r) { return {{c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}}; }

// The box of a box placed by m (per element minimum and maximum).
inline Box TransformBox(const Box& local, const Matrix4& m) {
  Box out;
  for (int j = 0; j < 3; ++j) {
    out.min[j] = out.max[j] = m(3, j);
    for (int i = 0; i < 3; ++i) {
      float a = m(i, j) * local.min[i];
      float b = m(i, j) * local.max[i];
      out.min[j] += std::fmin(a, b);
      out.max[j] += std::fmax(a, b);
    }
  }
  return out;
}

}  // namespace GEOMLIB
