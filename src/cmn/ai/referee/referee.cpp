#include "cmn/ai/referee/referee.h"

#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/math/angle.h"

namespace {

constexpr int kCauseLeftRink = 10;
constexpr int kSpeedNormal = 2;

struct RefereeState {
  int phase = REF_PHASE_NONE;
  bool armRaised = false;
};
RefereeState state;

bool ClockStoppedOrShootout() { return CLOCK_IsStopped() || GAME_IsShootout(); }

// Still, facing and heading the angle.
void StandFacing(CAIObject* referee, CAngle heading) {
  CAITrajectory* trajectory = AITRAJ_Get(referee->Handle());
  if (!trajectory) return;
  trajectory->SetSpeed(0.0f);
  trajectory->state.facing = trajectory->state.previousFacing = heading;
  trajectory->SetHeading(heading);
}

void SettleAtStandby(CAIObject* referee) {
  StandFacing(referee, g_Angle270);
  static_cast<tCanSkate*>(referee)->canSkate.choreography = 0;
  AI_RequestFacePuck(referee);
}

}  // namespace

void REF_Reset() { state = RefereeState{}; }

int REF_GetPhase() { return state.phase; }

bool REF_IsArmRaised() { return state.armRaised; }

void REF_FaceoffPosition(float spotX, float spotZ, CFVector3* position, CAngle* heading) {
  const bool boardSideNegative = spotX <= 0.0f;
  *position = {boardSideNegative ? spotX - REF_FACEOFF_OFFSET : spotX + REF_FACEOFF_OFFSET, 0.0f, spotZ};
  *heading = boardSideNegative ? g_Angle90 : g_Angle270;
}

void REF_RaiseArm(int) { state.armRaised = true; }

void REF_OnStoppage(int cause) {
  state.armRaised = false;
  if (cause == kCauseLeftRink) {
    if (auto* referee = static_cast<tCanSkate*>(AI_GetObject(AI_REFEREE))) {
      referee->canSkate.choreography = 1;
      referee->canSkate.choreographyPhase = 1;
      referee->canSkate.holdFlags = 3;
      referee->canSkate.teamAssignment = 0;
    }
    state.phase = REF_PHASE_TO_FACEOFF;
    return;
  }
  state.phase = ClockStoppedOrShootout() ? REF_PHASE_TO_STANDBY : REF_PHASE_TO_FACEOFF;
}

void REF_CheckRestart() {
  if (!AI_IsPlayStopped() || GAMEFLOW_GetPeriodEndOutcome(0) == 0) return;
  state.phase = ClockStoppedOrShootout() ? REF_PHASE_TO_STANDBY : REF_PHASE_AT_FACEOFF;
}

void REF_SetFollowPlay() { state.phase = REF_PHASE_FOLLOW; }

void REF_PlaceAtStandby(CAIObject* referee) {
  CAITrajectory* trajectory = referee ? AITRAJ_Get(referee->Handle()) : nullptr;
  if (!trajectory) return;
  trajectory->ResetPosition(REF_STANDBY_X, 0.0f);
  SettleAtStandby(referee);
}

void REF_SkateToStandby(CAIObject* referee) {
  if (!referee) return;
  if (AI_RequestGoTo(referee, REF_STANDBY_X, 0.0f, kSpeedNormal, 0, 1, AI_GetPuck(), 1.0f) <= 0) return;
  SettleAtStandby(referee);
  state.phase = REF_PHASE_AT_STANDBY;
}

void REF_Update(CAIObject* referee) {
  if (!referee) return;
  switch (state.phase) {
    case REF_PHASE_TO_CENTRE:
      AI_RequestGoTo(referee, REF_CENTRE_BOARDS_X, 0.0f, kSpeedNormal, 0, 1, AI_GetPuck(), 1.0f);
      break;
    case REF_PHASE_TO_STANDBY:
      if (FACEOFF_GetState() != 0) {
        REF_PlaceAtStandby(referee);
        state.phase = REF_PHASE_AT_STANDBY;
      } else {
        REF_SkateToStandby(referee);
      }
      break;
    case REF_PHASE_AT_STANDBY:
      REF_SkateToStandby(referee);
      break;
    default:
      break;
  }
}
