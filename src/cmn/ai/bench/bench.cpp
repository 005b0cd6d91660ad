/*
 * Moves players between the ice and the benches and penalty boxes, and runs the doors. Leaving the
 * ice starts an animation whose update callback takes the player over the boards and whose end
 * callback hands him to BENCH_Enter. BENCH_Update first lets go of benched players who now hold an
 * on-ice slot, then pins bench occupants to their seats and slides box occupants to theirs. Doors
 * open on request and close by frame count. These paths share the seat tables, the players'
 * off-ice states and the door array.
 */
#include "cmn/ai/bench/bench.h"

#include <cmath>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/bench/seats.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/render_qxgl/player_objects.h"
#include "platform/runtime/print.h"

// Indexed by DOOR_BENCH_0 or DOOR_BOX_0 plus the team. State 1 is open and 0 closed; closeFrame is
// the AI frame from which an open door may shut, or -1 when no closing is due.
BenchDoor g_BenchDoors[DOOR_COUNT];

namespace {
constexpr float kWideBenchLine = 2594.0f;
constexpr float kNarrowBenchLine = 2234.0f;
const CAngle kBenchFacing = g_Angle270;
const CAngle kBoxFacing = g_Angle90;
constexpr int kStepOnAnimation = 225;
constexpr int kBoxStepOnAnimation = 227;
constexpr int kGoalieStepOffAnimation = 210;
constexpr int kStepOffAnimation = 228;
constexpr int kAlignFrames = 10;
constexpr float kAlignRate = 0.3f;
// How far inside the half width a climbing player stands at the boards.
constexpr float kBoardsInset = 96.0f;
constexpr float kGlideFar = 1440.0f;
constexpr int kDoorEffectFrames = 30;
constexpr int kPlayers = 40;

int teamOf(const CAIObject* player) { return player->fields.teamIndex & 1; }

ActionState* actionOf(const CAIObject* object) { return ACTION_GetState(object->Handle()); }

void setFlags(const CAIObject* object, uint32_t set) {
  if (ActionState* action = actionOf(object)) action->flags |= set;
}

void clearFlags(const CAIObject* object, uint32_t clear) {
  if (ActionState* action = actionOf(object)) action->flags &= ~clear;
}

void faceSideline(CAITrajectory* trajectory, CAngle facing) {
  trajectory->state.facing = trajectory->state.previousFacing = facing;
  trajectory->SetHeading(facing);
}

// With the tuned margin of 3, an animation ending at frame 40 counts as near its end from frame
// 37.
bool nearEnd(const LocoAnimNode* node) { return node->endTime - node->currentTime <= g_MatchTuning.animationMargin; }

// The arena effect that shows a door near a point; 0 until the render scene
// offers a lookup.
int doorEffectAt(const CFVector3&) { return 0; }

const char* doorName(int door) {
  static const char* const kNames[DOOR_COUNT] = {"bench 0", "bench 1", "box 0", "box 1"};
  return kNames[door];
}
}  // namespace

float BENCH_GetLineDistance() { return g_RinkExtents.bigRink ? kWideBenchLine : kNarrowBenchLine; }

const CAngle& BENCH_GetFacing() { return kBenchFacing; }

const CAngle& BOX_GetFacing() { return kBoxFacing; }

float BENCH_GetDoorZ(const CAIObject* player) { return teamOf(player) == 0 ? BENCH_DOOR_Z : -BENCH_DOOR_Z; }

float BENCH_GetApproachZ(const CAIObject* player) {
  return teamOf(player) == 0 ? BENCH_APPROACH_Z : -BENCH_APPROACH_Z;
}

void BENCH_ResetDoors() {
  for (BenchDoor& door : g_BenchDoors) door = {0, -1, 0};
}

// The argument which selects the kind of door, 0 for the box and 1 for the bench; other values are
// ignored.
void TEAM_OpenDoor(const CAIObject* player, int which) {
  if (!player || (which != 0 && which != 1)) return;
  const int team = teamOf(player);
  DOOR_Open(&g_BenchDoors[which == 0 ? DOOR_BOX_0 + team : DOOR_BENCH_0 + team], player);
}

void DOOR_Open(BenchDoor* door, const CAIObject* player) {
  // A door that is already open is left alone, so a second player neither extends the opening nor
  // repeats the effect and event.
  if (!door || door->state == 1) return;
  door->closeFrame = g_AD.aiFrame + DOOR_OPEN_FRAMES;
  door->state = 1;
  // Kept in the door so that BENCH_UpdateDoors later addresses the same effect that is triggered
  // here.
  door->effectSlot = player ? doorEffectAt(player->Position()) : 0;
  RENDER_TriggerArenaEffect(door->effectSlot, 1, kDoorEffectFrames);
  ZYVBC_BroadcastEvent(DOOR_EVENT, 1, -1, -1, -1);
  PRINT_print(PRINT_GENERAL, "DOOR_Open - %s door open until frame %d\n", doorName(int(door - g_BenchDoors)),
              door->closeFrame);
}

void BENCH_UpdateDoors() {
  // A stoppage also holds doors open: one that falls due meanwhile shuts on the first update after
  // play resumes.
  if (AI_IsPlayStopped()) return;
  for (BenchDoor& door : g_BenchDoors) {
    if (door.state != 1 || door.closeFrame > g_AD.aiFrame) continue;
    door.state = 0;
    door.closeFrame = -1;
    RENDER_TriggerArenaEffect(door.effectSlot, 0, kDoorEffectFrames);
    ZYVBC_BroadcastEvent(DOOR_EVENT, 0, -1, -1, -1);
  }
}

void BENCH_StepOntoIce(CAIObject* player) {
  if (!player || SEATS_GetOffIceState(player) == OFFICE_IN_PLAY) return;
  // A script-controlled player skips the climb and its flags but is still marked as in play below.
  if (!player->fields.scriptControlled) {
    clearFlags(player, ACTION_ANIMATING);
    AI_SetLocomotionStateTimed(player, kStepOnAnimation, 1, BENCH_OnStepOnEnd, nullptr, 1.0f, 0.0f);
    setFlags(player, ACTION_ANIMATING | ACTION_BODY_DRIVEN);
    if (CAITrajectory* trajectory = AITRAJ_Get(player->Handle())) faceSideline(trajectory, kBenchFacing);
    PRINT_print(PRINT_GENERAL, "BENCH_StepOntoIce - player %d climbs over the boards onto the ice\n",
                player->Handle());
  }
  SEATS_SetOffIceState(player, OFFICE_IN_PLAY);
}

// Unlike BENCH_StepOntoIce, this starts the animation whatever the player's off-ice state or
// script control, and it opens a door, his team's box door.
void BOX_StepOntoIce(CAIObject* player) {
  if (!player) return;
  if (CAITrajectory* trajectory = AITRAJ_Get(player->Handle())) faceSideline(trajectory, kBoxFacing);
  SEATS_SetOffIceState(player, OFFICE_IN_PLAY);
  AI_SetLocomotionStateTimed(player, kBoxStepOnAnimation, 0, BENCH_OnStepOnEnd, nullptr, 1.0f, 0.0f);
  setFlags(player, ACTION_ANIMATING | ACTION_BODY_DRIVEN);
  TEAM_OpenDoor(player, 0);
  PRINT_print(PRINT_GENERAL, "BOX_StepOntoIce - player %d steps out of the box\n", player->Handle());
}

void BENCH_StepOffIce(CAIObject* player) {
  if (!player) return;
  const int animation = player->Kind() == AI_KIND_GOALIE ? kGoalieStepOffAnimation : kStepOffAnimation;
  AI_SetLocomotionState(player, animation, 0, 1.0f, 0.0f, 6.0f, BENCH_OnStepOffEnd, BENCH_StepOffUpdate);
  setFlags(player, ACTION_ANIMATING | ACTION_BODY_DRIVEN);
  SEATS_SetOffIceState(player, OFFICE_STEPPING_OFF);
  // Out of play from the door on: the rules and the collisions no longer see him.
  player->fields.offIce = player->fields.offIceCollisions = 1;
  PRINT_print(PRINT_GENERAL, "BENCH_StepOffIce - player %d climbs over the boards to the bench\n",
              player->Handle());
}

// Works in two phases. Before animation frame 10 the code itself turns the player and draws him to
// a fixed x near the boards; from then on the animation's root motion carries him. Climbs begun at
// differing distances thus cross from the same line.
void BENCH_StepOffUpdate(CAIObject* player) {
  CAITrajectory* trajectory = player ? AITRAJ_Get(player->Handle()) : nullptr;
  const LocoAnimNode* node = player ? LOCO_GetAnimNode(player->Handle()) : nullptr;
  if (!trajectory || !node) return;
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory);
  if (skeletal) skeletal->LatchRootMotion();
  const int f = int(node->currentTime);
  if (f >= kAlignFrames) {
    if (skeletal) {
      skeletal->ApplyRootHeading();
      skeletal->ApplyRootMotion();
    }
    trajectory->Integrate();
    return;
  }
  const CAngle target = CAngle::Negated(kBenchFacing);
  // Each step closes 0.3 of the remaining angle, so 0.7 x 0.7 = 0.49 of it is left after two
  // steps.
  const CAngle heading = CAngle::Lerp(trajectory->Heading(), target, kAlignRate);
  trajectory->SetHeading(heading);
  const CAngle d = heading - trajectory->Facing();
  // A difference below half a turn is followed upward and a larger one downward, so the facing
  // takes the short way to the heading just set.
  const float sign = d.IsBelowPi() ? 1.0f : -1.0f;
  trajectory->state.facing = CAngle(trajectory->Facing().Value() + CAngle::Magnitude(d).Value() * kAlignRate * sign);
  trajectory->SetSpeed(0.0f);
  CFVector3 at = trajectory->Position();
  // The gap is shared over the frames left. With 100 units to go at frame 0 the move is 100 / 10 =
  // 10, at frame 1 it is 90 / 9 = 10, and frame 9 covers all that remains. The divisor cannot be
  // 0, because frames from 10 on returned above.
  at.x += ((g_RinkExtents.halfWidth - kBoardsInset) - at.x) / float(kAlignFrames - f);
  trajectory->ResetPosition(at.x, at.z);
  trajectory->Integrate();
}

void BENCH_OnStepOnEnd(LocoAnimNode* node) {
  if (!node || !nearEnd(node)) return;
  if (CAIObject* object = AI_GetObject(node->handle)) clearFlags(object, ACTION_ANIMATING);
  CLocomotion::CheckTimeout(node);
}

void BENCH_OnStepOffEnd(LocoAnimNode* node) {
  if (!node || !nearEnd(node)) return;
  CAIObject* object = AI_GetObject(node->handle);
  if (object) {
    clearFlags(object, ACTION_ANIMATING);
    // Outside play the player is not entered on the bench here, though the node still goes through
    // CheckTimeout.
    if (!GAMEFLOW_IsOutsidePlay()) BENCH_Enter(object, false);
  }
  CLocomotion::CheckTimeout(node);
}

// Sets occupants straight on their seats, the box included, even during a stoppage or under script
// control, where BENCH_Update would leave box players alone. Compacting comes first because it may
// change which seats are filled.
void BENCH_PlaceSeated() {
  SEATS_Compact();
  const float line = BENCH_GetLineDistance();
  for (int team = 0; team < 2; ++team) {
    for (int j = 0; j < SEATS_BENCH_VISIBLE; ++j)
      if (CAIObject* occupant = g_Seats.bench[team][j] == SEAT_EMPTY ? nullptr : AI_GetObject(g_Seats.bench[team][j]))
        BENCH_HoldOnSeat(line, g_Seats.benchZ[team][j], kBenchFacing, occupant);
    for (int j = 0; j < SEATS_BOX_VISIBLE; ++j)
      if (CAIObject* occupant = g_Seats.box[team][j] == SEAT_EMPTY ? nullptr : AI_GetObject(g_Seats.box[team][j]))
        BENCH_HoldOnSeat(-line, g_Seats.boxZ[team][j], kBoxFacing, occupant);
  }
}

// Looks for a mismatch: the record is placed in play and holds an on-ice slot, yet its off-ice
// state still says bench or hidden bench. Players in the box do not match and stay.
void BENCH_ReleaseAssigned() {
  for (int handle = 0; handle < kPlayers; ++handle) {
    const Skater* record = SKATER_Get(handle);
    if (!record || SEATS_PlacementOf(record) != SEAT_IN_PLAY || !ACTOR_IsInOnIceSlot(handle)) continue;
    if (record->offIceMovementState != OFFICE_ON_BENCH && record->offIceMovementState != OFFICE_HIDDEN_BENCH)
      continue;
    if (CAIObject* player = AI_GetObject(handle)) BENCH_Leave(player, false);
  }
}

void BENCH_Update() {
  if (AI_IsPlayStopped()) return;
  // Runs before the seat loops so that they read the tables as any departures left them.
  BENCH_ReleaseAssigned();
  const float line = BENCH_GetLineDistance();
  for (int team = 0; team < 2; ++team) {
    for (int j = 0; j < SEATS_BENCH_VISIBLE; ++j) {
      const uint8_t handle = g_Seats.bench[team][j];
      if (CAIObject* occupant = handle == SEAT_EMPTY ? nullptr : AI_GetObject(handle))
        BENCH_HoldOnSeat(line, g_Seats.benchZ[team][j], kBenchFacing, occupant);
    }
    for (int j = 0; j < SEATS_BOX_VISIBLE; ++j) {
      const uint8_t handle = g_Seats.box[team][j];
      CAIObject* occupant = handle == SEAT_EMPTY ? nullptr : AI_GetObject(handle);
      const CAITrajectory* trajectory = occupant ? AITRAJ_Get(handle) : nullptr;
      if (!trajectory || occupant->fields.scriptControlled) continue;
      const CFVector3& at = trajectory->Position();
      if (at.x != -line || at.z != g_Seats.boxZ[team][j])
        BOX_GlideToSeat(-line, g_Seats.boxZ[team][j], kBoxFacing, occupant);
    }
  }
}

// Position, speed and direction are written outright, so repeated calls keep a seated player fixed
// whatever moved him in between.
void BENCH_HoldOnSeat(float x, float z, CAngle facing, CAIObject* player) {
  CAITrajectory* trajectory = player ? AITRAJ_Get(player->Handle()) : nullptr;
  if (!trajectory) return;
  trajectory->ResetPosition(x, z);
  trajectory->SetSpeed(0.0f);
  faceSideline(trajectory, facing);
}

void BOX_GlideToSeat(float x, float z, CAngle facing, CAIObject* player) {
  CAITrajectory* trajectory = player ? AITRAJ_Get(player->Handle()) : nullptr;
  if (!trajectory) return;
  const float from = trajectory->Position().z;
  if (from == z) return;
  const float step = float(AI_Random(4) + 12);
  float to = z;
  // A seat 1440 or more away, or within one step, is taken at once. From z 100 to a seat at 200
  // with a step of 13 he moves to 113; from 190 he lands on 200 itself, so the equality test above
  // ends the glide.
  if (std::fabs(from - z) < kGlideFar && std::fabs(from - z) > step) to = from < z ? from + step : from - step;
  trajectory->ResetPosition(x, to);
  trajectory->SetSpeed(0.0f);
  faceSideline(trajectory, facing);
}

int AI_ResetLocomotion(CAIObject* object) {
  if (!object) return AI_KIND_NONE;
  // Cleared before the skate state is selected, so that the choice is made with the flag already
  // off.
  clearFlags(object, ACTION_ANIMATING);
  if (CLocomotion* loco = AI_GetLocomotion(object)) loco->SelectSkateState();
  if (object->Kind() == AI_KIND_SKATER) static_cast<tPlayer*>(object)->actionRecord = nullptr;
  return object->Kind();
}

void AI_StepTrajectory(CAIObject* object) {
  if (CAITrajectory* trajectory = object ? AITRAJ_Get(object->Handle()) : nullptr) trajectory->Integrate();
}

void AI_StepBodyInRink(CAIObject* object) { AI_StepInsideRink(object); }

void AI_FollowRootMotion(CAIObject* object) {
  CAITrajectory* trajectory = object ? AITRAJ_Get(object->Handle()) : nullptr;
  if (!trajectory) return;
  if (auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory)) {
    skeletal->LatchRootMotion();
    const ActionState* action = actionOf(object);
    // ACTION_FLAG_80 keeps the player's own heading while the animation still moves him; with no
    // action state the animation's heading is applied.
    if (!action || !(action->flags & ACTION_FLAG_80)) skeletal->ApplyRootHeading();
    skeletal->ApplyRootMotion();
  }
  // Runs for trajectories without a skeleton too, so these still take their step inside the rink.
  AI_StepBodyInRink(object);
}
