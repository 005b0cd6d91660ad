#pragma once
// A camera's view matrix for the scene tests.

#include <cmath>

#include "platform/math/vecmath.h"

namespace {

// A camera at eye looking at target, the world's y up.
inline Matrix4 LookAt(Vector3 eye, Vector3 target) {
  Vector3 back{eye.x - target.x, eye.y - target.y, eye.z - target.z};
  const float b = std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z);
  back = {back.x / b, back.y / b, back.z / b};
  Vector3 right{back.z, 0, -back.x};  // up x back
  const float r = std::sqrt(right.x * right.x + right.z * right.z);
  right = {right.x / r, 0, right.z / r};
  const Vector3 up{back.y * right.z - back.z * right.y, back.z * right.x - back.x * right.z,
                   back.x * right.y - back.y * right.x};
  Matrix4 view{{right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, back.x, back.y, back.z, 0, eye.x, eye.y, eye.z, 1}};
  view.Invert();
  return view;
}

}  // namespace
