#pragma once
// Camera rows: the working record of one camera. A row resolves its target
// to a world point, computes where it wants to stand (position mode), where
// it may stand (limit mode), how it turns (orientation and angle windows) and
// how wide it sees, and passes every value through its motion filter. A view
// (0..25) is a preset that fills a row. Row 0 is updated once a frame; row 1
// keeps what its views set. Times are camera units.

#include <cstdint>

#include "camera/camera_filter.h"
#include "camera/camera_manager.h"
#include "platform/math/vecmath.h"

constexpr int CM_ROWS = 2;
constexpr int CM_VIEWS = 26;
constexpr int CM_LAST_TARGET = 55;  // ids 9..55 are players 0..46
constexpr int CM_FIRST_PLAYER_TARGET = 9;

// modeFlags.
constexpr uint32_t CM_END_BIT = 1u << 21;
static_assert(CM_END_BIT == CAMERA_REVERSE_FLAG);
constexpr uint32_t CM_SNAP_ONCE_BIT = 1u << 22;
constexpr uint32_t CM_USER_MOVED_BIT = 1u << 23;
constexpr uint32_t CM_DAMPING_BIT = 1u << 27;
constexpr uint32_t CM_ROW_INDEX_BIT = 1u << 31;
// limitFlags.
constexpr uint32_t CM_CHASE_SIDE_BIT = 1u << 0;
constexpr uint32_t CM_TARGET_MOVE_BIT = 1u << 1;

struct CameraRow {
  uint32_t modeFlags;
  uint32_t limitFlags;
  uint8_t snap;
  float boxGrowWide[2], boxGrowTight[2];
  float fov, fovWide, fovTight;
  Vector3 boxMin, boxMax;
  Vector3 offset;
  float yawCentre, yawRange;
  int32_t filterMode;
  int32_t target, target2;
  Vector3 targetPos, lookPos, prevTargetPos, targetVel;
  Vector3 fixedPoint, fixedPoint2;
  Vector3 targetSpan;
  Vector3 camPos, desiredPos;
  float distance;
  float lead;
  float shiftGoal, shift, shiftUnit;
  float moveDuration, moveElapsed;
  float sizeDuration, sizeElapsed;
  float camAngles[3];      // pitch, yaw, roll
  float desiredAngles[3];  // pitch, yaw, roll
  float pitchCentre, pitchRange;
  float desiredFov;
  float subjectSize, sizeStart, sizeEnd;
  MotionFilter filter;
};

// The bit fields of modeFlags and limitFlags.
int CM_OrientationMode(const CameraRow& row);
int CM_PositionMode(const CameraRow& row);
int CM_AngleMode(const CameraRow& row);
int CM_FovMode(const CameraRow& row);
int CM_ViewType(const CameraRow& row);
int CM_TargetMode(const CameraRow& row);
int CM_EaseCurve(const CameraRow& row);
int CM_LimitMode(const CameraRow& row);
void CM_SetModes(CameraRow& row, int orientation, int position, int angle, int fov, int limit);
void CM_SetTargetMode(CameraRow& row, int mode);
void CM_SetEaseCurve(CameraRow& row, int curve);

// Both rows from scratch: row 0 behind the far end at (0, 2000, -3000) aimed
// at centre ice, row 1 holding.
void CM_InitRows();
// Row 0 or 1; null for another.
CameraRow* CM_GetRow(int row);
// The row's aimed point, in place; the origin for a row that does not exist.
const Vector3& CM_GetAimPoint(int row);

void CM_ResetRow(CameraRow* row);
// The view's settings on the row (views above 25 only reset it).
void CM_ApplyView(CameraRow* row, int view);
// CM_ApplyView, the camera system's mode for the view, the row made active,
// mirrored when the reverse setting is on or mirror is 1.
void CM_SetView(CameraRow* row, int view, int mirror);
// CM_SetView aimed at target (-1 keeps the current one), snapping.
void CM_SetViewAndTarget(CameraRow* row, int view, int target, int mirror);
// The per-frame update of row 0; another row or dt <= 0 changes nothing.
void CM_UpdateRow(CameraRow* row, float dt);
void CM_SetTarget(CameraRow* row, int id);
void CM_AimAtPoint(CameraRow* row, int x, int y, int z);
void CM_StartTargetMove(CameraRow* row, int id, float duration, int curve);
void CM_SnapPosition(CameraRow* row, const Vector3& point);
void CM_MovePosition(CameraRow* row, const Vector3& point, const Vector3& endVelocity, float duration);
void CM_SetFov(CameraRow* row, float fov);
// Zoom 0..100 into a field of view between 0.8345 and 0.013025 radians.
void CM_SetZoom(CameraRow* row, float zoom);
void CM_ZoomTo(CameraRow* row, float fov, float duration);
void CM_SetDamping(CameraRow* row, bool on);
void CM_SetLead(CameraRow* row, float lead);
// side -1, 0 or +1 times the view's shift unit.
void CM_SetAttackLead(CameraRow* row, int side);
void CM_CancelMoves(CameraRow* row);
void CM_Mirror(CameraRow* row);
void CM_ToggleEnd(CameraRow* row);
// On the active row (nothing while there is none).
void CM_SetActiveFilterMode(int mode);
void CM_SetUserTarget(int id);
void CM_SnapActive();
int CM_GetActiveRow();
// Looks the bone up in the player skeleton now and keeps its index.
void CM_SetAimBone(const char* name);
// Player targets aim at "neck" again, looked up when next needed.
void CM_ResetAimBone();
// The external target point (null: the puck without its shift).
void CM_SetExternalTarget(const Vector3* point);
void CM_SetReplayFlag(bool on);
bool CM_GetReplayFlag();
// The pointer to the reverse setting (null: never reversed).
void CM_SetReverseSetting(const int32_t* reverse);
// Target -1's point, written by the match actors' animation (the origin until fed).
void CM_SetActorTarget(const Vector3& point);
// The point of a target id into out; false, and out unchanged, for ids 5
// and 6, for ids outside -1..55 and for objects that do not exist.
bool CM_GetTargetPosition(int id, Vector3* out);
// The row's limit mode applied to its desired position (the user camera's orbit).
void CM_ApplyLimit(CameraRow* row);
// The rink's half-width by the render world's rink size.
float CM_RinkHalfWidth();
// The id of the last target set through CM_SetTarget.
int CM_GetLastTarget();
void CM_SetLastTarget(int id);
// The aim shift published for the puck target.
float CM_GetPublishedShift();
// The camera behaviours set it for their own targets.
void CM_SetPublishedShift(float shift);
