/*
 * Runs the glide that objects rest in between skating moves: it brakes, turns toward the planned
 * heading and picks an animation from where the object and the puck are. Begin draws two values
 * per handle, an idle countdown and a playback rate. Transition counts the first down and
 * GetAnimation reads it, while Move applies the second to the animation node. Once the tactician
 * wants movement, Transition requests a skating state, and the switch happens only when the same
 * state is requested twice running.
 */
#include <cmath>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/defence/defence.h"
#include "cmn/ai/locomotion/backward_states.h"
#include "cmn/ai/locomotion/loco_states.h"
#include "cmn/ai/locomotion/skating_states.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"

namespace {

constexpr int kRefereeAnimation = 402;
constexpr int kCarrierBoardsAnimation = 569;
constexpr int kBoardsAnimation = 380;
constexpr int kDefendingIdleAnimation = 576;
constexpr int kAttackingIdleAnimation = 640;
constexpr int kCarrierAnimation = 378;
constexpr int kNearPlayAnimation = 379;
constexpr float kCornerReach = 720.0f;
// Compared with a squared distance, so the reach is 480 units (480 * 480 = 230400).
constexpr float kNetReachSq = 230400.0f;
constexpr float kBoardSideMargin = 5.0f;
constexpr float kBoardEndMargin = 4.0f;

// Kept per handle because one state object serves all of them. An object that LOCO_CreatePool
// places in the glide skips Begin, so it starts from the reset values 0 and 1.0.
int32_t idleCountdown[AI_WORLD_OBJECTS] = {};
float glideRate[AI_WORLD_OBJECTS] = {};

// A draw of 4 gives 4 * 0.05 + 0.6 = 0.8, a loop at 80 percent of normal speed.
float DrawRate() { return static_cast<float>(AI_Random(10)) * 0.05f + 0.6f; }

}  // namespace

int GLIDE_IdleCountdown(int handle) { return handle >= 0 && handle < AI_WORLD_OBJECTS ? idleCountdown[handle] : 0; }

float GLIDE_Rate(int handle) { return handle >= 0 && handle < AI_WORLD_OBJECTS ? glideRate[handle] : 1.0f; }

void GLIDE_ResetData() {
  for (int handle = 0; handle < AI_WORLD_OBJECTS; ++handle) {
    idleCountdown[handle] = 0;
    glideRate[handle] = 1.0f;
  }
}

CChoreoGlideState::CChoreoGlideState() : CLocomotionState("CChoreoGlideState", 16, nullptr, 1.0f, 0) {}

void CChoreoGlideState::Plan(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  if (!tactician->HasArrived() && tactician->fields.speedMode != SPEED_STOP) {
    CLocomotionState::Plan(loco);
    return;
  }
  if (AI_IsComputerControlled(loco.owner) && tactician->targetObject)
    loco.plannedHeading = AI_AngleTo(*loco.owner, *tactician->targetObject);
  else
    loco.plannedHeading = trajectory->Facing();
  // With no target object to look at, the planned heading is the facing itself, so the turn comes
  // out as zero and the object keeps looking the same way.
  loco.turn = loco.plannedHeading - trajectory->Facing();
  AI_UpdateNearPuckFlag(loco.owner);
}

void CChoreoGlideState::Begin(CLocomotion& loco) {
  // Set before the base Begin, which calls GetAnimation: a negative count left from the last glide
  // would pick an idle animation at once. From 4, the fifth Transition brings the count to -1.
  idleCountdown[loco.handle] = AI_Random(3) + 4;
  glideRate[loco.handle] = DrawRate();
  CLocomotionState::Begin(loco);
  // SetState stores the state being left in previous before it calls Begin, so this still sees the
  // pivot.
  if (loco.previous == LOCO_State(LOCO_PIVOT_TO_BACKWARD))
    if (CAITrajectory* trajectory = loco.Trajectory()) trajectory->RestoreHeading();
}

void CChoreoGlideState::Transition(CLocomotion& loco) {
  --idleCountdown[loco.handle];
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  if (tactician->HasArrived()) {
    loco.CheckAnimation();
    return;
  }
  if (tactician->fields.skatingBackward) {
    if (!IsBelowStopSpeed(loco.owner) && CPivotToBackwardState::CanSlowInTime(loco)) {
      // The limit is 135 - 15 = 120 degrees: a 130 degree change takes the pivot, a 100 degree one
      // the plain turn.
      const bool wide = CAngle::Magnitude(loco.plannedHeading - trajectory->Heading()).Value() > g_Angle135.Value() -
                                                                                                 g_Angle15.Value();
      loco.RequestState(LOCO_State(wide ? LOCO_PIVOT_TO_BACKWARD : LOCO_TURN_TO_BACKWARD));
    } else {
      const bool small = CAngle::Magnitude(loco.turn).Value() <= g_Angle90.Value();
      loco.RequestState(LOCO_State(small ? LOCO_COAST : LOCO_BACKWARD_SKATE));
    }
    return;
  }
  if (tactician->fields.speedMode == SPEED_STOP) return;
  loco.RequestState(LOCO_State(CCoastState::IsSlowCoast(loco) ? LOCO_COAST : LOCO_STRIDE));
}

void CChoreoGlideState::Move(CLocomotion& loco) {
  CAITrajectory* trajectory = loco.Trajectory();
  if (!trajectory) return;
  trajectory->AddSpeed(GetBrakeAcceleration(loco.owner, 2, 0));
  const CAngle d = loco.plannedHeading - trajectory->Heading();
  // While a requested switch waits for its second request, heading and facing are held still.
  if (d.Value() != 0.0f && !loco.switchTarget) {
    if (trajectory->Speed() > 0.0f) trajectory->TurnBy(CAngle::ClampTurn(d, turnLimitMoving));
    trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(loco.turn, turnLimitFacing));
  }
  if (!(trajectory->Speed() > 0.0f)) trajectory->RestoreHeading();
  // Starting an animation puts the node's speed back to 1, so the drawn rate is written again on
  // each move. The speed is a divisor: rate 0.8 stores 1.25, and LOCO_AdvanceAnimation then
  // advances 0.8 of a normal step.
  if (LocoAnimNode* node = LOCO_GetAnimNode(loco.handle); node && node->animation >= 0 && glideRate[loco.handle] > 0.0f)
    node->speed = 1.0f / glideRate[loco.handle];
  AI_StepInsideRink(loco.owner);
}

bool CChoreoGlideState::CheckAnimation(CLocomotion& loco) {
  const bool restarted = RestartChangedAnimation(loco);
  if (restarted) glideRate[loco.handle] = DrawRate();
  return restarted;
}

int CChoreoGlideState::GetAnimation(CLocomotion& loco) {
  CAIObject* owner = loco.owner;
  if (!owner) return kBoardsAnimation;
  if (owner->Kind() == AI_KIND_REFEREE) return kRefereeAnimation;
  const bool carrier = AI_GetCarrierObject() == owner;
  const CAITrajectory* trajectory = loco.Trajectory();
  const CFVector3 at = trajectory ? trajectory->Position() : owner->Position();
  if (AI_BoardsAhead(owner) &&
      (AI_ZoneCheck(owner, kBoardSideMargin, kBoardEndMargin) || AI_NearCornerVertex(at, kCornerReach)))
    return carrier ? kCarrierBoardsAnimation : kBoardsAnimation;
  const CAIObject* net = AI_GetDefendedNet(owner);
  if (net && AI_DistSq(*owner, *net) <= kNetReachSq && DEFENSE_Faces(net, owner))
    return carrier ? kCarrierBoardsAnimation : kBoardsAnimation;
  const bool nearPlay = (ACTION_GetState(loco.handle)->flags & ACTION_NEAR_PLAY) != 0;
  // Reached only away from the boards and the defended net. A carrier whose team has the puck
  // matches neither return below and falls through to the carrier animation.
  if (idleCountdown[loco.handle] < 0 && (carrier || nearPlay)) {
    const int team = owner->fields.teamIndex;
    const bool attacking = AI_TeamHasPuck(team);
    if (!attacking) return kDefendingIdleAnimation;
    if (!carrier) return kAttackingIdleAnimation;
  }
  if (carrier) return kCarrierAnimation;
  return nearPlay ? kNearPlayAnimation : kBoardsAnimation;
}
