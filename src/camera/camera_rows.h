#pragma once
// The two camera rows and the camera manager's start for the match, as far as
// the render world needs them: each row's aimed and fixed points, the camera
// clock, and the screen tint handed to the renderer every frame.

#include <cstdint>

#include "platform/math/vecmath.h"

class CClock;
class CHRInterface;

constexpr int CM_ROWS = 2;

struct CameraRow {
  Vector4 aimPoint;
  Vector4 fixedPoint;
};

// Both rows at centre ice.
void CM_InitRows();
// The camera manager's start with the camera clock.
void CM_Init(CClock* cameraClock);
CClock* CM_GetCameraClock();
// Row 0 or 1; null for another.
CameraRow* CM_GetRow(int row);
// The row's aimed point; the origin for a row that does not exist.
Vector4 CM_GetAimPoint(int row);
// The camera manager's tint record: on, mode (0 vignette, 1 texture) and the
// colours A and B as ARGB words; off at program start.
void CM_SetTint(bool on, int mode, uint32_t colourA, uint32_t colourB);
// The camera manager's tint record into the renderer's tint fields.
void CM_ApplyTint(CHRInterface* target);
