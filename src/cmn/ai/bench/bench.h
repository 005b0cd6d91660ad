#pragma once
// The sidelines of the rink: where each team's bench and penalty box lie and
// which way their occupants face, the four doors, the animated moves between
// the ice and a seat, and the per-frame bench update. Also the small
// animation helpers (stop an animation and skate again; update callbacks
// that move a body by its animation and keep it inside the rink) that
// animations all over the match AI use.

#include <cstdint>

#include "platform/math/angle.h"

class CAIObject;
struct LocoAnimNode;

constexpr float BENCH_DOOR_Z = 1225.008f;
constexpr float BENCH_APPROACH_Z = 648.0f;
// How far past the half width the bench line lies.
constexpr float BENCH_LINE_MARGIN = 194.0f;
// Frames an opened door stays open.
constexpr int DOOR_OPEN_FRAMES = 150;
constexpr int DOOR_EVENT = 99;
// Door records in their order.
enum DoorIndex { DOOR_BENCH_0 = 0, DOOR_BENCH_1 = 1, DOOR_BOX_0 = 2, DOOR_BOX_1 = 3, DOOR_COUNT = 4 };

struct BenchDoor {
  int32_t state;       // 0 closed, 1 open
  int32_t closeFrame;  // -1 while closed
  int32_t effectSlot;  // the arena effect that shows the door; kept after closing
};
extern BenchDoor g_BenchDoors[DOOR_COUNT];

// Geometry.
float BENCH_GetLineDistance();
const CAngle& BENCH_GetFacing();
const CAngle& BOX_GetFacing();
float BENCH_GetDoorZ(const CAIObject* player);
float BENCH_GetApproachZ(const CAIObject* player);

// Doors.
void BENCH_ResetDoors();
// which 0: the box door of the player's team; 1 its bench door; other values nothing.
void TEAM_OpenDoor(const CAIObject* player, int which);
void DOOR_Open(BenchDoor* door, const CAIObject* player);
void BENCH_UpdateDoors();

// Between the ice and the sidelines.
void BENCH_StepOntoIce(CAIObject* player);
void BOX_StepOntoIce(CAIObject* player);
void BENCH_StepOffIce(CAIObject* player);
void BENCH_StepOffUpdate(CAIObject* player);
void BENCH_OnStepOffEnd(LocoAnimNode* node);
void BENCH_OnStepOnEnd(LocoAnimNode* node);

// The per-frame bench.
void BENCH_PlaceSeated();
void BENCH_Update();
void BENCH_ReleaseAssigned();
void BENCH_HoldOnSeat(float x, float z, CAngle facing, CAIObject* player);
void BOX_GlideToSeat(float x, float z, CAngle facing, CAIObject* player);

// Animation helpers.
int AI_ResetLocomotion(CAIObject* object);
void AI_StepTrajectory(CAIObject* object);
void AI_StepBodyInRink(CAIObject* object);
void AI_FollowRootMotion(CAIObject* object);
