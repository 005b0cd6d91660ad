/*
 * Edits camera row 0 from one input kind and two signed amounts a call. CM_UserCameraControl
 * clears the user-moved bit, runs the branch for the kind and then holds the desired height at 50
 * or more. The free-move kinds finish by taking offset, camera position and distance from the
 * desired position, while orbit, zoom and aim have helpers that write the row themselves. A
 * distance of zero means it has to be measured again, which the next orbit does.
 */
#include "camera/user_camera.h"

#include <algorithm>
#include <cmath>

#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "camera/camera_manager.h"
#include "camera/camera_rows.h"
#include "platform/app/game_main.h"
#include "platform/math/math_constants.h"

namespace {

constexpr float kMostOrbitPitch = 80.0f * kPi / 180.0f;
constexpr float kLowestEye = 50.0f;
constexpr float kLockReach = 80.0f;
constexpr float kNearestDolly = 300.0f;
constexpr float kFarthestDolly = 4000.0f;
constexpr float kCornerRadius = 1160.0f;
constexpr float kCornerZ = 3640.0f;
constexpr float kEndZ = 4600.0f;
constexpr float kSideMargin = 200.0f;
constexpr int kFixedPointTarget = 3;

float userAngle = 0.0f;

float length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The vector (x, 0, z) turned about the vertical axis by -yaw.
Vector3 turned(float x, float z, float yaw) {
  // At a yaw of 90 degrees, x 0 and z 10 become x -10 and z 0.
  const float c = std::cos(yaw), s = std::sin(yaw);
  return {x * c - z * s, 0.0f, x * s + z * c};
}

// Into (-pi, pi].
float wrapPi(float a) {
  while (a > kPi) a -= kTwoPi;
  while (a <= -kPi) a += kTwoPi;
  return a;
}

// CM_SetModes takes all five modes at once, so the other three are read back and passed in
// unchanged.
void setOrientationAndPosition(CameraRow& row, int orientation, int position) {
  CM_SetModes(row, orientation, position, CM_AngleMode(row), CM_FovMode(row), CM_LimitMode(row));
}

// Swings the camera about the target by 0.003 radian a unit, a for yaw and b for pitch, at an
// unchanged distance until CM_ApplyLimit has its say on the desired position.
void orbit(CameraRow& row, int a, int b) {
  if (row.distance == 0.0f) row.distance = length(row.camPos - row.targetPos);
  row.modeFlags |= CM_USER_MOVED_BIT;
  for (int pass = 1;; ++pass) {
    const Vector3 before = row.camPos;
    const Vector3 d = row.targetPos - row.camPos;
    const float horizontal = std::hypot(d.x, -d.z);
    // Yaw 0 looks along -z, and a positive pitch means the camera is above the target.
    float yaw = std::atan2(d.x, -d.z);
    float pitch = -std::atan2(d.y, horizontal);
    const float oldPitch = pitch;
    const float r = length(d);
    const float h = std::hypot(d.x, d.z);
    yaw = std::fmod(yaw + 0.003f * static_cast<float>(a), kTwoPi);
    if (yaw < 0.0f) yaw += kTwoPi;
    if (pitch < kMostOrbitPitch) pitch += 0.003f * static_cast<float>(b);
    pitch = std::min(pitch, kMostOrbitPitch);
    // h over the old cosine is the full distance, so the new ground distance is that times the new
    // cosine: at 1000 from the target, a pitch of 60 degrees leaves 500. A zero cosine would
    // divide by zero.
    const float scale = std::cos(oldPitch) != 0.0f ? h * std::cos(pitch) / std::cos(oldPitch) : 0.0f;
    row.desiredPos = row.targetPos + Vector3{-std::sin(yaw) * scale, r * std::sin(pitch), std::cos(yaw) * scale};
    CM_ApplyLimit(&row);
    row.offset = row.desiredPos - row.targetPos;
    row.camPos = row.desiredPos;
    const bool lifted = row.targetPos.y + r * std::sin(pitch) < row.desiredPos.y;
    // A downward move that the limit pushed back up, changing the distance, is done again from the
    // old position with b at 0, so the yaw still takes effect. With b at 0 this test cannot pass a
    // second time.
    if (std::fabs(length(row.offset) - r) >= 0.01f && b < 0 && pass < 3 && lifted) {
      row.camPos = before;
      b = 0;
      continue;
    }
    break;
  }
  CM_SetModes(row, CM_OrientationMode(row), CM_PositionMode(row), 0, CM_FovMode(row), 3);
}

void zoom(CameraRow& row, int a) {
  row.desiredFov = std::clamp(row.desiredFov - 0.001f * static_cast<float>(a), CM_USER_FOV_LOW, CM_USER_FOV_HIGH);
  const int mode = CM_FovMode(row);
  // Mode 2 also stores the zoom as a subject size, distance times tangent: 1000 away at 0.2 radian
  // gives about 203. Mode 0 is switched to 1.
  if (mode == 2)
    row.subjectSize = length(row.camPos - row.targetPos) * std::tan(row.desiredFov);
  else if (mode == 0)
    CM_SetModes(row, CM_OrientationMode(row), CM_PositionMode(row), CM_AngleMode(row), 1, CM_LimitMode(row));
  row.snap = 1;
}

// A candidate for the aim point to lock onto: the puck, the nets, or a
// player whose figure is in use.
bool lockCandidate(int id) {
  if (id < CM_FIRST_PLAYER_TARGET) return true;
  const CAnimPart* part = g_AnimPartList ? g_AnimPartList->GetPart(id - CM_FIRST_PLAYER_TARGET) : nullptr;
  return part && part->flags != 0;
}

// Moves the aim point over the ice relative to the desired yaw and, in replay, tries to hand it to
// a target nearby. The first candidate that qualifies wins, not the closest, so the order of the
// ids matters.
void steerAimPoint(CameraRow& row, const CameraRecord& eye, int a, int b) {
  // Steering that begins on another target starts from where that target is, so the aim does not
  // jump.
  if (row.target != kFixedPointTarget) row.fixedPoint = row.targetPos;
  Vector3 q = row.fixedPoint + turned(10.0f * static_cast<float>(b), -10.0f * static_cast<float>(a), row.desiredAngles[1]);
  const int n = FloatToInt(std::hypot(eye.eye.x - q.x, eye.eye.z - q.z));
  // Nearer to the eye than an eighth of its height, a step with b at or below zero is dropped:
  // with the eye at 800 the limit is 100.
  if (!(static_cast<float>(n) < eye.eye.y / 8.0f && b <= 0)) {
    CM_ClampToRink(&q);
    row.fixedPoint = q;
  }
  row.target = kFixedPointTarget;
  CM_SetLastTarget(kFixedPointTarget);
  if (!CM_GetReplayFlag()) return;
  Vector3 puck = {0, 0, 0};
  CM_GetTargetPosition(0, &puck);
  const int ids[] = {0, 1, 2};
  auto tryLock = [&](int id) {
    Vector3 at;
    if (!lockCandidate(id) || !CM_GetTargetPosition(id, &at)) return false;
    // A candidate other than the puck is passed over within 80 of the puck, measured as |dx| +
    // |dz|: 50 and 20 are too close, 50 and 40 are not.
    if (id != 0 && std::fabs(at.x - puck.x) + std::fabs(at.z - puck.z) <= kLockReach) return false;
    if (std::hypot(at.x - row.fixedPoint.x, at.z - row.fixedPoint.z) > kLockReach) return false;
    CM_SetTarget(&row, id);
    row.distance = std::max(length(row.camPos - at), kNearestDolly);
    return true;
  };
  for (int id : ids)
    if (tryLock(id)) return;
  for (int id = CM_FIRST_PLAYER_TARGET; id <= CM_LAST_TARGET; ++id)
    if (tryLock(id)) return;
}

}  // namespace

void CM_UserCameraControl(int kind, int a, int b) {
  CameraRow* user = CM_GetRow(0);
  if (!user) return;
  CameraRow& row = *user;
  // The return comes before the moved bit is cleared, so without a target the row stays as it was.
  if (kind == 7 && row.target == -1) return;
  CameraRecord eye;
  CM_GetCameraMatrix(0, &eye);
  row.modeFlags &= ~CM_USER_MOVED_BIT;
  bool moved = false;
  switch (kind) {
    case 0: {
      row.desiredAngles[1] = wrapPi(row.desiredAngles[1] - 0.06f * static_cast<float>(a));
      row.desiredPos = row.desiredPos + turned(0.0f, 10.0f * static_cast<float>(b), row.desiredAngles[1]);
      setOrientationAndPosition(row, 0, 0);
      row.distance = 0.0f;
      break;
    }
    case 1: orbit(row, a, b); break;
    case 2:
      row.desiredAngles[0] -= 0.01f * static_cast<float>(a);
      row.desiredPos.x += 10.0f * static_cast<float>(b);
      moved = true;
      break;
    case 3:
      row.distance = 0.0f;
      row.desiredAngles[1] -= 0.01f * static_cast<float>(a);
      row.desiredPos.y += 10.0f * static_cast<float>(b);
      moved = true;
      break;
    case 4:
      row.distance = 0.0f;
      row.desiredAngles[2] -= 0.01f * static_cast<float>(a);
      row.desiredPos.z += 10.0f * static_cast<float>(b);
      moved = true;
      break;
    case 5: zoom(row, a); break;
    case 6: steerAimPoint(row, eye, a, b); break;
    case 7: {
      const Vector3 d = row.camPos - row.targetPos;
      const float current = length(d);
      row.distance = std::clamp(current - 5.0f * static_cast<float>(a), kNearestDolly, kFarthestDolly);
      // The offset keeps its direction and is rescaled: from 1000, an a of 20 gives 900 and a
      // factor of 0.9. A camera right on its target has no direction and is set off along +z.
      row.offset = current > 0.0f ? d * (row.distance / current) : Vector3{0, 0, row.distance};
      break;
    }
    default: break;
  }
  // Done before the block below, so offset and distance are taken from the raised height.
  row.desiredPos.y = std::max(row.desiredPos.y, kLowestEye);
  if (moved) {
    row.offset = row.desiredPos - row.targetPos;
    row.camPos = row.desiredPos;
    row.distance = length(row.camPos - row.targetPos);
  }
}

void CM_ClampToRink(Vector3* point) {
  if (!point) return;
  Vector3& p = *point;
  const float w = CM_RinkHalfWidth();
  const float cornerX = w - kCornerRadius;
  const float sx = p.x > 0.0f ? 1.0f : -1.0f, sz = p.z > 0.0f ? 1.0f : -1.0f;
  // Only a point past both centre lines of a corner can meet its arc. Signs are set aside so that
  // one calculation serves all four corners.
  if (std::fabs(p.x) > cornerX && std::fabs(p.z) > kCornerZ) {
    float vx = std::fabs(p.x) - cornerX, vz = std::fabs(p.z) - kCornerZ;
    const float h = std::hypot(vx, vz);
    // The point is drawn back along the radius: offsets of 1200 and 900 are 1500 long, and the
    // factor 1160 / 1500 makes them 928 and 696.
    if (h > kCornerRadius) {
      vx *= kCornerRadius / h;
      vz *= kCornerRadius / h;
      p.x = sx * (cornerX + vx);
      p.z = sz * (kCornerZ + vz);
    }
  }
  // The straight limits come after the arc, so they hold whatever the arc gave.
  p.x = std::clamp(p.x, -(w - kSideMargin), w - kSideMargin);
  p.z = std::clamp(p.z, -kEndZ, kEndZ);
}

void CM_NextViewNumber(int* view) {
  if (view) *view = *view == CM_LAST_VIEW_NUMBER ? 0 : *view + 1;
}

void CM_PrevViewNumber(int* view) {
  if (view) *view = *view == 0 ? CM_LAST_VIEW_NUMBER : *view - 1;
}

void CM_SetUserCameraMode(int row, int view, int mirror) { CM_SetView(CM_GetRow(row), view, mirror); }

void CM_SetUserCamera(int row, int id) { CM_SetTarget(CM_GetRow(row), id); }

void CM_SetUserCameraState(int state) { CM_SetActiveFilterMode(state); }

void CM_MarkUserCameraChanged() { CM_SnapActive(); }

void CM_SetUserCameraDistance(int row, float distance) {
  if (CameraRow* r = CM_GetRow(row)) r->distance = distance;
}

void CM_SetUserCameraAngle(float angle) { userAngle = angle; }

float CM_GetUserCameraAngle() { return userAngle; }
