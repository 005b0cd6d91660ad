/*
 * Starts short idle animations on players and moves the body while one plays. A start passes the
 * shared refusal test, lets go of a held puck, then hands the animation to the locomotion together
 * with the step and end callbacks. ACTION_ANIMATING ties the two halves together: the start sets
 * it, the refusal test reads it, and the end callback clears it so that another idle can begin.
 */
#include "cmn/ai/locomotion/offplay.h"

#include <cmath>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/locomotion/skating_helpers.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/world/ai_world.h"

using namespace skating;

namespace {

constexpr int kIdle2[2] = {570, 571};
constexpr int kIdle3[3] = {229, 230, 231};
constexpr int kIdleRoom = 233;
constexpr int kIdleCrowded = 232;
constexpr int kIdleMode = 1;
constexpr float kIdleBlend = 6.0f;
constexpr float kRoom = 720.0f;

// The player may start an idle: not scripted, no animation of the animation
// state, no action.
bool MayIdle(const CAIObject* player) {
  // The handle test must come before the cast to tPlayer below, which is valid for player handles
  // alone.
  if (!player || player->Handle() >= AI_WORLD_PLAYERS || player->fields.scriptControlled) return false;
  const ActionState* action = ACTION_GetState(player->Handle());
  if (action && (action->flags & ACTION_ANIMATING)) return false;
  return static_cast<const tPlayer*>(player)->actionRecord == nullptr;
}

void Start(CAIObject* player, int animation) {
  AI_SetLocomotionState(player, animation, kIdleMode, 1.0f, 0.0f, kIdleBlend, OFFPLAY_IdleEnd, OFFPLAY_IdleStep);
  ACTION_GetState(player->Handle())->flags |= ACTION_ANIMATING;
}

void ReleaseHeldPuck(CAIObject* player) {
  if (player->HasPuck()) player->ReleasePuck(AI_GetPuck(), 0);
}

}  // namespace

void OFFPLAY_StartIdle2(CAIObject* player) {
  if (!MayIdle(player)) return;
  ReleaseHeldPuck(player);
  Start(player, kIdle2[AI_Random(2)]);
}

void OFFPLAY_StartIdle3(CAIObject* player) {
  if (!MayIdle(player)) return;
  ReleaseHeldPuck(player);
  Start(player, kIdle3[AI_Random(3)]);
}

void OFFPLAY_StartIdleBySpace(CAIObject* player) {
  if (!MayIdle(player)) return;
  tPuck* puck = AI_GetPuck();
  if (puck && puck->puck.owner == player->Handle()) player->ReleasePuck(puck, 0);
  const RoleRecord* position = SKATER_GetRole(player->Handle());
  const CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  bool room = false;
  // Room needs both status fields at zero and no boards both ahead and within 720. A player beside
  // the boards but not heading for them still passes.
  if (position && trajectory && position->status[0] == 0 && position->status[1] == 0 &&
      (!AI_BoardsAhead(player) || !AI_NearBoards(player, kRoom))) {
    // The search radius goes in squared, 720 * 720 = 518400, while AI_NearBoards above takes the
    // plain distance.
    room = !AI_FindNearestTeammate(player, trajectory->Position(), player->fields.teamIndex, kRoom * kRoom,
                                   g_Angle60, trajectory->Facing(), true, 0.0f);
  }
  Start(player, room ? kIdleRoom : kIdleCrowded);
}

void OFFPLAY_IdleStep(CAIObject* player) {
  CAITrajectory* trajectory = player ? AITRAJ_Get(player->Handle()) : nullptr;
  if (!trajectory) return;
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory);
  const bool latched = skeletal && skeletal->LatchRootMotion();
  const float rootSpeed = latched ? skeletal->GetRootSpeed() : 0.0f;
  if (trajectory->Speed() < rootSpeed + g_MatchTuning.idleSpeedMargin) {
    // Below the root speed plus the margin the animation's turn is applied; above it the heading
    // is applied and the speed is scaled instead.
    if (latched) skeletal->ApplyRootTurn();
  } else {
    if (latched) skeletal->ApplyRootHeading();
    trajectory->SetSpeed(trajectory->Speed() * g_MatchTuning.idleSpeedFactor);
  }
  AI_StepInsideRink(player);
}

void OFFPLAY_IdleEnd(LocoAnimNode* node) {
  CAIObject* owner = node ? AI_GetObject(node->handle) : nullptr;
  if (!owner || owner->fields.scriptControlled) return;
  // The end callback may come before the last frames, so nothing is released until the frames left
  // are within the margin.
  if (FramesLeft(node) > g_MatchTuning.animationMargin) return;
  ACTION_GetState(node->handle)->flags &= ~ACTION_ANIMATING;
  CLocomotion::CheckTimeout(node);
}
