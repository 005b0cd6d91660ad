#pragma once
// The view of a camera slot as the renderer asks for it each frame.

#include "platform/math/vecmath.h"

// The world-to-camera matrix of camera slot 0 (the camera looks down its -z).
Matrix4 CM_GetCameraMatrix(int slot);
// The camera's half field-of-view angle, in radians.
float CM_GetHalfAngle(int slot);
