/*
 * Keeps one static table of penalty slots and hands out pointers into it, so callers edit the
 * entries in place.
 */
#include "cmn/ai/actions/penalty_slots.h"

namespace {
PenaltySlot slots[PENALTY_PLAYERS][PENALTY_SLOTS];
}  // namespace

PenaltySlot* PENALTY_Slot(int handle, int slot) {
  if (handle < 0 || handle >= PENALTY_PLAYERS || slot < 0 || slot >= PENALTY_SLOTS) return nullptr;
  return &slots[handle][slot];
}

void PENALTY_ClearAll() {
  for (auto& player : slots) {
    for (PenaltySlot& slot : player) slot = {};
  }
}
