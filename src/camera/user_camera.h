#pragma once
// The user camera: the replay and camera menus fly row 0 with stick or key
// amounts, one input kind a call, editing the row's desired values; the row
// update and its motion filter carry the change to the screen. Kinds:
// 0 turn and advance, 1 orbit the target, 2 pitch and x, 3 yaw and y,
// 4 roll and z, 5 zoom, 6 steer the aim point (locking onto nearby players
// in replay), 7 dolly towards the target.

#include "platform/math/vecmath.h"

constexpr float CM_USER_FOV_LOW = 0.013025f;
constexpr float CM_USER_FOV_HIGH = 0.3887f;
constexpr int CM_LAST_VIEW_NUMBER = 26;

void CM_UserCameraControl(int kind, int a, int b);
// Keeps a point inside the rink outline: the corner arcs of radius 1160,
// then x within the half-width less 200 and z within 4,600.
void CM_ClampToRink(Vector3* point);
// 26 → 0, else + 1; 0 → 26, else − 1.
void CM_NextViewNumber(int* view);
void CM_PrevViewNumber(int* view);

// The menus' user-camera calls, bound to the rows' helpers.
void CM_SetUserCameraMode(int row, int view, int mirror);
void CM_SetUserCamera(int row, int id);
void CM_SetUserCameraState(int state);
void CM_MarkUserCameraChanged();
void CM_SetUserCameraDistance(int row, float distance);
// Kept for the menus; nothing reads it.
void CM_SetUserCameraAngle(float angle);
float CM_GetUserCameraAngle();
