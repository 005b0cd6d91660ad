// Least pending list: the calls are kept for the penalties to assess; nothing
// here assesses them yet.
#include "cmn/ai/actions/penalty_pending.h"

#include "cmn/ai/skaters/skaters.h"
#include "platform/runtime/print.h"

namespace {
PendingPenalty pending[PENALTY_PENDING_ENTRIES];
int count = 0;
}  // namespace

bool PENALTY_AddPending(int player, int cause, int severity) {
  if (count >= PENALTY_PENDING_ENTRIES) {
    PRINT_print(PRINT_GENERAL, "PENALTY_AddPending - list full, cause %d of player %d dropped\n", cause, player);
    return false;
  }
  pending[count++] = {cause, player, SKATER_TeamOf(player), severity};
  return true;
}

const PendingPenalty& PENALTY_GetPending(int index) {
  static const PendingPenalty kNone{};
  return index >= 0 && index < count ? pending[index] : kNone;
}

int PENALTY_CountPending() { return count; }

void PENALTY_ClearPending() {
  for (PendingPenalty& entry : pending) entry = {};
  count = 0;
}
