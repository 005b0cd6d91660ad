#include "cmn/ai/ai_objects.h"

#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/world/ai_world.h"

static_assert(AI_OBJECTS == AI_WORLD_OBJECTS);

namespace {

// The puck is the last part of every match-state snapshot.
bool dumpPuck(CDesyncChecker* stream) {
  tPuck* puck = AI_GetPuck();
  return !puck || puck->DumpState(stream);
}

}  // namespace

void AI_InitObjects() {
  if (AI_BuildWorld()) Milestone_SetPart(MILESTONE_PUCK, {dumpPuck, nullptr});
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

void AI_ResetObjects() {
  AI_ClearAndBindAll();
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
  Milestone_SetPart(MILESTONE_PUCK, {});
  AI_FreeWorld();
}
