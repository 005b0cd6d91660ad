/*
 * Runs the referee as a small state machine: match events set one shared phase, and REF_Update
 * acts on it every frame. Setup starts him following the play, and a stoppage or a restore sends
 * him to the faceoff or the standby point. Once the faceoff is active he is put in place at once
 * instead of skating there, and the faceoff learns that he is ready. The puck drop ends the cycle
 * by setting the follow phase again.
 */
#include "cmn/ai/referee/referee.h"

#include <cmath>

#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/referee/referee_drop.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/math/angle.h"

namespace {

constexpr int kCauseLeftRink = 10;
constexpr int kSpeedSlow = 1;
constexpr int kSpeedNormal = 2;
constexpr int kSpeedSprint = 3;
constexpr int kFaceoffFollowTicks = 90;
constexpr float kBoardsPost = 288.0f;
constexpr float kPostTowardCentre = 576.0f;
constexpr float kPlayAhead = 3840.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kBlueLine = 1316.0f;
constexpr float kBoardsMargin = 240.0f;
constexpr float kCornerMargin = 480.0f;
constexpr float kNearPlay = 720.0f;
constexpr float kFarPlay = 1440.0f;
constexpr uint8_t kRefereeRating = 10;
// Indices into the record's ratings; 1, 3, 7 and 8 are not touched by the setup.
constexpr int kRefereeRatings[] = {0, 2, 4, 5, 6, 9, 10, 11, 12};
constexpr int kNoRating = 13;
constexpr int32_t kOnIce = 2;
constexpr uint8_t kNotEngaged = 255;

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
  // The previous facing is set along with the present one, so no turn is left over between the
  // last step and this one.
  trajectory->state.facing = trajectory->state.previousFacing = heading;
  trajectory->SetHeading(heading);
}

// Standing still where he is put: out of any choreography, his holds shifted
// out, in his standing animation, facing the puck.
void Stand(CAIObject* referee) {
  auto* skating = static_cast<tCanSkate*>(referee);
  skating->canSkate.choreography = 0;
  // The shift moves the low four flags up and the cast drops what passes bit 7: the 3 set at a
  // stoppage becomes 48, and a second call makes it 0.
  skating->canSkate.holdFlags = static_cast<uint8_t>(skating->canSkate.holdFlags << 4);
  REF_PlayStandbyIdle(referee);
  AI_RequestFacePuck(referee);
}

void SettleAtStandby(CAIObject* referee) {
  StandFacing(referee, g_Angle270);
  Stand(referee);
}

// The one he watches: the carrier, else the puck.
CAIObject* Focus() {
  // An owner below 0 means a loose puck. If the owner's object is not found the puck is watched
  // instead, and without a puck the result is null.
  const tPuck* puck = AI_GetPuck();
  CAIObject* carrier = puck && puck->puck.owner >= 0 ? AI_GetObject(puck->puck.owner) : nullptr;
  return carrier ? carrier : AI_GetPuck();
}

void ToCentreBoards(CAIObject* referee) {
  AI_RequestGoTo(referee, REF_CENTRE_BOARDS_X, 0.0f, kSpeedNormal, 0, 1, AI_GetPuck(), 1.0f);
}

}  // namespace

void REF_Reset() { state = RefereeState{}; }

int REF_GetPhase() { return state.phase; }

bool REF_IsArmRaised() { return state.armRaised; }

void REF_FaceoffPosition(float spotX, float spotZ, CFVector3* position, CAngle* heading) {
  // A spot on the centre line counts as the negative side: x 0 puts him at -192 and x 1000 at
  // 1192, each time facing back to the spot.
  const bool boardSideNegative = spotX <= 0.0f;
  *position = {boardSideNegative ? spotX - REF_FACEOFF_OFFSET : spotX + REF_FACEOFF_OFFSET, 0.0f, spotZ};
  *heading = boardSideNegative ? g_Angle90 : g_Angle270;
}

void REF_FaceoffPosition(CFVector3* position, CAngle* heading) {
  REF_FaceoffPosition(FACEOFF_GetSpotX(), FACEOFF_GetSpotZ(), position, heading);
}

void REF_PlaceAtFaceoff(CAIObject* referee) {
  CAITrajectory* trajectory = referee ? AITRAJ_Get(referee->Handle()) : nullptr;
  if (!trajectory) return;
  CFVector3 stand;
  CAngle heading;
  REF_FaceoffPosition(&stand, &heading);
  trajectory->ResetPosition(stand.x, stand.z);
  StandFacing(referee, heading);
  // The faceoff phase in REF_Update reads this mark; without it he would be placed again in every
  // frame.
  FACEOFF_SetRefereeReady();
  Stand(referee);
}

void REF_SkateToFaceoff(CAIObject* referee) {
  if (!referee) return;
  CFVector3 stand;
  CAngle heading;
  REF_FaceoffPosition(&stand, &heading);
  AI_RequestGoTo(referee, stand.x, stand.z, kSpeedSlow, 0, 1, AI_GetPuck(), 1.0f);
}

// Finds a point 3840 up or down the ice from the puck, by the side boards, and turns its distance
// from him into a speed class. Level with or behind the puck he takes the point behind it; beyond
// the lead player or the goal line, the one ahead. In between, sharing the puck's half in x
// decides. With rz 0, pz 1000 and gz 2000, z is -2840 before the limit below.
int REF_PlaySpeedClass(float rx, float rz, float px, float pz, float gz, bool puckInZone, CFVector3* play) {
  const float w = g_RinkExtents.halfWidth;
  const float l = g_RinkExtents.halfLength;
  float z;
  if (rz > gz || rz > kGoalLine)
    z = pz + kPlayAhead;
  else if (rz <= pz)
    z = pz - kPlayAhead;
  else
    z = (rx >= 0.0f) == (px >= 0.0f) ? pz + kPlayAhead : pz - kPlayAhead;
  // While he stands between the blue line and the goal line with the puck in the zone, he is
  // compared with the middle of the rink instead of the puck, so the puck crossing in front of him
  // does not change his side.
  const bool watchZone = puckInZone && rz <= kGoalLine && rz > kBlueLine;
  const float reference = watchZone ? 0.0f : px;
  const bool right = reference <= rx;
  float x = right ? w - kBoardsMargin : kBoardsMargin - w;
  const float limit = l - kBoardsMargin;
  // Near an end the point is held 240 inside the end boards and drawn in to 480 from the side
  // boards, which keeps it out of the corner.
  if (z > limit || z < -limit) {
    z = z > limit ? limit : -limit;
    x = right ? w - kCornerMargin : kCornerMargin - w;
  }
  *play = {x, 0.0f, z};
  const float dx = x - rx, dz = z - rz;
  const float distance = std::sqrt(dx * dx + dz * dz);
  // Both limits belong to the slower class: 720 gives 1, 1440 gives 2, and beyond that 3.
  return distance <= kNearPlay ? kSpeedSlow : distance <= kFarPlay ? kSpeedNormal : kSpeedSprint;
}

void REF_FollowPlay(CAIObject* referee) {
  CTactician* tactician = referee ? TACTICIAN_Get(referee->Handle()) : nullptr;
  if (!tactician) return;
  CAIObject* focus = Focus();
  const CFVector3 at = referee->Position();
  if (FACEOFF_GetState() != 0 || FACEOFF_GetElapsed() < kFaceoffFollowTicks) {
    // The post is on the side he is already on and 576 nearer centre than the spot: a spot at z
    // 3000 gives 2424, one at -3000 gives -2424. A spot at z 0 gives 576.
    const float post = g_RinkExtents.halfWidth - kBoardsPost;
    const float spotZ = FACEOFF_GetSpotZ();
    AI_RequestGoTo(referee, at.x <= 0.0f ? -post : post,
                   spotZ > 0.0f ? spotZ - kPostTowardCentre : spotZ + kPostTowardCentre, kSpeedNormal, 1, 1, focus,
                   1.0f);
    AI_MarkMoveRequest(referee);
    return;
  }
  // The attacking team's frame: along its first third-list player's side.
  int team = SKATER_GetAttackingTeam();
  // With no attacking team he takes team 0, which keeps the list lookup below in range.
  if (team != 0 && team != 1) team = 0;
  const Skater* lead = SKATER_Get(MATCH_GetOnIce(team).lists[2].head);
  const auto* g = lead ? dynamic_cast<const tThinkingBiped*>(AI_GetObject(lead->handle)) : nullptr;
  // Multiplying z by the sign makes side 0 attack toward +z like side 1, so one set of comparisons
  // serves both; x is not mirrored. Without a lead player the sign is 1 and his z counts as 0.
  const float sign = g && g->Side() == 0 ? -1.0f : 1.0f;
  const tPuck* puck = AI_GetPuck();
  const CFVector3 p = puck ? puck->Position() : CFVector3{0, 0, 0};
  const float gz = g ? g->Position().z * sign : 0.0f;
  CFVector3 play;
  const int speed = REF_PlaySpeedClass(at.x, at.z * sign, p.x, p.z * sign, gz, p.z * sign > kBlueLine, &play);
  // The play position only sets the pace; where he goes is the tactician's target.
  const CFVector3 target = tactician->fields.target;
  AI_RequestGoTo(referee, target.x, target.z, speed, 1, 1, focus, 1.0f);
}

void REF_Setup() {
  Skater* record = SKATER_Get(AI_REFEREE);
  RoleRecord* position = SKATER_GetRole(AI_REFEREE);
  if (!record || !position) return;
  record->presence = kOnIce;
  for (int rating : kRefereeRatings) record->ratings[rating] = kRefereeRating;
  record->ratings[kNoRating] = 0;
  position->skater = record;
  position->engagement = kNotEngaged;
  state.phase = REF_PHASE_FOLLOW;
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
    // Set even when the clock is stopped, unlike the choice below. REF_Update sorts that out
    // later: once the faceoff is active with a stopped clock, it puts him at the standby point.
    state.phase = REF_PHASE_TO_FACEOFF;
    return;
  }
  state.phase = ClockStoppedOrShootout() ? REF_PHASE_TO_STANDBY : REF_PHASE_TO_FACEOFF;
}

void REF_ResetAfterRestore() {
  state.armRaised = false;
  state.phase = ClockStoppedOrShootout() ? REF_PHASE_TO_STANDBY : REF_PHASE_TO_FACEOFF;
}

void REF_CheckRestart() {
  // When either test fails the phase stays as it is, so REF_Update comes back here from the
  // faceoff phase until the game may go on or the phase changes elsewhere.
  if (!AI_IsPlayStopped() || GAMEFLOW_GetPeriodEndOutcome(0) == 0) return;
  FACEOFF_PlacePuckAtSpot();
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
  // A result above 0 means he has arrived. The standby phase calls this every frame, so a referee
  // put there by REF_PlaceAtStandby, which does not report him ready, is reported on the first
  // frame that finds him arrived.
  if (AI_RequestGoTo(referee, REF_STANDBY_X, 0.0f, kSpeedNormal, 0, 1, AI_GetPuck(), 1.0f) <= 0) return;
  StandFacing(referee, g_Angle270);
  FACEOFF_SetRefereeReady();
  state.phase = REF_PHASE_AT_STANDBY;
  Stand(referee);
}

void REF_Update(CAIObject* referee) {
  if (!referee) return;
  switch (state.phase) {
    case REF_PHASE_TO_CENTRE:
      ToCentreBoards(referee);
      break;
    case REF_PHASE_FOLLOW:
      REF_FollowPlay(referee);
      break;
    case REF_PHASE_TO_FACEOFF:
      if (FACEOFF_IsActive()) {
        if (CLOCK_IsStopped()) {
          REF_PlaceAtStandby(referee);
          state.phase = REF_PHASE_AT_STANDBY;
        } else {
          REF_PlaceAtFaceoff(referee);
          REF_CheckRestart();
        }
      } else if (FIGHT_IsActive() || (g_GameFlow.flags & GAMEFLOW_FLAG_DECIDED)) {
        // During a fight, or once the game is decided, he waits by the boards at centre and not at
        // the spot.
        ToCentreBoards(referee);
      } else {
        REF_SkateToFaceoff(referee);
      }
      break;
    case REF_PHASE_AT_FACEOFF:
      if (!FACEOFF_IsRefereeReady()) {
        REF_PlaceAtFaceoff(referee);
        REF_CheckRestart();
      } else if (FACEOFF_GetState() < 3) {
        CFVector3 stand;
        CAngle heading;
        REF_FaceoffPosition(&stand, &heading);
        const CFVector3 at = referee->Position();
        // Up to faceoff state 2 he is put back if he is more than 192 off on either axis; from
        // state 3 on he is left alone.
        if (std::fabs(at.x - stand.x) > REF_FACEOFF_OFFSET || std::fabs(at.z - stand.z) > REF_FACEOFF_OFFSET)
          REF_PlaceAtFaceoff(referee);
      }
      break;
    case REF_PHASE_TO_STANDBY:
      if (FACEOFF_IsActive()) {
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
