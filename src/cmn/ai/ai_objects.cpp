/*
 * Builds, resets and tears down the match's AI objects together with the pools, listeners and
 * snapshot part that depend on them. AI_InitObjects must succeed first; it ends by attaching each
 * AI trajectory to its object's render path, and AI_ResetObjects repeats that step after clearing
 * the objects. AI_ShutdownObjects undoes the set-up and frees the world last. The remaining
 * functions look up a part of the world by object and give null or do nothing when it does not
 * exist.
 */
#include "cmn/ai/ai_objects.h"

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/defence/coverage.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/listeners/stats_listeners.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/goalie.h"
#include "platform/runtime/game_timer.h"

// attachTrajectories walks AI_OBJECTS handles through the world's table, so both counts must
// agree.
static_assert(AI_OBJECTS == AI_WORLD_OBJECTS);

namespace {

// The puck is the last part of every match-state snapshot.
bool dumpPuck(CDesyncChecker* stream) {
  tPuck* puck = AI_GetPuck();
  // No puck counts as success with nothing written, so a snapshot does not fail for lack of a
  // world.
  return !puck || puck->DumpState(stream);
}

}  // namespace

// Every object's AI trajectory takes its render path over where the object stands.
static void attachTrajectories() {
  for (int handle = 0; handle < AI_OBJECTS; ++handle) {
    CAITrajectory* trajectory = AITRAJ_Get(handle);
    CAIObject* object = AI_GetObject(handle);
    if (!trajectory || !object) continue;
    const Vector4& at = object->Trajectory().keys[0];
    const CAngle facing = object->Trajectory().angles[0];
    trajectory->ResetState();
    trajectory->InitPosition(at.x, at.y, at.z);
    // All three angles start equal, so the object does not begin with a turn left over from its
    // earlier state.
    trajectory->state.facing = trajectory->state.previousFacing = trajectory->state.heading = facing;
    trajectory->Attach(&object->Trajectory());
  }
  PUCKTRJ_ApplyTuning();
}

void AI_InitObjects() {
  // A failed build returns before anything is registered, so no listener or pool is left behind
  // without a world.
  if (!AI_BuildWorld()) return;
  EVENTS_SetGroupHandler(EVENT_GROUP_GOALIE, GOALIE_OnGameEvent);
  STATS_RegisterListeners();
  CUE_RegisterListeners();
  Milestone_SetPart(MILESTONE_PUCK, {dumpPuck, nullptr});
  TACTICIAN_CreatePool();
  AITRAJ_CreatePool(&g_ZYVTimer.simClock);
  DEFENSE_CreateGrid();
  PUCKPRED_Create();
  // Comes last because it needs both the objects and the trajectory pool.
  attachTrajectories();
}

bool AI_ObjectsExist() { return AI_WorldExists(); }

CTrajectory* AI_GetPuckTrajectory() {
  tPuck* puck = AI_GetPuck();
  return puck ? &puck->Trajectory() : nullptr;
}

CTrajectory* AI_GetNetTrajectory(int net) {
  tNet* object = AI_GetNet(net);
  return object ? &object->Trajectory() : nullptr;
}

// The objects are cleared and bound before the trajectories are attached again, because attaching
// reads each object's position and facing.
void AI_ResetObjects() {
  AI_ClearAndBindAll();
  AI_ResetNetZones();
  ACTION_ClearAll();
  TACTICIAN_ResetAll();
  attachTrajectories();
  AI_PrintWorld();
}

void AI_SetRefereeActive() {
  if (tReferee* referee = AI_GetReferee()) referee->fields.active = 1;
}

bool AI_IsRefereeActive() {
  const tReferee* referee = AI_GetReferee();
  return referee && referee->fields.active != 0;
}

void AI_ShutdownObjects() {
  // Handlers and listeners go first, so no event reaches them once the pools and the world are
  // freed.
  EVENTS_SetGroupHandler(EVENT_GROUP_GOALIE, nullptr);
  STATS_UnregisterListeners();
  CUE_UnregisterListeners();
  Milestone_SetPart(MILESTONE_PUCK, {});
  PUCKPRED_Destroy();
  DEFENSE_FreeGrid();
  AITRAJ_FreePool();
  TACTICIAN_FreePool();
  AI_FreeWorld();
}

CTactician* AI_GetTactician(const CAIObject* object) { return object ? TACTICIAN_Get(object->Handle()) : nullptr; }

CLocomotion* AI_GetLocomotion(const CAIObject* object) { return object ? LOCO_Get(object->Handle()) : nullptr; }

void AI_SetLocomotionState(CAIObject* object, int animation, int mode, float rate, float offset, float blend,
                           LocoEndCallback endCallback, LocoUpdateCallback updateCallback) {
  CLocomotion* loco = AI_GetLocomotion(object);
  // Without a locomotion record the request is dropped and neither callback is kept.
  if (!loco) return;
  loco->SwitchToAnimation()->Start({animation, mode, rate, offset, blend, endCallback, updateCallback});
}

void AI_SetLocomotionStateTimed(CAIObject* object, int animation, int mode, LocoEndCallback endCallback,
                                LocoUpdateCallback updateCallback, float rate, float offset) {
  AI_SetLocomotionState(object, animation, mode, rate, offset, g_MatchTuning.animationMargin, endCallback,
                        updateCallback);
}
