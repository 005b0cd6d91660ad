/*
 * Holds the standing and idle states and owns the single instance of each locomotion state.
 * Standing glides backward under braking and hands over to the glide once travel and facing agree
 * within 90 degrees; idle keeps the animation already playing until the tactician has somewhere to
 * go. The state objects are shared by all handles, so anything that belongs to one object is kept
 * in its CLocomotion or in per-handle tables. LOCO_CreateStates must run before LOCO_State can
 * return anything but null.
 */
#include "cmn/ai/locomotion/loco_states.h"

#include <cmath>

#include "cmn/ai/locomotion/backward_states.h"
#include "cmn/ai/locomotion/skating_states.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"

namespace {

constexpr int kRefereeAnimation = 402;
constexpr int kCarrierAnimation = 378;
constexpr int kNearPlayAnimation = 379;
constexpr int kDefaultAnimation = 380;

// Indexed by state id. The extra slot makes LOCO_STATE_COUNT itself a valid index, which
// LOCO_State accepts.
CLocomotionStateBase* states[LOCO_STATE_COUNT + 1] = {};

int StandingAnimation(const CLocomotion& loco) {
  if (loco.owner->Kind() == AI_KIND_REFEREE) return kRefereeAnimation;
  if (loco.owner->HasPuck()) return kCarrierAnimation;
  if (ACTION_GetState(loco.handle)->flags & ACTION_NEAR_PLAY) return kNearPlayAnimation;
  return kDefaultAnimation;
}

// Facing the target object (computer players with one) or the given fallback.
CAngle ArrivedHeading(const CLocomotion& loco, CAngle fallback) {
  const CTactician* tactician = loco.Tactician();
  if (AI_IsComputerControlled(loco.owner) && tactician && tactician->targetObject)
    return AI_AngleTo(*loco.owner, *tactician->targetObject);
  return fallback;
}

}  // namespace

// ---- standing

void CStandingState::Plan(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  if (!tactician->HasArrived()) {
    CLocomotionState::Plan(loco);
    return;
  }
  // Without a target object the plan is to travel straight backward: facing 0 gives a planned
  // heading of pi and a turn of pi, the case Move checks for.
  loco.plannedHeading = ArrivedHeading(loco, trajectory->Facing() + kPi);
  loco.turn = loco.plannedHeading - trajectory->Facing();
  AI_UpdateNearPuckFlag(loco.owner);
}

void CStandingState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  // Tested before the stop and arrival checks, so a stopped or arrived skater still passes on to
  // the glide.
  if (trajectory->Speed() == 0.0f ||
      CAngle::Magnitude(trajectory->Heading() - trajectory->Facing()).Value() <= g_Angle90.Value()) {
    loco.RequestState(LOCO_State(LOCO_GLIDE));
    return;
  }
  if (tactician->fields.speedMode == SPEED_STOP || tactician->HasArrived()) return;
  // kPi / 9 is 20 degrees. A smaller turn means the skater already faces the planned heading
  // closely enough to coast forward.
  if (!tactician->fields.skatingBackward || CAngle::Magnitude(loco.turn).Value() < kPi / 9.0f) {
    loco.RequestState(LOCO_State(LOCO_COAST));
    return;
  }
  const int side = static_cast<const tThinkingBiped*>(loco.owner)->Side();
  // Side 0 measures against the reverse of the planned heading, the other side against the heading
  // itself. For side 0 with a planned heading of 0 and travel at 90 degrees, x is 180 and m is 90,
  // which lies in the 25 to 140 range and picks the curve. Travel at 180 gives m = 0 and the
  // backward skate.
  const CAngle x = side == 0 ? loco.plannedHeading + kPi : loco.plannedHeading;
  const float m = CAngle::Magnitude(x - trajectory->Heading()).Value();
  const bool curve = m >= 25.0f * g_AngleDegreeFactor && m < 140.0f * g_AngleDegreeFactor;
  loco.RequestState(LOCO_State(curve ? LOCO_BACKWARD_CURVE : LOCO_BACKWARD_SKATE));
}

void CStandingState::Move(CLocomotion& loco) {
  CAITrajectory* trajectory = loco.Trajectory();
  if (!trajectory) return;
  trajectory->AddSpeed(GetBrakeAcceleration(loco.owner, 2, 0));
  // Already moving along the planned heading with the back turned to it, so neither heading nor
  // facing is touched.
  const bool straightBack = loco.turn.Value() == kPi && loco.plannedHeading.Value() == trajectory->Heading().Value();
  if (!straightBack && !loco.switchTarget) {
    if (trajectory->Speed() > 0.0f)
      trajectory->TurnBy(CAngle::ClampTurn(loco.plannedHeading - trajectory->Heading(), turnLimitMoving));
    // The facing follows the play instead of loco.turn, so the skater can travel one way and watch
    // another.
    trajectory->SetFacing(trajectory->Facing() + FaceThePlayTurn(loco));
  }
  if (trajectory->Speed() == 0.0f) trajectory->RestoreHeading();
  AI_StepInsideRink(loco.owner);
}

int CStandingState::GetAnimation(CLocomotion& loco) { return StandingAnimation(loco); }

// ---- idle

void CIdleState::Plan(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  if (tactician->HasArrived() || tactician->fields.speedMode == SPEED_STOP) {
    loco.plannedHeading = ArrivedHeading(loco, trajectory->Facing());
    loco.turn = loco.plannedHeading - trajectory->Facing();
    return;
  }
  CLocomotionState::Plan(loco);
}

void CIdleState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  if (tactician && !tactician->HasArrived()) loco.RequestState(LOCO_State(LOCO_SKATE_OFF));
}

// Borrows the glide's braking and turning, with the glide object's own turn limits and the
// playback rate last drawn for this handle.
void CIdleState::Move(CLocomotion& loco) { LOCO_State(LOCO_GLIDE)->Move(loco); }

int CIdleState::GetAnimation(CLocomotion& loco) {
  const LocoAnimNode* node = LOCO_GetAnimNode(loco.handle);
  if (!node || node->animation < 0) return StandingAnimation(loco);
  // GetStartOffset returns this value, so GetAnimation has to be called first, as the base Begin
  // does. A node at frame 12 is restarted with the same animation at frame 12, and the figure does
  // not jump.
  loco.scratch[0] = node->currentTime;
  return node->animation;
}

// ---- the singletons

void LOCO_CreateStates() {
  // Deletes the earlier set, so any CLocomotion still pointing at one of those states must be
  // rebuilt afterwards, as LOCO_CreatePool does. The speed limits also return to their defaults
  // here, which undoes an earlier LOCO_InitSpeedLimits.
  LOCO_DestroyStates();
  LOCO_DefaultSpeedLimits();
  GLIDE_ResetData();
  SKATING_ResetData();
  BACKWARD_ResetData();
  states[LOCO_ANIMATION] = new CAnimationState();
  states[LOCO_GLIDE] = new CChoreoGlideState();
  states[LOCO_STRIDE] = new CStrideState();
  states[LOCO_COAST] = new CCoastState();
  states[LOCO_TURN] = new CTurnState();
  states[LOCO_STOP] = new CStopState();
  states[LOCO_TURN_TO_BACKWARD] = new CTurnToBackwardState();
  states[LOCO_BACKWARD_STRIDE] = new CBackwardStrideState();
  states[LOCO_STANDING] = new CStandingState();
  states[LOCO_BACKWARD_SKATE] = new CBackwardSkateState();
  states[LOCO_BACKWARD_STOP] = new CBackwardStopState();
  states[LOCO_PIVOT_TURN] = new CPivotTurnState();
  states[LOCO_BACKWARD_CURVE] = new CBackwardCurveState();
  states[LOCO_PIVOT_EXIT] = new CPivotExitState();
  states[LOCO_PIVOT_TO_BACKWARD] = new CPivotToBackwardState();
  states[LOCO_IDLE] = new CIdleState();
  states[LOCO_SKATE_OFF] = new CSkateOffState();
}

void LOCO_DestroyStates() {
  // Slots are cleared as they are deleted, so a second call does nothing and LOCO_State returns
  // null in between.
  for (CLocomotionStateBase*& state : states) {
    delete state;
    state = nullptr;
  }
}

CLocomotionStateBase* LOCO_State(LocoStateId id) {
  return id >= LOCO_ANIMATION && id <= LOCO_STATE_COUNT ? states[id] : nullptr;
}
