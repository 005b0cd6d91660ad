#include "cmn/render_qxgl/arena_transforms.h"

// Constant-initialised: the arena's tables point at them before any code runs.
constinit const Matrix4 g_HalfTurnY = {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}};
constinit const Matrix4 g_MirrorX = {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
constinit const Matrix4 g_HalfTurnYShiftZPlus = {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 4264, 1}};
constinit const Matrix4 g_ShiftZMinus = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -4264, 1}};
