/*
 * Runs scripted skating for the referee and for players leaving the ice. A start function sets the
 * choreography flag, a phase and both hold bits, and AI_RunChoreography then dispatches on the
 * phase. Each step first clears the flag through BeginStep and, if it is not done, sets it again
 * through Continue, so a step that simply returns has ended its script. CHOREO_SendAhead stands
 * apart and only requests a move.
 */
#include "cmn/ai/choreo.h"

#include <cmath>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/choreo/choreo_manager.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/tactical_assignment.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"

namespace {

constexpr float kSidelineX = 1680.0f;
constexpr float kDoorReachSq = 331776.0f;
constexpr float kOffIceReachSq = 57600.0f;
constexpr float kSendAheadMost = 1920.0f;
constexpr float kDoorNearSq = 147456.0f;  // 384 squared
constexpr int kLeaveSpeed = 3;
constexpr int kLeaveKind = 2;
constexpr int kLeaveFacing = 4;

// The handle test guards the downcast: objects with a handle above AI_REFEREE give null, as does a
// null object.
tCanSkate* Skating(CAIObject* object) {
  return object && object->Handle() <= AI_REFEREE ? static_cast<tCanSkate*>(object) : nullptr;
}

// A step begins: the flag cleared and the allow bits moved to the high nibble.
void BeginStep(tCanSkate* object) {
  object->canSkate.choreography = 0;
  // Hold bits 3 become 0x30 here and return to 3 in Continue, so the low bits are clear while a
  // step issues its requests. The two calls must stay paired.
  object->canSkate.holdFlags = static_cast<uint8_t>(object->canSkate.holdFlags << 4);
}

// A step that is not finished runs again next frame.
void Continue(tCanSkate* object) {
  object->canSkate.choreography = 1;
  object->canSkate.holdFlags = static_cast<uint8_t>(object->canSkate.holdFlags >> 4);
}

CFVector3 PositionOf(const CAIObject* object) {
  const CAITrajectory* trajectory = AITRAJ_Get(object->Handle());
  return trajectory ? trajectory->Position() : object->Position();
}

}  // namespace

void CHOREO_initialize() {
  CHOREO_Create();
  LOCO_CreatePool();
}

bool CHOREO_isinitialized() { return CHOREO_Exists(); }

void AI_RunChoreography(CAIObject* object) {
  tCanSkate* skating = Skating(object);
  if (!skating || !skating->canSkate.choreography) return;
  const uint8_t needed = skating->canSkate.controller >= 0 ? 0x1 : 0x2;
  // A missing hold bit for this kind of controller cancels the script before its step runs.
  if (!(skating->canSkate.holdFlags & needed)) {
    BeginStep(skating);
    return;
  }
  // Serves as a count of choreography frames here; CHOREO_LeaveIce starts it at 0.
  ++skating->canSkate.teamAssignment;
  switch (skating->canSkate.choreographyPhase) {
    case 1:
      CHOREO_RefereeToSideline(object);
      break;
    case 2:
      CHOREO_SkateToBench(object);
      break;
    case 3:
      BeginStep(skating);
      if (TACASS_PursueCheckTarget(object)) Continue(skating);
      break;
    default:
      break;
  }
}

void CHOREO_StartRefereeToSideline() {
  tCanSkate* referee = Skating(AI_GetReferee());
  if (!referee || !referee->fields.active) return;
  referee->canSkate.choreography = 1;
  referee->canSkate.choreographyPhase = 1;
  referee->canSkate.holdFlags = 3;
}

void CHOREO_RefereeToSideline(CAIObject* referee) {
  tCanSkate* skating = Skating(referee);
  if (!skating) return;
  BeginStep(skating);
  const tPuck* puck = AI_GetPuck();
  // If the referee already has the puck, he walks nowhere and the script ends at once.
  if (!puck || puck->puck.owner != AI_REFEREE) {
    if (!AI_RequestGoTo(referee, kSidelineX, 0.0f, SPEED_NORMAL, 0, 1, AI_GetPuck(), 1.0f)) {
      Continue(skating);
      return;
    }
    AI_RequestFacePuck(referee);
    if (CAITrajectory* trajectory = AITRAJ_Get(referee->Handle())) trajectory->SetSpeed(0.0f);
  }
  skating->canSkate.choreographyPhase = 0;
}

void CHOREO_SkateToBench(CAIObject* player) {
  tCanSkate* skating = Skating(player);
  if (!skating) return;
  BeginStep(skating);
  const int handle = player->Handle();
  // The flag is already cleared, so a player who is wanted on the ice again drops out of the
  // script here.
  if (ACTOR_IsInDesiredSlot(handle) && ACTOR_IsInOnIceSlot(handle)) return;
  if (player->Kind() == AI_KIND_GOALIE) ACTION_GetState(handle)->flags &= ~ACTION_FLAG_80;
  float x = 0, z = 0;
  AI_BenchDoorApproach(player, &x, &z);
  int speedClass = SPEED_NORMAL;
  const CFVector3 at = PositionOf(player);
  // Within 576 units of the door point the goal becomes the boards straight across at his own z,
  // approached slowly. The later test of 240 units then measures only his distance in x, and it
  // cannot pass on the first leg.
  if (VEC2_DistSq({at.x, at.z}, {x, z}) <= kDoorReachSq) {
    x = g_RinkExtents.halfWidth;
    z = at.z;
    speedClass = SPEED_SLOW;
  }
  AI_RequestGoTo(player, x, z, speedClass, 2, 1, AI_GetPuck(), 1.0f);
  if (VEC2_DistSq({at.x, at.z}, {x, z}) <= kOffIceReachSq) {
    BENCH_StepOffIce(player);
    return;
  }
  Continue(skating);
}

// True means that a move was requested, not that he has left. The script takes over only within
// 384 units of the door point; farther out the caller has to ask again.
bool CHOREO_LeaveIce(CAIObject* player) {
  tCanSkate* skating = Skating(player);
  if (!skating || player->Handle() >= AI_REFEREE || !AI_IsPlayLive()) return false;
  if (player->HasPuck()) return false;
  const ActionState* action = ACTION_GetState(player->Handle());
  if (action && (action->flags & ACTION_ANIMATING)) return false;
  float x = 0, z = 0;
  AI_BenchDoorApproach(player, &x, &z);
  AI_RequestGoTo(player, x, z, kLeaveSpeed, kLeaveKind, kLeaveFacing, nullptr, 1.0f);
  const CFVector3 at = PositionOf(player);
  if (VEC2_DistSq({at.x, at.z}, {x, z}) >= kDoorNearSq) return true;
  skating->canSkate.choreography = 1;
  skating->canSkate.choreographyPhase = 2;
  skating->canSkate.holdFlags = 3;
  skating->canSkate.teamAssignment = 0;
  return true;
}

void CHOREO_SendChangedPlayersOff() {
  for (int handle = 0; handle < AI_REFEREE; ++handle) {
    CAIObject* player = AI_GetObject(handle);
    const tCanSkate* skating = Skating(player);
    // Players already in the script are skipped, since another CHOREO_LeaveIce would reset their
    // frame count.
    if (!skating || !player->fields.active || player->fields.offIce || skating->canSkate.choreography) continue;
    if (!ACTOR_IsInDesiredSlot(handle)) CHOREO_LeaveIce(player);
  }
}

void CHOREO_SendAhead(CAIObject* leader, CAIObject* follower, int speedClass) {
  if (!leader || !follower) return;
  const CFVector3 from = PositionOf(leader);
  // The follower is sent half this distance ahead of the leader, toward the leader's target: 1000
  // apart gives 500, and the cap of 1920 limits it to 960.
  const float d = std::fmin(kSendAheadMost, std::sqrt(VEC3_DistSqXZ(from, PositionOf(follower))));
  const CTactician* tactician = TACTICIAN_Get(leader->Handle());
  const CAngle direction = tactician ? VEC3_AngleTo(from, tactician->fields.target) : g_Angle0;
  const AIPointXZ point = VEC2_OffsetByAngle({from.x, from.z}, d * 0.5f, direction);
  AI_RequestGoTo(follower, point.x, point.z, speedClass, 0, 4, leader, 1.0f);
}
