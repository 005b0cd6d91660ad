/*
 * Moves the match puck by one frame and keeps the possession count. PUCK_Update splits on the
 * owner: a loose puck gets a physics step, then pickup tries, then body contacts, while a carried
 * one meets the goalie's sweep and then follows its carrier. Both branches join again for the
 * boards, the nets and the goal test, and the possession clock runs last, on the moved puck.
 */
#include "cmn/ai/puck/puck_update.h"

#include <cmath>

#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/goalie/goalie_shot_watch.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_carry.h"
#include "cmn/ai/puck/puck_nets.h"
#include "cmn/ai/puck/puck_contacts.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/puck/puck_pickup.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kCauseLodged = 5;
constexpr float kDeadShotSpeed = 15.0f;
constexpr float kNetRange = 480.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kWide = 384.0f;
constexpr float kJustWide = 180.0f;
constexpr int kEventCarried = 39;
constexpr int kEventLongLoose = 38;
constexpr int kEventWide = 95;
constexpr int kEventBounced = 97;

// Stages count from 1 and slots from 0, so stage 8 lands in vectors[7]. A stage skipped in a frame
// leaves its slot as it was.
void Stage(tPuck* puck, int stage, const CPuckTrajectory& trajectory) {
  puck->puck.vectors[stage - 1] = trajectory.Position();
}

// The shot in flight crossed the goal line wide of the net this frame.
void CheckWideShot(const CPuckTrajectory& trajectory) {
  if (!SHOT_IsInFlight()) return;
  const uint32_t shooter = GAME_GetShooter();
  // The value is unsigned, so a -1 would come out huge and be turned away as well.
  if (shooter >= 40) return;
  const float sign = GAME_GetShooterSide() ? 1.0f : -1.0f;
  const float before = trajectory.state.previousPosition.z * sign;
  const float now = trajectory.Position().z * sign;
  // The sign folds both ends onto +z: for side 0 a move from z -4170 to -4180 reads as 4170 to
  // 4180 and counts. Testing the previous position too keeps the event to the frame of the
  // crossing.
  if (!(before < kGoalLine && now >= kGoalLine)) return;
  const float x = std::fabs(trajectory.Position().x);
  // An |x| of 400 sends 1, 200 sends 0, and 100 sends nothing.
  if (x >= kWide)
    ZYVBC_BroadcastEvent(kEventWide, static_cast<int32_t>(shooter), 1, -1, -1);
  else if (x >= kJustWide)
    ZYVBC_BroadcastEvent(kEventWide, static_cast<int32_t>(shooter), 0, -1, -1);
}

}  // namespace

void PUCK_UpdatePossessionClock(tPuck* puck) {
  if (AI_IsPlayStopped()) {
    PUCK_ResetPossession();
    return;
  }
  // Without a match world (the game flow run alone) the rules' carrier tells possession.
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!puck || !trajectory) {
    PUCK_CountPossession(true, RULES_World().carrier != RULES_NO_PLAYER);
    return;
  }
  if (puck->puck.owner >= 0) {
    PUCK_CountPossession(true, true);
    ZYVBC_BroadcastEvent(kEventCarried, -1, -1, -1, -1);
    PUCK_CheckZoneEntry(AI_GetObject(puck->puck.owner));
    return;
  }
  if (trajectory->puck.state.bounced) ZYVBC_BroadcastEvent(kEventBounced, -1, -1, -1, -1);
  PUCK_CountPossession(true, false);
  // Equality ties the event to one value of the count; a less-than test would repeat it in later
  // frames of the same loose puck.
  if (PUCK_GetPossessionFrames() == PUCK_LONG_LOOSE_FRAMES) {
    ZYVBC_BroadcastEvent(kEventLongLoose, GAME_IsShootout() ? 1 : 0, g_AD.clockStopped, -1, -1);
    return;
  }
  CheckWideShot(*trajectory);
}

void PUCK_Update(tPuck* puck) {
  if (GAMEFLOW_IsOutsidePlay()) return;
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!puck || !trajectory) {
    PUCK_UpdatePossessionClock(puck);
    return;
  }
  if (puck->fields.frameCountdown > 0) --puck->fields.frameCountdown;
  if (puck->IsLodged()) {
    const CFVector3 at = trajectory->Position();
    PRINT_print(PRINT_GENERAL, "PUCK_Update - the puck is lodged at (%.0f, %.0f, %.0f): whistle %d\n", at.x, at.y, at.z,
                kCauseLodged);
    GAMEFLOW_RequestWhistle(-1, kCauseLodged, 0);
  }
  SHOT_UpdateRecord();
  Stage(puck, PUCK_STAGE_START, *trajectory);
  if (puck->puck.owner < 0) {
    trajectory->StepPhysics();
    Stage(puck, PUCK_STAGE_FLIGHT, *trajectory);
    if ((SHOT_HasTargetPlayer() || SHOT_IsInFlight()) && trajectory->Speed() < kDeadShotSpeed) {
      SHOT_Clear();
      SHOT_EndPass(PASS_LOOSE, nullptr);
    }
    if (PUCK_IsSettled()) {
      PUCK_TryPickups();
      Stage(puck, PUCK_STAGE_PICKUPS, *trajectory);
    }
    // The owner is read again, since a pickup just above may have given the puck one; bodies only
    // meet a puck that is still loose.
    if (puck->puck.owner < 0) {
      PUCK_CollidePlayerBodies();
      Stage(puck, PUCK_STAGE_CONTACTS, *trajectory);
    }
  } else {
    PUCK_GoalieSweep();
    Stage(puck, PUCK_STAGE_SWEEP, *trajectory);
    // After the sweep there is a carrier to follow only if the puck still has an owner.
    if (puck->puck.owner >= 0) {
      PUCK_FollowCarrier(puck);
      Stage(puck, PUCK_STAGE_FOLLOW, *trajectory);
      CPuckReceive::DoFrame();
    }
  }
  SHOTWATCH_Step();
  Stage(puck, PUCK_STAGE_BRANCH, *trajectory);
  if (puck->puck.overTheBoards) {
    // The flag stays until the puck is reset at the restart: the whistle goes
    // once, while play is still on, not in every frame of the stoppage.
    if (!AI_IsPlayStopped()) PUCK_WhistleOverBoards();
  } else {
    CAIObject* net = AI_NetWithinRange(trajectory->Position(), kNetRange);
    if (net) PUCK_CollideNet(puck, net);
    PUCK_CollideBoards(puck);
    Stage(puck, PUCK_STAGE_NETS, *trajectory);
    // The test takes the path from the previous to the present position, so a puck that passes the
    // line within one step still counts. It follows the net and board contacts, which may move the
    // end of that path.
    if (net && static_cast<tNet*>(net)->CrossesMouth(trajectory->state.previousPosition, trajectory->Position())) {
      // The rules number the +z net 0.
      SHOTWATCH_Goal();
      RULES_OnGoal(net->Handle() == AI_NET_1 ? 0 : 1);
      SHOT_Clear();
      PUCK_UpdatePossessionClock(puck);
      return;
    }
  }
  PUCK_UpdatePossessionClock(puck);
}
