/*
 * Keeps one fixed table of action records and hands out pointers into it by handle, null outside 0
 * to 46. The record functions accept that null: changes do nothing and queries answer false or -1.
 */
#include "cmn/ai/world/action_state.h"

namespace {

ActionState states[ACTION_STATES] = {};

}  // namespace

ActionState* ACTION_GetState(int handle) { return handle >= 0 && handle < ACTION_STATES ? &states[handle] : nullptr; }

void ACTION_ClearAll() {
  for (ActionState& state : states) ACTION_Clear(&state);
}

void ACTION_Clear(ActionState* state) {
  if (state) *state = ActionState{};
}

bool ACTION_IsBusy(const ActionState* state) {
  return state && ((state->flags & (ACTION_INITIATOR | ACTION_RECEIVER)) != 0 || state->pendingAction != nullptr);
}

void ACTION_SetPartner(ActionState* state, int otherHandle) {
  // Handle 5 is stored as (5 << 1) | 1 = 11 and read back as 11 >> 1 = 5.
  if (state) state->partner = static_cast<uint8_t>(((otherHandle & 0x7F) << 1) | 1);
}

void ACTION_ClearPartner(ActionState* state) {
  if (state) state->partner = ACTION_NO_PARTNER;
}

bool ACTION_HasPartner(const ActionState* state) { return state && (state->partner & 1) != 0; }

int ACTION_PartnerHandle(const ActionState* state) { return ACTION_HasPartner(state) ? state->partner >> 1 : -1; }
