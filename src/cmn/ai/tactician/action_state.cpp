/*
 * Keeps every object's action state in one static array indexed by handle; a handle outside it
 * gives null, and clearing one does nothing.
 */
#include "cmn/ai/tactician/action_state.h"

#include "cmn/ai/world/ai_world.h"

namespace {
ActionState records[AI_WORLD_OBJECTS] = {};
}

ActionState* ACTION_GetState(int handle) {
  return handle >= 0 && handle < AI_WORLD_OBJECTS ? &records[handle] : nullptr;
}

void ACTION_ClearAll() {
  for (ActionState& record : records) record = ActionState{};
}

void ACTION_Clear(int handle) {
  if (ActionState* record = ACTION_GetState(handle)) *record = ActionState{};
}
