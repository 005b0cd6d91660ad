// Does not yet run the camera rows: every slot is a fixed view from the side
// stands, 1,600 above the ice at x = -3,600, aimed at centre ice.
#include "camera/camera_view.h"

#include <cmath>

namespace {

constexpr float kEyeX = -3600.0f;
constexpr float kEyeHeight = 1600.0f;
constexpr float kHalfAngle = 30.0f * 3.14159265358979f / 180.0f;

}  // namespace

Matrix4 CM_GetCameraMatrix(int) {
  // Camera-to-world rows: x along the rink (world z), y = z x x (up and
  // toward the far side), z from centre ice back to the eye, then the eye.
  const float length = std::sqrt(kEyeX * kEyeX + kEyeHeight * kEyeHeight);
  const float bx = kEyeX / length, by = kEyeHeight / length;
  Matrix4 view{{0, 0, 1, 0, by, -bx, 0, 0, bx, by, 0, 0, kEyeX, kEyeHeight, 0, 1}};
  view.Invert();
  return view;
}

float CM_GetHalfAngle(int) { return kHalfAngle; }
