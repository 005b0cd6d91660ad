#pragma once
// Placement transforms of the arena's pieces (row-major, points as row
// vectors, translation in row 3). The pieces of one half of the rink are
// placed a second time with the half turn shifted by the rink's 4264 units.

#include "platform/math/vecmath.h"

// (x, y, z) -> (-x, y, -z): a half turn about the vertical axis.
extern const Matrix4 g_HalfTurnY;
// (x, y, z) -> (-x, y, z).
extern const Matrix4 g_MirrorX;
// (x, y, z) -> (-x, y, 4264 - z).
extern const Matrix4 g_HalfTurnYShiftZPlus;
// (x, y, z) -> (x, y, z - 4264).
extern const Matrix4 g_ShiftZMinus;
