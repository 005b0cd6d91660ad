/*
 * Lays the penalty block over raw bytes of the game-state record, gives checked access to single
 * slots and sets the empty state for a match start.
 */
#include "cmn/ai/penalties/penalty_slots.h"

#include <cstring>
#include <new>

#include "cmn/ai/state/match_state.h"

// The block is used in place, so the bytes must have the agreed size and suit its alignment.
static_assert(sizeof(AD::penalties) == PENALTY_BLOCK_BYTES);
static_assert(offsetof(AD, penalties) % alignof(PenaltyBlock) == 0);

PenaltyBlock& PENALTY_Block() { return *std::launder(reinterpret_cast<PenaltyBlock*>(g_AD.penalties)); }

PenaltySlot* PENALTY_Slot(int handle, int slot) {
  if (handle < 0 || handle >= PENALTY_PLAYERS || slot < 0 || slot >= PENALTY_SLOTS) return nullptr;
  // Handle 25 leads to team 1, entry 5.
  return &PENALTY_Block().slots[handle / PENALTY_TEAM_PLAYERS][handle % PENALTY_TEAM_PLAYERS][slot];
}

void PENALTY_ClearAll() {
  std::memset(g_AD.penalties, 0, sizeof g_AD.penalties);
  // Zero is a valid handle and a valid clock second, so none has to be written as -1 after the
  // memset.
  PENALTY_Block().lastInjuryHitter = -1;
  PENALTY_Block().injuryTickSecond = -1;
  PENALTY_Block().penaltyTickSecond = -1;
}
